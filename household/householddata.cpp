#include "householddata.h"

#include "recipes/ingredienttexts.h"
#include "recipes/recipefold.h"
#include "store/ratingscan.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/view.h"

namespace nm::household {

using store::Record;
using store::Result;
using store::TableId;

namespace {

// The per-type fields of food and ingredient records, in BloodType order (O, A, B, AB).
const std::array<QString, 4> kFoodCodes = {QStringLiteral("FOO:BLOODO"), QStringLiteral("FOO:BLOODA"),
                                           QStringLiteral("FOO:BLOODB"), QStringLiteral("FOO:BLOODAB")};
const std::array<QString, 4> kLineCodes = {QStringLiteral("REI:BLOODO"), QStringLiteral("REI:BLOODA"),
                                           QStringLiteral("REI:BLOODB"), QStringLiteral("REI:BLOODAB")};
const std::array<QString, 4> kRecipeWords = {QStringLiteral("REC:ORATE"), QStringLiteral("REC:ARATE"),
                                             QStringLiteral("REC:BRATE"), QStringLiteral("REC:ABRATE")};

BloodCodes codesOf(const Record& r, const std::array<QString, 4>& fields) {
    BloodCodes c{};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<std::uint8_t>(r.integer(fields[i]));
    return c;
}

store::View recipeLinesView(store::DataStore& store, qint32 recipe) {
    store::View view(store, TableId::RecepieIng, QStringLiteral("REI:KEYRECEPIE"));
    view.setJoin(TableId::Food, QStringLiteral("REI:KEYIDFOOD"), QStringLiteral("FOO:KEYIDFOOD"));
    view.setRange(QStringLiteral("REI:KEYIDRECEPIE"), recipe);
    return view;
}

} // namespace

Result readMembers(store::DataStore& store, QVector<Member>& out) {
    out.clear();
    store::View view(store, TableId::Member, QStringLiteral("MEM:KEYNAME"));
    QVector<store::ViewRow> rows;
    const Result r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        const Record& m = row.primary;
        out.append({m.integer(QStringLiteral("MEM:KEYIDMEMBER")), m.text(QStringLiteral("MEM:NAME")),
                    bloodTypeFromName(m.text(QStringLiteral("MEM:BLOODTYPE")))});
    }
    return r;
}

Result readVerdicts(store::DataStore& store, VerdictTable& out) {
    out.clear();
    const Result r = store::readIngredientRatings(store, [&out](const store::IngredientRating& line) {
        foldLine(out[line.recipe], line.current, line.copied, line.foodFound);
    });
    if (!r.ok())
        out.clear();
    return r;
}

Result readRecipeLines(store::DataStore& store, qint32 recipe, QVector<IngredientLine>& out) {
    out.clear();
    store::View view = recipeLinesView(store, recipe);
    QVector<store::ViewRow> rows;
    const Result r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        IngredientLine line;
        line.copied = codesOf(row.primary, kLineCodes);
        line.foodFound = row.joined.has_value();
        if (row.joined) {
            line.foodName = row.joined->text(QStringLiteral("FOO:NAME"));
            line.current = codesOf(*row.joined, kFoodCodes);
        }
        out.append(line);
    }
    return r;
}

Result readCardFoods(store::DataStore& store, BloodType type, QVector<CardFood>& out) {
    out.clear();
    store::View view(store, TableId::Food, QStringLiteral("FOO:KEYNAME"));
    view.setJoin(TableId::Group, QStringLiteral("FOO:KEYIDGROUP"), QStringLiteral("GRP:KEYIDGROUP"));
    const QString field = QStringLiteral("FOO:Blood%1").arg(bloodTypeName(type));
    Result r = view.setFilter(QStringLiteral("(%1 = %2 OR %1 = %3)").arg(field).arg(rating::Benefit).arg(rating::Avoid));
    if (!r.ok())
        return r;
    QVector<store::ViewRow> rows;
    r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        // The group's name as the food list shows it; the name kept with the food when the group is gone.
        const QString group = row.joined ? row.joined->text(QStringLiteral("GRP:TYPE"))
                                         : row.primary.text(QStringLiteral("FOO:GROUPNAME"));
        out.append({group, row.primary.text(QStringLiteral("FOO:NAME")), codesOf(row.primary, kFoodCodes)});
    }
    return r;
}

Result updateFromFoods(store::DataStore& store, qint32 recipe) {
    // Tables open outside the transaction, which cannot open files.
    Result r = store.relation(TableId::Recepie).open();
    if (r.ok())
        r = store.table(TableId::RecepieIng).open();
    if (r.ok())
        r = store.table(TableId::Food).open();
    if (!r.ok())
        return r;
    r = store.begin();
    if (!r.ok())
        return r;
    auto fail = [&store](const Result& why) {
        store.rollback();
        return why;
    };

    // Read inside the transaction, so what is written follows from what is stored.
    store::View view = recipeLinesView(store, recipe);
    QVector<store::ViewRow> rows;
    r = view.load(rows);
    if (!r.ok())
        return fail(r);
    store::TableManager& lines = store.table(TableId::RecepieIng);
    recipes::RecipeRatingFold fold;
    for (const store::ViewRow& row : rows) {
        BloodCodes copies = codesOf(row.primary, kLineCodes);
        if (row.joined) {
            const BloodCodes current = codesOf(*row.joined, kFoodCodes);
            if (current != copies) {
                lines.setBuffer(row.primary);
                Record& line = lines.buffer();
                for (std::size_t i = 0; i < current.size(); ++i)
                    line.setInteger(kLineCodes[i], current[i]);
                const recipes::IngredientTexts texts = recipes::ingredientTexts(current);
                line.setText(QStringLiteral("REI:BENEFIT"), texts.benefit);
                line.setText(QStringLiteral("REI:NEUTRAL"), texts.neutral);
                line.setText(QStringLiteral("REI:AVOID"), texts.avoid);
                r = store.relation(TableId::RecepieIng).update();
                if (!r.ok())
                    return fail(r);
                copies = current;
            }
        }
        fold.fold(copies);
    }

    store::TableManager& recipes = store.table(TableId::Recepie);
    r = recipes.fetch(QStringLiteral("REC:KEYID"), {recipe});
    if (!r.ok())
        return fail(r);
    Record& rec = recipes.buffer();
    const Record before = rec;
    for (BloodType t : kBloodTypes)
        rec.setText(kRecipeWords[std::size_t(index(t))], fold.word(t));
    if (rec != before) {
        r = store.relation(TableId::Recepie).update();
        if (!r.ok())
            return fail(r);
    }
    return store.commit();
}

} // namespace nm::household
