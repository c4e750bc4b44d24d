#include "foodview.h"

#include "store/tables.h"

namespace nm::foods {

namespace {

// Field positions, looked up once: formatting runs for every row at every refresh.
struct FoodFields {
    int id, group, name, notes, groupName;
    std::array<int, 4> ratings; // A, B, AB, O
    int grpId, grpType;

    FoodFields() {
        namespace food = store::fields::Food;
        namespace grp = store::fields::Group;
        id = food::KEYIDFOOD.index;
        group = food::KEYIDGROUP.index;
        name = food::NAME.index;
        notes = food::NOTES.index;
        groupName = food::GROUPNAME.index;
        ratings = {food::BLOODA.index, food::BLOODB.index, food::BLOODAB.index, food::BLOODO.index};
        grpId = grp::KEYIDGROUP.index;
        grpType = grp::TYPE.index;
    }
};

const FoodFields& fields() {
    static const FoodFields f;
    return f;
}

} // namespace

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

void configureFoodView(store::View& view, FoodOrder order) {
    view.setKey(foodOrderKey(order));
    view.setJoin(store::fields::Food::KEYIDGROUP, store::fields::Group::KEYIDGROUP);
}

FoodData foodDataFrom(const store::ViewRow& row) {
    const FoodFields& f = fields();
    const store::Record& r = row.primary;
    FoodData d;
    d.rowId = r.rowId();
    d.foodId = r.value(f.id).toInt();
    d.name = r.value(f.name).toString();
    d.ratings = foodRatings(r);
    d.notes = r.value(f.notes).toString();
    d.groupName = r.value(f.groupName).toString();
    if (row.joined) {
        d.groupType = row.joined->value(f.grpType).toString();
        d.groupId = row.joined->value(f.grpId).toInt();
    }
    return d;
}

std::array<int, 4> foodRatings(const store::Record& food) {
    const FoodFields& f = fields();
    std::array<int, 4> ratings{};
    for (std::size_t i = 0; i < ratings.size(); ++i)
        ratings[i] = food.value(f.ratings[i]).toInt();
    return ratings;
}

store::Result loadFoodRows(store::View& view, int tickedMask, QVector<FoodRow>& rows) {
    QVector<store::ViewRow> read;
    store::Result res = view.load(read);
    rows.clear();
    if (!res)
        return res;
    rows.reserve(read.size());
    for (const store::ViewRow& r : read)
        rows.push_back(formatFoodRow(foodDataFrom(r), tickedMask));
    return res;
}

} // namespace nm::foods
