#pragma once
// How the food list reads its rows: its sort orders over table Food, and a food's four ratings in the
// order of the list's columns.

#include "store/record.h"
#include "store/search.h"

#include <array>
#include <QString>

namespace nm::foods {

// The list's sort orders: 1 by name (first tab), 2 by group name then name (second tab), 3 by name
// (any other sheet state).
enum class FoodOrder { ByName = 1, ByGroup = 2, Other = 3 };

store::Key foodOrderKey(FoodOrder order);
// The record field the order's locator compares with.
store::Field foodOrderSearchField(FoodOrder order);
// The order for the sheet's selected tab index (0 the first tab, -1 none).
FoodOrder foodOrderForTab(int tabIndex);

// What the find bar searches: the food's name and notes, and the name of its group as the list shows it.
store::Search foodSearch(const QString& text);

// Only the four ratings, in column order A, B, AB, O: what the row formatting needs of a row.
std::array<int, 4> foodRatings(const store::Record& food);

} // namespace nm::foods
