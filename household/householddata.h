#pragma once
// What the household windows read from and write to the store: the members, every recipe's verdict in
// one grouped read, one recipe's lines for its explanation, the foods of a member's card, and "Update
// from foods".

#include "card.h"
#include "verdicts.h"

#include "store/datastore.h"
#include "store/result.h"

#include <QHash>
#include <QVector>

namespace nm::household {

// The members with a name, in name order.
store::Result readMembers(store::DataStore& store, QVector<Member>& out);

// Every recipe's verdict, by recipe ID, from one pass over the ingredient lines and one over the foods.
// A recipe without ingredient lines has none.
store::Result readVerdicts(store::DataStore& store, VerdictTable& out);

// One recipe's ingredient lines with their foods, in the order of its ingredient list.
store::Result readRecipeLines(store::DataStore& store, qint32 recipe, QVector<IngredientLine>& out);

// The foods rated Benefit or Avoid for the blood type, in name order, with their group's name.
store::Result readCardFoods(store::DataStore& store, BloodType type, QVector<CardFood>& out);

// "Update from foods", in one transaction: every ingredient line of the recipe whose food was rated
// otherwise since it was chosen takes the food's ratings now and the Benefit, Neutral and Avoid texts
// made from them; then the recipe's four rating words are derived from all its lines, as the recipe form
// derives them, and stored. On any failure nothing is changed.
store::Result updateFromFoods(store::DataStore& store, qint32 recipe);

} // namespace nm::household
