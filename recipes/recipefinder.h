#pragma once
// What the recipe list's find bar narrows by, apart from the widgets that show it: the text searched in
// a recipe's name, summary and method and in the names of its ingredients' foods; the blood types for
// which a recipe must not be rated "Avoid"; and a food the recipe uses, or does not use.

#include "store/datastore.h"
#include "store/search.h"
#include "store/view.h"

#include <optional>
#include <QString>
#include <QVector>

namespace nm::recipes {

store::Search recipeSearch(const QString& text);

// A filter expression over the stored rating words: for each blood type in the mask (bloodBit: O 1, A 2,
// B 4, AB 8) the recipe's rating is not "Avoid". Empty for no blood type.
QString notAvoidExpression(int bloodMask);

// Recipes with an ingredient of the food, or, with `uses` false, without one; none for food 0.
std::optional<store::RelatedCondition> foodUseCondition(qint32 foodId, bool uses);

struct FoodChoice {
    qint32 id = 0;
    QString name;
    bool operator==(const FoodChoice&) const = default;
};

// Every food that some ingredient names, each once, by name (case ignored): the foods worth choosing.
store::Result foodsInRecipes(store::DataStore& store, QVector<FoodChoice>& foods);

} // namespace nm::recipes
