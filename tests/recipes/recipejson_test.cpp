// Recipes written to a JSON file and read back, from this program and from other recipe programs.

#include "platform/safefile.h"
#include "recipes/ingredienttexts.h"
#include "recipes/recipejson.h"
#include "store/record.h"
#include "store/tablemanager.h"
#include "store/view.h"
#include "support/files.h"
#include "support/scriptedmessages.h"
#include "support/seed.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

using namespace nm;
using namespace nm::recipes::exchange;
namespace fields = nm::store::fields;
using store::TableId;

namespace {

// Writes recipes from one temporary data store to a JSON file and reads that file, and files in
// shapes other programs use, back into another. The fixture stores foods, recipes and ingredient
// lines in the way the forms fill their fields, so exported and reimported data can be compared
// field by field. import parses the text, plans it against the target's foods, and applies it with
// one choice per unmatched food, stopping after the plan if that fails. show and derived render
// recipes and stored records as text, so a failed comparison prints something readable.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Prints each recipe and then its lines; a line without codes shows an empty code field, so "no
// codes" and "all zero" look different.
std::string show(const QList<Recipe>& recipes) {
    QStringList out;
    for (const Recipe& r : recipes) {
        out << QStringLiteral("[%1 | %2 | %3]").arg(r.name, r.summary, r.method);
        for (const Line& l : r.lines) {
            QString codes;
            if (l.codes)
                for (auto c : *l.codes)
                    codes += QString::number(c);
            // A line reads as quantity, food, notes and the codes joined as digits, e.g. "  (2
            // cups | Rice | rinsed | 4210)".
            out << QStringLiteral("  (%1 | %2 | %3 | %4)").arg(l.quantity, l.food, l.notes, codes);
        }
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

class RecipeFile : public ::testing::Test {
protected:
    QTemporaryDir from, to;
    platform::ScriptedMessages messages;

    // Arguments come in the order O, A, B, AB, but the stored food takes A, B, AB, O, so they are
    // reordered here.
    static qint32 food(store::DataStore& st, const QString& name, int o, int a, int b, int ab) {
        return nm::testing::storeFood(st, {name, a, b, ab, o, 0, QString(), QString()});
    }
    // A recipe and its lines as the recipe and ingredient forms store them.
    static void recipe(store::DataStore& st, const QString& name, const QString& summary,
                       const QString& method, const QStringList& rates,
                       const QList<std::tuple<qint32, QString, QString>>& lines) {
        // primeAutoInc runs before insert, and the new recipe id is read from the buffer after
        // insert so the lines can refer to it.
        store::TableManager& rec = st.table(TableId::Recepie);
        ASSERT_TRUE(rec.primeAutoInc().ok());
        rec.buffer().setText(fields::Recepie::NAME, name);
        rec.buffer().setText(fields::Recepie::SUMMARY, summary);
        rec.buffer().setText(fields::Recepie::METHOD, method);
        // Same order as the rates list: A, B, AB, O.
        const store::Field rate[4] = {fields::Recepie::ARATE, fields::Recepie::BRATE, fields::Recepie::ABRATE,
                                      fields::Recepie::ORATE};
        for (int i = 0; i < 4; ++i)
            rec.buffer().setText(rate[i], rates.at(i));
        ASSERT_TRUE(rec.insert().ok());
        const qint32 id = rec.buffer().integer(fields::Recepie::KEYIDRECEPIE);
        for (const auto& [foodId, quantity, notes] : lines) {
            store::TableManager& ing = st.table(TableId::RecepieIng);
            ASSERT_TRUE(ing.primeAutoInc().ok());
            store::Record& r = ing.buffer();
            r.setInteger(fields::RecepieIng::KEYIDRECEPIE, id);
            r.setInteger(fields::RecepieIng::KEYIDFOOD, foodId);
            r.setText(fields::RecepieIng::QUANTITY, quantity);
            r.setText(fields::RecepieIng::NOTES, notes);
            // A line with food 0 has no food, so its blood codes and texts are left unset, as for
            // a line kept without one.
            if (foodId) {
                ASSERT_TRUE(st.table(TableId::Food).fetch(store::keys::Food::KEYID, {foodId}).ok());
                const store::Record& f = st.buffer(TableId::Food);
                r.setInteger(fields::RecepieIng::BLOODO, f.integer(fields::Food::BLOODO));
                r.setInteger(fields::RecepieIng::BLOODA, f.integer(fields::Food::BLOODA));
                r.setInteger(fields::RecepieIng::BLOODB, f.integer(fields::Food::BLOODB));
                r.setInteger(fields::RecepieIng::BLOODAB, f.integer(fields::Food::BLOODAB));
                // The texts are built from the food's codes in the order O, A, B, AB, the order
                // ingredientTexts takes.
                const auto texts = nm::recipes::ingredientTexts(
                    {static_cast<std::uint8_t>(f.integer(fields::Food::BLOODO)),
                     static_cast<std::uint8_t>(f.integer(fields::Food::BLOODA)),
                     static_cast<std::uint8_t>(f.integer(fields::Food::BLOODB)),
                     static_cast<std::uint8_t>(f.integer(fields::Food::BLOODAB))});
                r.setText(fields::RecepieIng::BENEFIT, texts.benefit);
                r.setText(fields::RecepieIng::NEUTRAL, texts.neutral);
                r.setText(fields::RecepieIng::AVOID, texts.avoid);
            }
            ASSERT_TRUE(ing.insert().ok());
        }
    }

    // Every stored recipe and line with the fields the forms derive, as text.
    static QStringList derived(store::DataStore& st) {
        QStringList out;
        for (const store::Record& r :
             nm::testing::storedRecords(st, TableId::Recepie, store::keys::Recepie::KEYID))
            out << QStringLiteral("%1: %2 %3 %4 %5")
                       .arg(r.text(fields::Recepie::NAME), r.text(fields::Recepie::ARATE),
                            r.text(fields::Recepie::BRATE), r.text(fields::Recepie::ABRATE),
                            r.text(fields::Recepie::ORATE));
        for (const store::Record& r :
             nm::testing::storedRecords(st, TableId::RecepieIng, store::keys::RecepieIng::KEYID))
            out << QStringLiteral("%1 [%2/%3/%4]")
                       .arg(r.text(fields::RecepieIng::QUANTITY), r.text(fields::RecepieIng::BENEFIT),
                            r.text(fields::RecepieIng::NEUTRAL), r.text(fields::RecepieIng::AVOID));
        for (const store::Record& r :
             nm::testing::storedRecords(st, TableId::Food, store::keys::Food::KEYNAME))
            out << QStringLiteral("%1 %2%3%4%5")
                       .arg(r.text(fields::Food::NAME))
                       .arg(r.integer(fields::Food::BLOODO))
                       .arg(r.integer(fields::Food::BLOODA))
                       .arg(r.integer(fields::Food::BLOODB))
                       .arg(r.integer(fields::Food::BLOODAB));
        return out;
    }

    // Reads the file, plans it against `dir`'s foods and stores it with the given choices.
    store::Result import(const QString& dir, const QByteArray& json, const QList<Choice>& choices,
                         ImportPlan* planOut = nullptr) {
        QList<Recipe> recipes;
        QString error;
        EXPECT_TRUE(parseJson(json, recipes, error)) << error.toStdString();
        store::DataStore st(messages, dir);
        ImportPlan plan;
        store::Result r = planImport(st, recipes, plan);
        if (planOut)
            *planOut = plan;
        if (!r.ok())
            return r;
        return applyImport(st, plan, choices);
    }
};

} // namespace

TEST_F(RecipeFile, OwnFileComesBackWithTheSameRecipesLinesMethodAndRatings) {
    {
        // The store lives only inside this block, so it is closed before the export opens the same
        // directory again.
        store::DataStore st(messages, from.path());
        const qint32 rice = food(st, s("Rice"), 4, 2, 1, 0);
        const qint32 cream = food(st, s("Crème fraîche"), 2, 4, 2, 1);
        // The third line has no food, only a note, to check that such a line makes the round trip
        // too.
        recipe(st, s("Pilaf"), s("Quick rice"), s("Boil.\nServe hot."),
               {s("Neutral"), s("Avoid"), s("Avoid"), s("Neutral")},
               {{rice, s("2 cups"), s("rinsed")},
                {cream, s("1 tbsp"), QString()},
                {0, QString(), s("salt to taste")}});
        recipe(st, s("Plain rice"), QString(), QString(), {s("Neutral"), s("Avoid"), QString(), s("Benefit")},
               {{rice, s("1 cup"), QString()}});
    }
    const QString file = QDir(from.path()).filePath(s("recipes.json"));
    QList<Recipe> exported;
    {
        store::DataStore st(messages, from.path());
        int count = 0;
        ASSERT_TRUE(exportRecipes(st, file, &count).ok());
        EXPECT_EQ(count, 2);
        ASSERT_TRUE(readRecipes(st, exported).ok());
    }
    ASSERT_EQ(exported.size(), 2);
    ASSERT_EQ(exported.at(0).lines.size(), 3);

    ImportPlan plan;
    // The target store is empty, so both foods are unmatched, and each gets AddFood.
    const store::Result r =
        import(to.path(), nm::testing::readFile(file), {Choice::AddFood, Choice::AddFood}, &plan);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    ASSERT_EQ(plan.unmatched.size(), 2);
    EXPECT_EQ(plan.unmatched.at(0).food, s("Rice"));
    // Rice is used by two lines, one in Pilaf and one in Plain rice, and is counted once with both
    // lines.
    EXPECT_EQ(plan.unmatched.at(0).lines, 2);

    store::DataStore a(messages, from.path()), b(messages, to.path());
    QList<Recipe> imported;
    ASSERT_TRUE(readRecipes(b, imported).ok());
    // The reimported recipes must equal the exported ones, including the codes taken from the
    // foods added on import.
    EXPECT_EQ(imported, exported) << show(imported) << "\n---\n" << show(exported);
    // The derived ratings, line texts and added foods must also match, which shows the import
    // fills them as the forms do.
    EXPECT_EQ(derived(b), derived(a));
}

TEST_F(RecipeFile, FilesOfOtherRecipeProgramsAreReadInEveryShapeTheyUse) {
    struct Case {
        const char* what;
        const char* json;
        QList<Recipe> expected;
    };
    const QList<Case> cases = {
        {"one Recipe, ingredients as text, instructions as one text",
         R"J({"@context":"https://schema.org","@type":"Recipe","name":"Lentil soup","description":"Warming",
             "recipeIngredient":["200 g red lentils","1 onion, chopped","2 cloves of garlic","salt"],
             "recipeInstructions":"Fry the onion. Add the rest."})J",
         {{s("Lentil soup"),
           s("Warming"),
           s("Fry the onion. Add the rest."),
           {{s("red lentils"), s("200 g"), QString(), {}},
            {s("onion"), s("1"), s("chopped"), {}},
            {s("garlic"), s("2 cloves of"), QString(), {}},
            {s("salt"), QString(), QString(), {}}}}}},
        {"an array of recipes, instructions as texts",
         R"J([{"@type":"Recipe","name":"Tea","recipeIngredient":["1½ cups water (boiling)"],
              "recipeInstructions":["Boil water.","Steep."]},
             {"@type":"Recipe","name":"Toast"}])J",
         {{s("Tea"), QString(), s("Boil water.\nSteep."), {{s("water"), s("1½ cups"), s("boiling"), {}}}},
          {s("Toast"), QString(), QString(), {}}}},
        {"a @graph beside other things, HowToStep and HowToSection objects",
         R"J({"@context":"https://schema.org","@graph":[{"@type":"WebPage","name":"My blog"},
             {"@type":["Recipe","Thing"],"name":"Salad","recipeIngredient":"3 tomatoes",
              "recipeInstructions":[{"@type":"HowToStep","text":"Slice."},
                {"@type":"HowToSection","name":"Dressing","itemListElement":[{"@type":"HowToStep","text":"Whisk."}]}]}]})J",
         {{s("Salad"), QString(), s("Slice.\nDressing\nWhisk."), {{s("tomatoes"), s("3"), QString(), {}}}}}},
    };
    for (const Case& c : cases) {
        QList<Recipe> got;
        QString error;
        EXPECT_TRUE(parseJson(QByteArray(c.json), got, error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(got, c.expected) << c.what << "\n" << show(got) << "\n---\n" << show(c.expected);
    }

    // Only the start of each error is compared, so any detail after it may vary.
    const QList<std::pair<const char*, const char*>> refused = {
        {"{\"name\": ", "The file is not JSON"},
        {R"J({"@type":"WebPage","name":"x"})J", "The file holds no recipe."},
        {R"J({"@type":"Recipe","description":"nameless"})J", "Recipe 1 of the file has no name."},
    };
    for (const auto& [json, words] : refused) {
        QList<Recipe> got;
        QString error;
        EXPECT_FALSE(parseJson(QByteArray(json), got, error)) << json;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(words))) << error.toStdString();
    }
}

TEST_F(RecipeFile, LinesFindTheirFoodWhateverTheCaseAndAccentsAndTheRestAreAddedOrKept) {
    {
        store::DataStore st(messages, to.path());
        // The target already has these two foods, spelt with different case and accents from the
        // file's lines.
        food(st, s("Crème Fraîche"), 2, 4, 2, 1);
        food(st, s("rice"), 4, 2, 1, 0);
    }
    const QByteArray json = R"J({"@type":"Recipe","name":"Risotto","recipeIngredient":
        ["1 cup RICE","2 tbsp CREME FRAICHE","1 pinch Saffron","Quinoa, cooked"]})J";
    ImportPlan plan;
    // The choices follow the order of the unmatched foods: Saffron is kept without a food and
    // Quinoa is added.
    const store::Result r = import(to.path(), json, {Choice::KeepWithoutFood, Choice::AddFood}, &plan);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    ASSERT_EQ(plan.unmatched.size(), 2);
    EXPECT_EQ(plan.unmatched.at(0).food, s("Saffron"));
    EXPECT_EQ(plan.unmatched.at(1).food, s("Quinoa"));

    store::DataStore st(messages, to.path());
    QList<Recipe> stored;
    ASSERT_TRUE(readRecipes(st, stored).ok());
    ASSERT_EQ(stored.size(), 1);
    // Matched lines take the stored food's name and codes; Saffron's name moves to the notes, and
    // Quinoa, added with no ratings, has all-zero codes.
    const QList<Line> expected = {
        {s("rice"), s("1 cup"), QString(), BloodCodes{4, 2, 1, 0}},
        {s("Crème Fraîche"), s("2 tbsp"), QString(), BloodCodes{2, 4, 2, 1}},
        {QString(), s("1 pinch"), s("Saffron"), BloodCodes{0, 0, 0, 0}},
        {s("Quinoa"), QString(), s("cooked"), BloodCodes{0, 0, 0, 0}},
    };
    EXPECT_EQ(stored.at(0).lines, expected) << show(stored);
    // Rated from its lines as the recipe form does: the worst rating of any line, per blood type.
    const QStringList d = derived(st);
    // A is min(2, 4) = 2, Neutral; B is min(1, 2) = 1, Avoid; AB ignores rice's 0 and takes
    // cream's 1, Avoid; O is min(4, 2) = 2, Neutral.
    EXPECT_EQ(d.at(0), s("Risotto: Neutral Avoid Avoid Neutral"));
    EXPECT_EQ(d.at(1), s("1 cup [O/A/B]"));
    // Crème Fraîche has codes O 2, A 4, B 2, AB 1, giving Benefit A, Neutral O and B, Avoid AB.
    EXPECT_EQ(d.at(2), s("2 tbsp [A/O, B/AB]"));
    EXPECT_TRUE(d.contains(s("Quinoa 0000")));
}

TEST_F(RecipeFile, TextTooLongForItsFieldIsRefusedAndNothingIsStored) {
    // The name has 61 characters and the quantity "999…9 kg" has 21 + 3 = 24, each one more than
    // its field can take.
    const QByteArray json =
        QStringLiteral(R"J({"@type":"Recipe","name":"%1","recipeIngredient":["%2 kg rice"]})J")
            .arg(QString(61, QLatin1Char('N')), QString(21, QLatin1Char('9')))
            .toUtf8();
    ImportPlan plan;
    const store::Result r = import(to.path(), json, {Choice::AddFood}, &plan);
    EXPECT_FALSE(r.ok());
    // Both errors are reported together, one per field that is too long, not just the first found.
    ASSERT_EQ(plan.errors.size(), 2);
    EXPECT_EQ(
        plan.errors.at(0),
        QStringLiteral("Recipe \u201C%1\u201D: the name has 61 characters, more than the 60 it can hold.")
            .arg(QString(61, QLatin1Char('N'))));
    EXPECT_TRUE(plan.errors.at(1).contains(s("ingredient 1: the quantity has 24 characters")))
        << plan.errors.at(1).toStdString();
    store::DataStore st(messages, to.path());
    // Even with AddFood chosen, neither the recipe nor the rice food is stored, since the import
    // fails before anything is written.
    EXPECT_TRUE(nm::testing::storedRecords(st, TableId::Recepie, store::keys::Recepie::KEYID).isEmpty());
    EXPECT_TRUE(nm::testing::storedRecords(st, TableId::Food, store::keys::Food::KEYID).isEmpty());
}
