#pragma once
// The three texts an ingredient keeps for its food: the blood types for which the food is a Benefit,
// Neutral or to Avoid, names in the order O, A, B, AB joined by ", "; a type rated N/A is in none.

#include "store/ratings.h"

#include <QString>

namespace nm::recipes {

inline constexpr int kIngredientTextWidth = 20; // REI:BENEFIT, REI:NEUTRAL, REI:AVOID

struct IngredientTexts {
    QString benefit;
    QString neutral;
    QString avoid;
    bool operator==(const IngredientTexts&) const = default;
};

// Built from blank texts, as on every new choice of food.
IngredientTexts ingredientTexts(const BloodCodes& codes);

} // namespace nm::recipes
