#include "recipefinder.h"

#include "store/ratings.h"
#include "store/sortkey.h"

#include <algorithm>
#include <QSet>

namespace nm::recipes {

namespace fields = store::fields;

store::Search recipeSearch(const QString& text) {
    return {text,
            {{{fields::Recepie::NAME, fields::Recepie::SUMMARY, fields::Recepie::METHOD}, {}},
             {{fields::Food::NAME},
              {{fields::Recepie::KEYIDRECEPIE, fields::RecepieIng::KEYIDRECEPIE},
               {fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD}}}}};
}

QString notAvoidExpression(int bloodMask) {
    // The recipe's stored rating word per blood type, in the list's column order A, B, AB, O.
    const std::pair<BloodType, store::Field> rates[] = {{BloodType::A, fields::Recepie::ARATE},
                                                        {BloodType::B, fields::Recepie::BRATE},
                                                        {BloodType::AB, fields::Recepie::ABRATE},
                                                        {BloodType::O, fields::Recepie::ORATE}};
    QStringList terms;
    for (const auto& [type, rate] : rates) {
        if (bloodMask & bloodBit(type))
            terms << QStringLiteral("%1 <> '%2'").arg(rate.name(), ratingWord(rating::Avoid));
    }
    return terms.join(QLatin1String(" AND "));
}

std::optional<store::RelatedCondition> foodUseCondition(qint32 foodId, bool uses) {
    if (foodId == 0)
        return std::nullopt;
    return store::RelatedCondition{fields::RecepieIng::KEYIDRECEPIE, fields::Recepie::KEYIDRECEPIE,
                                   fields::RecepieIng::KEYIDFOOD, foodId, uses};
}

store::Result foodsInRecipes(store::DataStore& store, QVector<FoodChoice>& foods) {
    foods.clear();
    store::View view(store, store::TableId::RecepieIng, std::nullopt);
    view.setJoin(fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD);
    QVector<store::ViewRow> rows;
    const store::Result r = view.load(rows);
    if (!r.ok())
        return r;
    QSet<qint32> seen;
    for (const store::ViewRow& row : rows) {
        if (!row.joined)
            continue;
        const qint32 id = row.joined->integer(fields::Food::KEYIDFOOD);
        if (!seen.contains(id)) {
            seen.insert(id);
            foods.append({id, row.joined->text(fields::Food::NAME)});
        }
    }
    std::sort(foods.begin(), foods.end(), [](const FoodChoice& a, const FoodChoice& b) {
        const int c = store::compareForSort(a.name, b.name);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return r;
}

} // namespace nm::recipes
