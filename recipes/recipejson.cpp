/*
 * Exports and imports recipes as schema.org JSON. Export runs readRecipes, then toJson, and writes
 * the whole file through SafeFile. Import runs in three steps: parseJson (through collect,
 * instructions, lineFromText and codesFrom) builds Recipe values, planImport checks them against
 * field widths and stored food names, and applyImport stores them in one transaction once there is
 * a choice for every unmatched name. matchKey is the one folded form that names are compared in,
 * so planImport and applyImport always agree on which foods match.
 */
#include "recipejson.h"

#include "ingredienttexts.h"
#include "platform/safefile.h"
#include "recipefold.h"
#include "store/record.h"
#include "store/search.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace nm::recipes::exchange {

namespace fields = store::fields;
using store::ErrorCode;
using store::Result;

namespace {

// Key of the per-line array written by toJson; when a recipe object holds it as an array,
// parseJson reads lines from it and ignores recipeIngredient.
const QString kLines = QStringLiteral("nutrimapIngredientLines");

// These three arrays are all indexed by index(t), so they must keep the same blood-type order for
// a food's code, a line's copy and a recipe's rate to line up.
constexpr store::Field kFoodCode[4] = {fields::Food::BLOODO, fields::Food::BLOODA, fields::Food::BLOODB,
                                       fields::Food::BLOODAB};
constexpr store::Field kLineCode[4] = {fields::RecepieIng::BLOODO, fields::RecepieIng::BLOODA,
                                       fields::RecepieIng::BLOODB, fields::RecepieIng::BLOODAB};
constexpr store::Field kRate[4] = {fields::Recepie::ORATE, fields::Recepie::ARATE, fields::Recepie::BRATE,
                                   fields::Recepie::ABRATE};

// The most characters the field can hold, as given by its definition; it is compared against
// store::textLength everywhere here.
int width(store::Field f) {
    return f.def().width;
}

// Joins quantity and food with a space, then adds the notes after a comma: {"rice", "2 cups",
// "rinsed"} gives "2 cups rice, rinsed", notes alone give "rinsed", and an all-empty line gives
// "".
QString lineText(const Line& l) {
    QStringList parts;
    if (!l.quantity.isEmpty())
        parts << l.quantity;
    if (!l.food.isEmpty())
        parts << l.food;
    QString text = parts.join(QLatin1Char(' '));
    if (!l.notes.isEmpty())
        text += text.isEmpty() ? l.notes : QStringLiteral(", ") + l.notes;
    return text;
}

// Numbers, objects, arrays, null and missing keys all read as an empty string, so callers only
// need to test for emptiness.
QString text(const QJsonValue& v) {
    return v.isString() ? v.toString().trimmed() : QString();
}

// "@type" may be one string or an array of strings; any other value yields an empty array and so
// false.
bool isRecipe(const QJsonObject& o) {
    const QJsonValue type = o.value(QStringLiteral("@type"));
    if (type.isString())
        return type.toString() == QLatin1String("Recipe");
    const QJsonArray types = type.toArray();
    for (const QJsonValue& t : types) {
        if (t.toString() == QLatin1String("Recipe"))
            return true;
    }
    return false;
}

// Recurses through arrays and "@graph" values and keeps each object typed Recipe; the @graph of an
// object that is itself a Recipe is not searched, and non-object values become empty objects that
// match nothing.
void collect(const QJsonValue& v, QList<QJsonObject>& out) {
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            collect(item, out);
        return;
    }
    const QJsonObject o = v.toObject();
    if (isRecipe(o))
        out.append(o);
    else if (o.contains(QStringLiteral("@graph")))
        collect(o.value(QStringLiteral("@graph")), out);
}

// recipeInstructions: one text, texts, HowToStep objects, or HowToSection objects holding steps.
void instructions(const QJsonValue& v, QStringList& out) {
    if (v.isString()) {
        if (!v.toString().trimmed().isEmpty())
            out << v.toString().trimmed();
    } else if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            instructions(item, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // A HowToSection: its name goes in as a line of its own, ahead of the steps it holds.
        if (o.contains(QStringLiteral("itemListElement"))) {
            if (!text(o.value(QStringLiteral("name"))).isEmpty())
                out << text(o.value(QStringLiteral("name")));
            instructions(o.value(QStringLiteral("itemListElement")), out);
        } else {
            // A HowToStep: "text" is preferred over "name"; an object with neither yields an
            // undefined value and adds nothing.
            instructions(
                o.value(o.contains(QStringLiteral("text")) ? QStringLiteral("text") : QStringLiteral("name")),
                out);
        }
    }
}

// Every code starts at zero, and a blood type whose word matches no rating word (case ignored)
// keeps that zero; nullopt is returned only when "ratings" is not an object, which is what tells
// toJson's readers apart from plain lines.
std::optional<BloodCodes> codesFrom(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    BloodCodes codes{};
    for (BloodType t : kBloodTypes) {
        const QString word = o.value(bloodTypeName(t)).toString();
        for (int code : {int(rating::Benefit), int(rating::Neutral), int(rating::Avoid)}) {
            if (word.compare(ratingWord(code), Qt::CaseInsensitive) == 0)
                codes[index(t)] = static_cast<std::uint8_t>(code);
        }
    }
    return codes;
}

// The count is store::textLength, the same measure the width checks use, so the number in the
// message is the one that failed.
QString tooLong(const QString& where, const QString& what, const QString& value, int max) {
    return QStringLiteral("%1: the %2 has %3 characters, more than the %4 it can hold.")
        .arg(where, what)
        .arg(store::textLength(value))
        .arg(max);
}

} // namespace

// Trims before folding, and then simplified() collapses inner runs of blanks, so "Basmati  Rice "
// and "basmati rice" give one key.
QString matchKey(const QString& name) {
    return store::foldForSearch(name.trimmed()).simplified();
}

// Takes two passes: recipes in KEYID order, remembering each recipe ID's position in `recipes`,
// then every ingredient line joined to its food and appended to its recipe through that map. Lines
// therefore follow the line view's key order within each recipe.
Result readRecipes(store::DataStore& store, QList<Recipe>& recipes) {
    recipes.clear();
    store::View rv(store, store::TableId::Recepie, store::keys::Recepie::KEYID);
    QVector<store::ViewRow> rows;
    Result r = rv.load(rows);
    if (!r.ok())
        return r;
    QHash<qint32, int> at;
    for (const store::ViewRow& row : rows) {
        const store::Record& rec = row.primary;
        at.insert(rec.integer(fields::Recepie::KEYIDRECEPIE), static_cast<int>(recipes.size()));
        recipes.append({rec.text(fields::Recepie::NAME),
                        rec.text(fields::Recepie::SUMMARY),
                        rec.text(fields::Recepie::METHOD),
                        {}});
    }
    store::View iv(store, store::TableId::RecepieIng, store::keys::RecepieIng::KEYID);
    iv.setJoin(fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD);
    QVector<store::ViewRow> lines;
    r = iv.load(lines);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : lines) {
        const store::Record& ing = row.primary;
        const auto it = at.constFind(ing.integer(fields::RecepieIng::KEYIDRECEPIE));
        if (it == at.constEnd())
            continue; // a line whose recipe is gone belongs to no recipe
        Line l;
        // joined is null when the line's food ID finds no Food record (0 for a line without a
        // food), and the food name then stays empty.
        l.food = row.joined ? row.joined->text(fields::Food::NAME) : QString();
        l.quantity = ing.text(fields::RecepieIng::QUANTITY);
        l.notes = ing.text(fields::RecepieIng::NOTES);
        // Codes come from the line's own copies, not from the food, so a line's ratings export as
        // they were stored; on read they are always set, never nullopt.
        BloodCodes codes{};
        for (BloodType t : kBloodTypes)
            codes[index(t)] = static_cast<std::uint8_t>(ing.integer(kLineCode[index(t)]));
        l.codes = codes;
        recipes[it.value()].lines.append(l);
    }
    return Result::success();
}

// Each recipe's lines are written twice: as plain recipeIngredient text for other programs, and as
// kLines objects that keep food, quantity and notes apart. Ratings are written only when a line
// has codes.
QByteArray toJson(const QList<Recipe>& recipes) {
    QJsonArray graph;
    for (const Recipe& rec : recipes) {
        QJsonObject o;
        o.insert(QStringLiteral("@type"), QStringLiteral("Recipe"));
        o.insert(QStringLiteral("name"), rec.name);
        if (!rec.summary.isEmpty())
            o.insert(QStringLiteral("description"), rec.summary);
        QJsonArray ingredients, lines;
        for (const Line& l : rec.lines) {
            ingredients.append(lineText(l));
            QJsonObject line;
            line.insert(QStringLiteral("food"), l.food);
            line.insert(QStringLiteral("quantity"), l.quantity);
            line.insert(QStringLiteral("notes"), l.notes);
            if (l.codes) {
                QJsonObject ratings;
                for (BloodType t : kBloodTypes)
                    ratings.insert(bloodTypeName(t), ratingWord((*l.codes)[index(t)]));
                line.insert(QStringLiteral("ratings"), ratings);
            }
            lines.append(line);
        }
        o.insert(QStringLiteral("recipeIngredient"), ingredients);
        if (!rec.method.isEmpty())
            o.insert(QStringLiteral("recipeInstructions"), rec.method);
        // Written even when it is empty, so a file of ours read back never falls back to parsing
        // recipeIngredient text.
        o.insert(kLines, lines);
        graph.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("@context"), QStringLiteral("https://schema.org"));
    root.insert(QStringLiteral("@graph"), graph);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// `count` is written only after the file has been written, so on any failure it is left untouched.
Result exportRecipes(store::DataStore& store, const QString& path, int* count) {
    QList<Recipe> recipes;
    Result r = readRecipes(store, recipes);
    if (!r.ok())
        return r;
    QString error;
    if (!platform::SafeFile::writeWhole(path, toJson(recipes), &error))
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("%1 could not be written: %2").arg(path, error));
    if (count)
        *count = static_cast<int>(recipes.size());
    return Result::success();
}

// Handles the quantity first, then notes in parentheses, then notes after a comma. Example: "2
// cups basmati rice, rinsed" gives quantity "2 cups", then rest "basmati rice, rinsed", then food
// "basmati rice" and notes "rinsed".
Line lineFromText(const QString& input) {
    static const QRegularExpression quantity(
        QStringLiteral(
            "^((?:[\\d\\x{00BC}-\\x{00BE}\\x{2150}-\\x{215E}][\\d\\x{00BC}-\\x{00BE}\\x{2150}-"
            "\\x{215E}/.,\\-\\x{2013}]*\\s*)+(?:(?:cups?|tbsps?|tablespoons?|tsps?|teaspoons?|g|grams?|"
            "kg|ml|l|litres?|liters?|oz|ounces?|lbs?|pounds?|pinch(?:es)?|cloves?|slices?|cans?|"
            "handfuls?|bunch(?:es)?)\\b\\.?\\s*)?(?:of\\s+)?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    Line l;
    // simplified() turns every run of blanks into one space, so the anchored patterns never meet
    // tabs or doubled spaces.
    QString rest = input.simplified();
    const QRegularExpressionMatch m = quantity.match(rest);
    // The quantity is split off only when something follows it, so a bare "2 cups" stays whole as
    // the food.
    if (m.hasMatch() && !m.captured(2).isEmpty()) {
        l.quantity = m.captured(1).trimmed();
        rest = m.captured(2).trimmed();
    }
    // "onion, chopped" and "onion (chopped)": the part after the food is its notes.
    static const QRegularExpression trailing(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    const QRegularExpressionMatch p = trailing.match(rest);
    // Text is required before the parentheses, so "(optional)" alone stays the food rather than
    // becoming notes.
    if (p.hasMatch() && !p.captured(1).isEmpty()) {
        l.notes = p.captured(2).trimmed();
        rest = p.captured(1).trimmed();
    }
    // Only the first comma splits, and only when it is not the first character. Comma notes go
    // ahead of parenthesis notes: "onion, diced (large)" gives food "onion" and notes "diced,
    // large".
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma > 0) {
        const QString more = rest.mid(comma + 1).trimmed();
        l.notes = l.notes.isEmpty() ? more : more + QStringLiteral(", ") + l.notes;
        rest = rest.left(comma).trimmed();
    }
    l.food = rest;
    return l;
}

bool parseJson(const QByteArray& bytes, QList<Recipe>& recipes, QString& error) {
    recipes.clear();
    QJsonParseError pe;
    // fromJson returns a null document on a parse error, and pe then holds the reason and
    // character offset used in the message.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (doc.isNull()) {
        error =
            QStringLiteral("The file is not JSON: %1 at character %2.").arg(pe.errorString()).arg(pe.offset);
        return false;
    }
    QList<QJsonObject> found;
    collect(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), found);
    if (found.isEmpty()) {
        error = QStringLiteral("The file holds no recipe.");
        return false;
    }
    for (const QJsonObject& o : found) {
        Recipe rec;
        rec.name = text(o.value(QStringLiteral("name")));
        rec.summary = text(o.value(QStringLiteral("description")));
        QStringList steps;
        instructions(o.value(QStringLiteral("recipeInstructions")), steps);
        rec.method = steps.join(QLatin1Char('\n'));
        // A recipe object with our lines array uses it alone. Otherwise recipeIngredient may be a
        // single value or an array, and non-string or blank entries are skipped; these lines keep
        // codes unset.
        if (o.value(kLines).isArray()) {
            for (const QJsonValue& v : o.value(kLines).toArray()) {
                const QJsonObject lo = v.toObject();
                rec.lines.append({text(lo.value(QStringLiteral("food"))),
                                  text(lo.value(QStringLiteral("quantity"))),
                                  text(lo.value(QStringLiteral("notes"))),
                                  codesFrom(lo.value(QStringLiteral("ratings")))});
            }
        } else {
            const QJsonValue ing = o.value(QStringLiteral("recipeIngredient"));
            const QJsonArray list = ing.isArray() ? ing.toArray() : QJsonArray{ing};
            for (const QJsonValue& v : list) {
                if (!text(v).isEmpty())
                    rec.lines.append(lineFromText(text(v)));
            }
        }
        // Checked only after the lines are built. Because the first nameless recipe returns,
        // recipes.size() + 1 is its 1-based position among the recipes found. `recipes` then still
        // holds the recipes read before it.
        if (rec.name.isEmpty()) {
            error = QStringLiteral("Recipe %1 of the file has no name.").arg(recipes.size() + 1);
            return false;
        }
        recipes.append(rec);
    }
    return true;
}

// Loads only food names, in name order, into a set of folded keys. Every text of every recipe and
// line is checked against its field width, and all errors are gathered rather than stopping at the
// first. Unmatched names are merged by matchKey, keeping the first spelling: "Rice" on two lines
// and "rice " on a third, none stored, give one entry {"Rice", 3}.
Result planImport(store::DataStore& store, const QList<Recipe>& recipes, ImportPlan& plan) {
    plan = {};
    plan.recipes = recipes;
    store::View foods(store, store::TableId::Food, store::keys::Food::KEYNAME);
    foods.setFields({fields::Food::NAME});
    QVector<store::ViewRow> rows;
    Result r = foods.load(rows);
    if (!r.ok())
        return r;
    QSet<QString> known;
    for (const store::ViewRow& row : rows)
        known.insert(matchKey(row.primary.text(fields::Food::NAME)));
    QHash<QString, int> unmatchedAt;
    for (const Recipe& rec : recipes) {
        const QString where = QStringLiteral("Recipe \u201C%1\u201D").arg(rec.name);
        if (store::textLength(rec.name) > width(fields::Recepie::NAME))
            plan.errors << tooLong(where, QStringLiteral("name"), rec.name, width(fields::Recepie::NAME));
        if (store::textLength(rec.summary) > width(fields::Recepie::SUMMARY))
            plan.errors << tooLong(where, QStringLiteral("summary"), rec.summary,
                                   width(fields::Recepie::SUMMARY));
        if (store::textLength(rec.method) > width(fields::Recepie::METHOD))
            plan.errors << tooLong(where, QStringLiteral("method"), rec.method,
                                   width(fields::Recepie::METHOD));
        for (int i = 0; i < rec.lines.size(); ++i) {
            const Line& l = rec.lines.at(i);
            const QString lineWhere = QStringLiteral("%1, ingredient %2").arg(where).arg(i + 1);
            if (store::textLength(l.food) > width(fields::Food::NAME))
                plan.errors << tooLong(lineWhere, QStringLiteral("food name"), l.food,
                                       width(fields::Food::NAME));
            if (store::textLength(l.quantity) > width(fields::RecepieIng::QUANTITY))
                plan.errors << tooLong(lineWhere, QStringLiteral("quantity"), l.quantity,
                                       width(fields::RecepieIng::QUANTITY));
            if (store::textLength(l.notes) > width(fields::RecepieIng::NOTES))
                plan.errors << tooLong(lineWhere, QStringLiteral("notes"), l.notes,
                                       width(fields::RecepieIng::NOTES));
            const QString key = matchKey(l.food);
            // A line with no food name is not unmatched; it is stored without a food.
            if (key.isEmpty() || known.contains(key))
                continue;
            auto it = unmatchedAt.find(key);
            if (it == unmatchedAt.end()) {
                it = unmatchedAt.insert(key, static_cast<int>(plan.unmatched.size()));
                plan.unmatched.append({l.food, 0});
            }
            ++plan.unmatched[it.value()].lines;
        }
    }
    return Result::success();
}

// Refuses when the plan has errors or the choices do not pair one-to-one with plan.unmatched.
// Because unmatched is deduplicated by matchKey, choiceFor holds exactly one choice per folded
// name.
Result applyImport(store::DataStore& store, const ImportPlan& plan, const QList<Choice>& choices,
                   int* recipesStored) {
    if (!plan.errors.isEmpty())
        return Result::failure(ErrorCode::Other, plan.errors.join(QLatin1Char('\n')));
    if (choices.size() != plan.unmatched.size())
        return Result::failure(ErrorCode::Other, QStringLiteral("a choice is missing for a food not found"));
    QHash<QString, Choice> choiceFor;
    for (int i = 0; i < plan.unmatched.size(); ++i)
        choiceFor.insert(matchKey(plan.unmatched.at(i).food), choices.at(i));

    // All three tables are opened before anything is read, so a table that cannot be opened stops
    // the import before any write.
    for (const store::TableId id :
         {store::TableId::Food, store::TableId::Recepie, store::TableId::RecepieIng}) {
        if (!store.openTable(id))
            return Result::failure(
                ErrorCode::Other, QStringLiteral("%1 could not be opened").arg(store::tableDef(id).fileName));
    }
    // The stored foods by their folded names: the first in name order wins, as the ingredient form's
    // lookup would pick it.
    struct Food {
        qint32 id;
        BloodCodes codes;
    };
    // Maps each folded name to the food's ID and its codes; these codes are what lines of an
    // existing food take, not the codes the file gives.
    QHash<QString, Food> foods;
    {
        store::View v(store, store::TableId::Food, store::keys::Food::KEYNAME);
        QVector<store::ViewRow> rows;
        Result r = v.load(rows);
        if (!r.ok())
            return r;
        for (const store::ViewRow& row : rows) {
            const QString key = matchKey(row.primary.text(fields::Food::NAME));
            if (foods.contains(key))
                continue;
            BloodCodes codes{};
            for (BloodType t : kBloodTypes)
                codes[index(t)] = static_cast<std::uint8_t>(row.primary.integer(kFoodCode[index(t)]));
            foods.insert(key, {row.primary.integer(fields::Food::KEYIDFOOD), codes});
        }
    }

    // Named up front, so each file is locked for writing at once, waiting for another writer if need be.
    store::Transaction tx(store, {store::TableId::Food, store::TableId::Recepie, store::TableId::RecepieIng});
    // A transaction that could not begin is returned as its own result, before any table is
    // touched.
    if (!tx.begun().ok())
        return tx.begun();
    store::TableManager& foodTable = store.table(store::TableId::Food);
    store::TableManager& recipeTable = store.table(store::TableId::Recepie);
    store::TableManager& lineTable = store.table(store::TableId::RecepieIng);
    int stored = 0;
    for (const Recipe& rec : plan.recipes) {
        const QString where = QStringLiteral("Recipe \u201C%1\u201D").arg(rec.name);
        // Each line's food (0 for none) and ratings, adding the foods chosen to be added.
        QList<std::pair<qint32, BloodCodes>> resolved;
        QList<QString> notes;
        RecipeRatingFold fold;
        for (int i = 0; i < rec.lines.size(); ++i) {
            const Line& l = rec.lines.at(i);
            const QString key = matchKey(l.food);
            QString lineNotes = l.notes;
            std::pair<qint32, BloodCodes> food{0, BloodCodes{}};
            // A line with an empty food key keeps ID 0 and zero codes, and its notes are kept
            // unchanged.
            if (!key.isEmpty()) {
                auto known = foods.constFind(key);
                if (known == foods.constEnd() && choiceFor.value(key) == Choice::AddFood) {
                    // A food added here goes into `foods`, so later lines and recipes naming the
                    // same folded key reuse it instead of adding it again. Its codes are the
                    // line's file ratings, or all zero when the file gives none.
                    Result r = foodTable.primeAutoInc();
                    if (!r.ok())
                        return r;
                    store::Record& f = foodTable.buffer();
                    f.setText(fields::Food::NAME, l.food);
                    const BloodCodes codes = l.codes.value_or(BloodCodes{});
                    for (BloodType t : kBloodTypes)
                        f.setInteger(kFoodCode[index(t)], codes[index(t)]);
                    r = foodTable.insert();
                    if (!r.ok())
                        return r;
                    known = foods.insert(key, {f.integer(fields::Food::KEYIDFOOD), codes});
                }
                if (known != foods.constEnd()) {
                    food = {known->id, known->codes};
                } else {
                    // Kept without a food: the name the file gave stays readable in the notes.
                    lineNotes = l.notes.isEmpty() ? l.food : l.food + QStringLiteral(", ") + l.notes;
                    if (store::textLength(lineNotes) > width(fields::RecepieIng::NOTES))
                        return Result::failure(
                            ErrorCode::Other,
                            tooLong(QStringLiteral("%1, ingredient %2").arg(where).arg(i + 1),
                                    QStringLiteral("notes with the food's name"), lineNotes,
                                    width(fields::RecepieIng::NOTES)));
                }
            }
            resolved.append(food);
            notes.append(lineNotes);
            // Every line is folded, including lines without a food, which add zero codes.
            fold.fold(food.second);
        }
        // The recipe is inserted only after all its lines have resolved, so any foods the recipe
        // needs are already stored.
        Result r = recipeTable.primeAutoInc();
        if (!r.ok())
            return r;
        store::Record& rr = recipeTable.buffer();
        rr.setText(fields::Recepie::NAME, rec.name);
        rr.setText(fields::Recepie::SUMMARY, rec.summary);
        rr.setText(fields::Recepie::METHOD, rec.method);
        for (BloodType t : kBloodTypes)
            rr.setText(kRate[index(t)], fold.word(t));
        r = recipeTable.insert();
        if (!r.ok())
            return r;
        // The auto-increment ID is read back from the buffer after insert, and each line stores it
        // as its recipe.
        const qint32 recipeId = rr.integer(fields::Recepie::KEYIDRECEPIE);
        for (int i = 0; i < rec.lines.size(); ++i) {
            r = lineTable.primeAutoInc();
            if (!r.ok())
                return r;
            store::Record& li = lineTable.buffer();
            li.setInteger(fields::RecepieIng::KEYIDRECEPIE, recipeId);
            li.setInteger(fields::RecepieIng::KEYIDFOOD, resolved.at(i).first);
            li.setText(fields::RecepieIng::QUANTITY, rec.lines.at(i).quantity);
            li.setText(fields::RecepieIng::NOTES, notes.at(i));
            const BloodCodes& codes = resolved.at(i).second;
            for (BloodType t : kBloodTypes)
                li.setInteger(kLineCode[index(t)], codes[index(t)]);
            // The benefit, neutral and avoid texts come from the same codes, as
            // UpdIngedients::takeFood derives them when a food is chosen.
            const IngredientTexts texts = ingredientTexts(codes);
            li.setText(fields::RecepieIng::BENEFIT, texts.benefit);
            li.setText(fields::RecepieIng::NEUTRAL, texts.neutral);
            li.setText(fields::RecepieIng::AVOID, texts.avoid);
            r = lineTable.insert();
            if (!r.ok())
                return r;
        }
        ++stored;
    }
    // Nothing is committed until every recipe is stored, and `recipesStored` is set only when the
    // commit succeeds.
    Result r = tx.commit();
    if (r.ok() && recipesStored)
        *recipesStored = stored;
    return r;
}

} // namespace nm::recipes::exchange
