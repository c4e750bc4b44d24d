#pragma once
// The household's bulk read of the recipes' ratings: every ingredient line with its food's ratings as
// they are now. One pass over each of the two files, the foods looked up in memory: a read that stays
// quick however many recipes there are, where a query per recipe would not.

#include "datastore.h"
#include "ratings.h"
#include "result.h"

#include <functional>

namespace nm::store {

struct IngredientRating {
    qint32 recipe = 0;      // REI:KEYIDRECEPIE
    qint32 food = 0;        // REI:KEYIDFOOD
    bool foodFound = false; // a food with that ID exists
    BloodCodes current{};   // the food's ratings now, O, A, B, AB; all 0 when the food was not found
    BloodCodes copied{};    // REI:BLOODO .. REI:BLOODAB: the food's ratings when it was chosen
};

// Calls `each` once for every ingredient line that belongs to a recipe (REI:KEYIDRECEPIE not 0), in no
// particular order. Opens Food and RecepieIng when they are not open yet.
Result readIngredientRatings(DataStore& store, const std::function<void(const IngredientRating&)>& each);

} // namespace nm::store
