#include "recipefinder.h"

#include "store/ratings.h"

#include <algorithm>
#include <QSet>

namespace nm::recipes {

store::Search recipeSearch(const QString& text) {
    return {text,
            {{{QStringLiteral("REC:NAME"), QStringLiteral("REC:SUMMARY"), QStringLiteral("REC:METHOD")}, {}},
             {{QStringLiteral("FOO:NAME")},
              {{QStringLiteral("REC:KEYIDRECEPIE"), QStringLiteral("REI:KEYIDRECEPIE")},
               {QStringLiteral("REI:KEYIDFOOD"), QStringLiteral("FOO:KEYIDFOOD")}}}}};
}

QString notAvoidExpression(int bloodMask) {
    QStringList terms;
    for (BloodType t : kColumnBloodTypes) {
        if (bloodMask & bloodBit(t))
            terms << QStringLiteral("REC:%1RATE <> '%2'").arg(bloodTypeName(t), ratingWord(rating::Avoid));
    }
    return terms.join(QLatin1String(" AND "));
}

std::optional<store::RelatedCondition> foodUseCondition(qint32 foodId, bool uses) {
    if (foodId == 0)
        return std::nullopt;
    return store::RelatedCondition{store::TableId::RecepieIng,
                                   QStringLiteral("REI:KEYIDRECEPIE"),
                                   QStringLiteral("REC:KEYIDRECEPIE"),
                                   QStringLiteral("REI:KEYIDFOOD"),
                                   foodId,
                                   uses};
}

store::Result foodsInRecipes(store::DataStore& store, QVector<FoodChoice>& foods) {
    foods.clear();
    store::View view(store, store::TableId::RecepieIng, QString());
    view.setJoin(store::TableId::Food, QStringLiteral("REI:KEYIDFOOD"), QStringLiteral("FOO:KEYIDFOOD"));
    QVector<store::ViewRow> rows;
    const store::Result r = view.load(rows);
    if (!r.ok())
        return r;
    QSet<qint32> seen;
    for (const store::ViewRow& row : rows) {
        if (!row.joined)
            continue;
        const qint32 id = row.joined->integer(QStringLiteral("FOO:KEYIDFOOD"));
        if (!seen.contains(id)) {
            seen.insert(id);
            foods.append({id, row.joined->text(QStringLiteral("FOO:NAME"))});
        }
    }
    std::sort(foods.begin(), foods.end(), [](const FoodChoice& a, const FoodChoice& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return r;
}

} // namespace nm::recipes
