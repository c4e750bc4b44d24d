#pragma once
// The household's bulk reads of the ratings: every food's ratings now, and every ingredient line with the
// copy of its food's ratings it keeps. Each is one pass over one file, so a caller can keep what it read
// and read again only the file that changed; a query per recipe could not stay quick for thousands.
// Beside them, the reads that join the lines to their foods through the keys.

#include "datastore.h"
#include "ratings.h"
#include "readonlyfile.h"
#include "result.h"

#include <functional>
#include <vector>

namespace nm::store {

// Calls `each(food ID, ratings O, A, B, AB)` once for every food with an ID, in no particular order.
// Opens Food when it is not open yet.
Result readFoodRatings(DataStore& store,
                       const std::function<void(qint32 food, const BloodCodes& codes)>& each);

// The same foods, appended to `out` as they are read, with room made once for as many as the file holds.
struct FoodRating {
    qint32 food;
    BloodCodes codes;
};
Result readFoodRatings(DataStore& store, std::vector<FoodRating>& out);

// Calls `each(recipe ID, food ID, copied ratings O, A, B, AB)` once for every ingredient line that belongs
// to a recipe (REI:KEYIDRECEPIE not 0), in no particular order. Opens RecepieIng when it is not open yet.
Result readLineRatings(DataStore& store,
                       const std::function<void(qint32 recipe, qint32 food, const BloodCodes& copied)>& each);

// The same lines, appended to `out` as they are read, with room made once for as many as the file holds.
struct LineRating {
    qint32 recipe;
    qint32 food;
    BloodCodes copied;
};
Result readLineRatings(DataStore& store, std::vector<LineRating>& out);
// The same through a file of the lines opened read-only (RecepieIng's), on a thread of its own.
Result readLineRatings(ReadOnlyFile& file, std::vector<LineRating>& out);
// The foods through their file opened read-only (Food's).
Result readFoodRatings(ReadOnlyFile& file, std::vector<FoodRating>& out);

// The ingredient lines of a few recipes, each with its food's ratings now, found through the keys:
// for the recipes a window shows first, while the passes over both files are still under way.
// Appended to `out` in no particular order. Opens RecepieIng and Food when they are not open yet.
struct RecipeLineRating {
    qint32 recipe;
    bool foodFound; // false for a line without a food (ID 0) or whose food no longer exists
    BloodCodes current;
    BloodCodes copied;
};
Result readRecipeLineRatings(DataStore& store, const std::vector<qint32>& recipes,
                             std::vector<RecipeLineRating>& out);

// Every food that some ingredient line names, each once, with its name, in no particular order. A line
// without a food (ID 0) names none. Opens RecepieIng and Food when they are not open yet.
struct FoodName {
    qint32 food;
    QString name;
};
Result readFoodsInLines(DataStore& store, std::vector<FoodName>& out);

} // namespace nm::store
