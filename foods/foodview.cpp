#include "foodview.h"

#include "store/tables.h"

namespace nm::foods {

namespace {

// Field positions, looked up once: formatting runs for every row at every refresh.
struct FoodFields {
    std::array<int, 4> ratings; // A, B, AB, O

    FoodFields() {
        const auto& food = store::tableDef(store::TableId::Food);
        ratings = {
            food.fieldIndex(QStringLiteral("FOO:BLOODA")), food.fieldIndex(QStringLiteral("FOO:BLOODB")),
            food.fieldIndex(QStringLiteral("FOO:BLOODAB")), food.fieldIndex(QStringLiteral("FOO:BLOODO"))};
    }
};

const FoodFields& fields() {
    static const FoodFields f;
    return f;
}

}  // namespace

QString foodOrderKey(FoodOrder order) {
    return order == FoodOrder::ByGroup ? QStringLiteral("FOO:KEYGROUPNAME") : QStringLiteral("FOO:KEYNAME");
}

QString foodOrderSearchField(FoodOrder order) {
    return order == FoodOrder::ByGroup ? QStringLiteral("FOO:GROUPNAME") : QStringLiteral("FOO:NAME");
}

FoodOrder foodOrderForTab(int tabIndex) {
    switch (tabIndex) {
    case 0: return FoodOrder::ByName;
    case 1: return FoodOrder::ByGroup;
    default: return FoodOrder::Other;
    }
}

store::Search foodSearch(const QString& text) {
    return {text,
            {{{QStringLiteral("FOO:NAME"), QStringLiteral("FOO:NOTES")}, {}},
             {{QStringLiteral("GRP:TYPE")},
              {{QStringLiteral("FOO:KEYIDGROUP"), QStringLiteral("GRP:KEYIDGROUP")}}}}};
}

std::array<int, 4> foodRatings(const store::Record& food) {
    const FoodFields& f = fields();
    std::array<int, 4> ratings{};
    for (std::size_t i = 0; i < ratings.size(); ++i)
        ratings[i] = food.value(f.ratings[i]).toInt();
    return ratings;
}

}  // namespace nm::foods
