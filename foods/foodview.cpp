/*
 * Maps the list's tab to a sort order, its key and the field a locator compares. Builds the find
 * bar's search, and reads a food's four ratings through field positions looked up once.
 */
#include "foodview.h"

#include "store/tables.h"

namespace nm::foods {

namespace {

// Field positions, looked up once: formatting runs for every row at every refresh.
struct FoodFields {
    std::array<int, 4> ratings; // A, B, AB, O

    FoodFields() {
        namespace food = store::fields::Food;
        // Kept in the order A, B, AB, O, so index i matches the list's rating column i.
        ratings = {food::BLOODA.index, food::BLOODB.index, food::BLOODAB.index, food::BLOODO.index};
    }
};

const FoodFields& fields() {
    // Built on the first call and reused for every later one.
    static const FoodFields f;
    return f;
}

} // namespace

// Only ByGroup uses the group-name key; ByName and Other both sort by name.
store::Key foodOrderKey(FoodOrder order) {
    return order == FoodOrder::ByGroup ? store::keys::Food::KEYGROUPNAME : store::keys::Food::KEYNAME;
}

store::Field foodOrderSearchField(FoodOrder order) {
    return order == FoodOrder::ByGroup ? store::fields::Food::GROUPNAME : store::fields::Food::NAME;
}

FoodOrder foodOrderForTab(int tabIndex) {
    switch (tabIndex) {
    case 0:
        return FoodOrder::ByName;
    case 1:
        return FoodOrder::ByGroup;
    default:
        return FoodOrder::Other;
    }
}

store::Search foodSearch(const QString& text) {
    namespace f = store::fields;
    // The first part searches the food's own fields with no join. The second reaches Group's TYPE
    // by matching the food's KEYIDGROUP to the group's KEYIDGROUP.
    return {text,
            {{{f::Food::NAME, f::Food::NOTES}, {}},
             {{f::Group::TYPE}, {{f::Food::KEYIDGROUP, f::Group::KEYIDGROUP}}}}};
}

std::array<int, 4> foodRatings(const store::Record& food) {
    const FoodFields& f = fields();
    std::array<int, 4> ratings{};
    // Each value goes through toInt, so an absent or non-numeric rating reads as 0.
    for (std::size_t i = 0; i < ratings.size(); ++i)
        ratings[i] = food.value(f.ratings[i]).toInt();
    return ratings;
}

} // namespace nm::foods
