/*
 * Builds the find bar's narrowing pieces for the recipe list: the text search specification, the
 * expression that excludes "Avoid" ratings, the condition for a food used or not used, and the
 * sorted list of foods offered for choosing.
 */
#include "recipefinder.h"

#include "store/ratings.h"
#include "store/ratingscan.h"
#include "store/sortkey.h"

#include <algorithm>

namespace nm::recipes {

namespace fields = store::fields;

// The first group searches the recipe's own fields. The second searches Food NAME, tied to its
// recipes through the field pairs recipe–ingredient and ingredient–food.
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
        // For example, mask 10 (A 2 plus AB 8) gives two terms, one on ARATE and one on ABRATE,
        // joined by AND.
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
    std::vector<store::FoodName> read;
    const store::Result r = store::readFoodsInLines(store, read);
    if (!r.ok())
        return r;
    // Each name's sort key is made once, not at every comparison.
    struct Keyed {
        QString key;
        const store::FoodName* food;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(read.size());
    for (const store::FoodName& f : read)
        keyed.push_back({store::sortKey(f.name), &f});
    // Names with equal sort keys are ordered by food id, so the order of the result does not
    // depend on the read order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = store::compareSortKeys(a.key, b.key);
        return c != 0 ? c < 0 : a.food->food < b.food->food;
    });
    foods.reserve(qsizetype(keyed.size()));
    for (const Keyed& k : keyed)
        foods.append({k.food->food, k.food->name});
    return r;
}

} // namespace nm::recipes
