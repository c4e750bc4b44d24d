// The Household Meals window on real files: a household of blood types O, A and AB, recipes whose
// verdicts and deciding ingredients are written out by hand, the switch, out-of-date ratings before and
// after "Update from Foods", the food list for the table, and the export.

#include "householdtesting.h"

#include "foods/browsefood.h"
#include "foods/foodrows.h"
#include "household/householddata.h"
#include "household/householdmeals.h"
#include "platform/export/exportsetupdialog.h"
#include "platform/listmodel.h"
#include "platform/updateform.h"
#include "support/exporttesthelpers.h"

#include <atomic>
#include <optional>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <sqlite3.h>

using namespace nm;
using namespace nm::household;
using namespace nm::household::testing;
using platform::colourFromValue;

namespace {

// Fixture that stores six foods, six recipes and three members on top of the household base. It
// keeps the ids in fields so tests can find rows and lines again.
class HouseholdMealsTest : public HouseholdTest {
protected:
    // Each food's four codes go O, A, B, AB. The first test's expectations read 1 as Avoid, 2 as
    // Neutral and 4 as Benefit, so bread {1,2,1,2} is Avoid for O and B and Neutral for A and AB.
    void SetUp() override {
        HouseholdTest::SetUp();
        const qint32 grains = storeGroup(s("Grains"));
        bread = storeFood(s("Wheat bread"), {1, 2, 1, 2}, grains);
        rice = storeFood(s("Rice"), {4, 4, 4, 4}, grains);
        chicken = storeFood(s("Chicken"), {4, 1, 2, 1});
        salmon = storeFood(s("Salmon"), {4, 4, 4, 4});
        tomato = storeFood(s("Tomato"), {2, 1, 1, 4});
        butter = storeFood(s("Butter"), {2, 2, 2, 2});

        // These recipes are built with recipe(), so their lines copy the foods' current codes and
        // start out up to date. "Empty pot" gets no lines at all, and the tests expect it to have
        // no verdict and empty cells.
        recipe(s("Fish and rice"), {salmon, rice});
        recipe(s("Chicken sandwich"), {chicken, bread, butter});
        butteredRice = recipe(s("Buttered rice"), {rice, butter});
        recipe(s("Bread and butter"), {bread, butter});
        recipe(s("Empty pot"), {});
        // Tomato was Neutral for A and B when this salad was written; it has been rated again since.
        salad = storeRecipe(s("Tomato salad"), {s("Neutral"), s("Neutral"), s("Benefit"), s("Neutral")});
        // The tomato line copies {2,2,2,4} while the food now holds {2,1,1,4}. A and B differ, so
        // the recipe reads as out of date. The rice line matches its food.
        storeLine(salad, tomato, {2, 2, 2, 4});
        storeLine(salad, rice, {4, 4, 4, 4});

        // Members of types O, A and AB give the window three member columns. No member has type B,
        // which is why the food filter later asks about O, A and AB only.
        storeMember(s("Anna"), s("O"));
        storeMember(s("Ben"), s("A"));
        storeMember(s("Cleo"), s("AB"));
    }

    // A recipe whose lines copy the foods' ratings as they are, and whose words are stored accordingly.
    qint32 recipe(const QString& name, const QList<qint32>& foodIds) {
        // The recipe record is inserted first so its id exists to key the lines.
        const qint32 id = storeRecipe(name);
        // A separate read session fetches each food by id and copies its four codes, in O, A, B,
        // AB order, into the new line.
        platform::Session reader(messages, dir.path());
        for (qint32 food : foodIds) {
            store::TableManager& t = reader.store().table(TableId::Food);
            EXPECT_TRUE(t.fetch(store::keys::Food::KEYID, {food}).ok());
            const store::Record& r = t.buffer();
            storeLine(id, food,
                      {std::uint8_t(r.integer(store::fields::Food::BLOODO)),
                       std::uint8_t(r.integer(store::fields::Food::BLOODA)),
                       std::uint8_t(r.integer(store::fields::Food::BLOODB)),
                       std::uint8_t(r.integer(store::fields::Food::BLOODAB))});
        }
        return id;
    }

    // Returns a shown, active window whose verdicts are all in. Waiting on verdictsComplete
    // matters because the in-sight test shows that rows out of view can still be empty right after
    // construction.
    std::unique_ptr<HouseholdMeals> openMeals() {
        auto w = std::make_unique<HouseholdMeals>(services, newSession());
        w->show();
        w->activateWindow();
        EXPECT_TRUE(waitActive(w.get()));
        EXPECT_TRUE(waitFor([&] { return w->verdictsComplete(); }));
        return w;
    }

    // Linear search on the first column's text. Returns -1 when no row has that recipe name.
    static int rowOf(HouseholdMeals& w, const QString& recipe) {
        for (int r = 0; r < w.list().rowCount(); ++r) {
            if (w.list().model().index(r, 0).data().toString() == recipe)
                return r;
        }
        return -1;
    }
    // Every column's display text for one row, in header order: the recipe, one cell per member,
    // then stored ratings.
    static QStringList rowTexts(HouseholdMeals& w, int row) {
        QStringList out;
        for (int c = 0; c < w.list().model().columnCount(); ++c)
            out << w.list().model().index(row, c).data().toString();
        return out;
    }
    // The recipe names in the list's current order, after any filtering by the switch.
    static QStringList names(HouseholdMeals& w) {
        QStringList out;
        for (int r = 0; r < w.list().rowCount(); ++r)
            out << w.list().model().index(r, 0).data().toString();
        return out;
    }

    // Zero until SetUp assigns the stored ids.
    qint32 bread = 0, rice = 0, chicken = 0, salmon = 0, tomato = 0, butter = 0, salad = 0, butteredRice = 0;
};

} // namespace

// Each member cell shows the worst code among the recipe's lines for that member's type, judged on
// the foods' current codes. For "Chicken sandwich", O takes bread's 1 and A and AB take chicken's
// 1, so all three are Avoid. The tooltip names every ingredient whose code equals that worst one,
// and it is empty when the worst is Benefit.
TEST_F(HouseholdMealsTest, EachMembersRatingColouredWithTheIngredientsThatDecideIt) {
    auto w = openMeals();
    EXPECT_EQ(w->windowTitle(), s("Household Meals"));
    platform::ListModel& model = w->list().model();
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    // One header per member, as name and blood type in stored order, then the stale column.
    EXPECT_EQ(headers,
              (QStringList{s("Recipe"), s("Anna (O)"), s("Ben (A)"), s("Cleo (AB)"), s("Stored ratings")}));

    // The list is in name order, so the cases are written alphabetically and row r matches
    // cases[r].
    const struct {
        const char* recipe;
        QStringList cells; // Anna, Ben, Cleo, stored ratings
        QStringList tips;  // of the three member cells
    } cases[] = {
        {"Bread and butter",
         {s("Avoid"), s("Neutral"), s("Neutral"), QString()},
         {s("Wheat bread: Avoid for O"), s("Wheat bread: Neutral for A\nButter: Neutral for A"),
          s("Wheat bread: Neutral for AB\nButter: Neutral for AB")}},
        {"Buttered rice",
         {s("Neutral"), s("Neutral"), s("Neutral"), QString()},
         {s("Butter: Neutral for O"), s("Butter: Neutral for A"), s("Butter: Neutral for AB")}},
        {"Chicken sandwich",
         {s("Avoid"), s("Avoid"), s("Avoid"), QString()},
         {s("Wheat bread: Avoid for O"), s("Chicken: Avoid for A"), s("Chicken: Avoid for AB")}},
        {"Empty pot", {QString(), QString(), QString(), QString()}, {QString(), QString(), QString()}},
        {"Fish and rice",
         {s("Benefit"), s("Benefit"), s("Benefit"), QString()},
         {QString(), QString(), QString()}},
        {"Tomato salad",
         {s("Neutral"), s("Avoid"), s("Benefit"), s("ratings out of date")},
         {s("Tomato: Neutral for O"), s("Tomato: Avoid for A"), QString()}},
    };
    // Six rows: every recipe appears, including the one with no lines.
    ASSERT_EQ(w->list().rowCount(), int(std::size(cases)));
    for (int r = 0; r < int(std::size(cases)); ++r) {
        const auto& c = cases[r];
        EXPECT_EQ(rowTexts(*w, r), QStringList{s(c.recipe)} + c.cells) << c.recipe;
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(model.index(r, HouseholdMeals::memberColumn(m)).data(Qt::ToolTipRole).toString(),
                      c.tips.at(m))
                << c.recipe << " " << m;
    }

    // Coloured as the food list colours a ticked blood type's rating cell, with its icon.
    const int sandwich = rowOf(*w, s("Chicken sandwich"));
    const int fish = rowOf(*w, s("Fish and rice"));
    const int saladRow = rowOf(*w, s("Tomato salad"));
    const int pot = rowOf(*w, s("Empty pot"));
    auto background = [&](int row, int member) {
        return model.index(row, HouseholdMeals::memberColumn(member))
            .data(Qt::BackgroundRole)
            .value<QColor>();
    };
    // Avoid, Benefit and Neutral cells take their own colours. "Empty pot" has no verdict, so its
    // cells have no background and no icon.
    EXPECT_EQ(background(sandwich, 0), colourFromValue(kAvoidCellColour));
    EXPECT_EQ(background(fish, 1), colourFromValue(kBenefitCellColour));
    EXPECT_EQ(background(saladRow, 0), colourFromValue(kNeutralCellColour));
    EXPECT_FALSE(background(pot, 2).isValid());
    EXPECT_FALSE(model.index(sandwich, 1).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.index(pot, 1).data(Qt::DecorationRole).isNull());
    // The stale tooltip lists each type whose current code differs from the line's copy, including
    // B, which no member has. Tomato's A and B went from 2 to 1.
    EXPECT_EQ(model.index(saladRow, w->staleColumn()).data(Qt::ToolTipRole).toString(),
              s("Tomato: now Avoid for A (was Neutral); now Avoid for B (was Neutral)"));

    // The detail pane follows the highlight.
    w->list().setCurrentRow(rowOf(*w, s("Bread and butter")));
    // The pane gives the recipe name, then each member's verdict with the deciding ingredients
    // indented below, in the same words as the tooltips.
    EXPECT_EQ(w->detailPane()->toPlainText(), s("Bread and butter\n"
                                                "Anna (O): Avoid\n"
                                                "    Wheat bread: Avoid for O\n"
                                                "Ben (A): Neutral\n"
                                                "    Wheat bread: Neutral for A\n"
                                                "    Butter: Neutral for A\n"
                                                "Cleo (AB): Neutral\n"
                                                "    Wheat bread: Neutral for AB\n"
                                                "    Butter: Neutral for AB"));
    // Disabled because the highlighted recipe is up to date. The update test shows the button
    // enabled on the out-of-date salad.
    EXPECT_FALSE(w->updateButton()->isEnabled());
    // With the switch off, the count is a plain total.
    EXPECT_EQ(w->countLabel()->text(), s("6 recipes"));
}

// The switch hides recipes where any member's verdict is Avoid. "Empty pot" stays because it has
// no verdict to rule it out. "Bread and butter" and "Chicken sandwich" go because of Anna's Avoid,
// and "Tomato salad" goes because of Ben's.
TEST_F(HouseholdMealsTest, TheSwitchKeepsOnlyRecipesNoMemberMustAvoid) {
    auto w = openMeals();
    w->list().setCurrentRow(rowOf(*w, s("Fish and rice")));
    QTest::mouseClick(w->noAvoidSwitch(), Qt::LeftButton, {}, QPoint(4, w->noAvoidSwitch()->height() / 2));
    ASSERT_TRUE(w->noAvoidSwitch()->isChecked());
    EXPECT_EQ(names(*w), (QStringList{s("Buttered rice"), s("Empty pot"), s("Fish and rice")}));
    // With filtering on, the label gives the shown count over the total.
    EXPECT_EQ(w->countLabel()->text(), s("3 of 6 recipes"));
    // The highlighted recipe passes the filter, so it stays highlighted.
    EXPECT_EQ(w->list().model().index(w->list().currentRow(), 0).data().toString(), s("Fish and rice"));
    // The export subtitle names every member and says the filter is on.
    EXPECT_EQ(w->exportSubtitle(), s("Anna (O), Ben (A), Cleo (AB): recipes no member must avoid"));

    // Without Ben, whose blood type rules out the salad, it suits everyone left.
    {
        // The member is removed through a separate session, so the window only sees the change
        // after reload.
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Member);
        ASSERT_TRUE(t.fetch(store::keys::Member::KEYNAME, {s("Ben")}).ok());
        ASSERT_TRUE(writer.store().relation(TableId::Member).remove().ok());
    }
    w->reload();
    // With only O and AB left, the salad's worst codes are 2 and 4, so it now passes the switch.
    EXPECT_EQ(names(*w),
              (QStringList{s("Buttered rice"), s("Empty pot"), s("Fish and rice"), s("Tomato salad")}));
    // Turning the switch off again shows all six rows and drops the "of" from the count.
    w->noAvoidSwitch()->click();
    EXPECT_EQ(w->list().rowCount(), 6);
    EXPECT_EQ(w->countLabel()->text(), s("6 recipes"));
}

// The salad's tomato line holds the copy {2,2,2,4} while the food holds {2,1,1,4}. One click
// rewrites that line's codes and texts and the recipe's words together.
TEST_F(HouseholdMealsTest, UpdateFromFoodsBringsAnOutOfDateRecipeUpToDateInOneGo) {
    auto w = openMeals();
    const int row = rowOf(*w, s("Tomato salad"));
    w->list().setCurrentRow(row);
    // Before: the mark, the button, and the lines and words as they were written.
    EXPECT_EQ(rowTexts(*w, row).last(), s("ratings out of date"));
    EXPECT_TRUE(w->updateButton()->isEnabled());
    EXPECT_TRUE(w->detailPane()->toPlainText().endsWith(
        s("Ratings out of date: foods rated again since they were chosen\n"
          "    Tomato: now Avoid for A (was Neutral); now Avoid for B (was Neutral)")));
    EXPECT_EQ(wordsOf(salad), (QStringList{s("Neutral"), s("Neutral"), s("Benefit"), s("Neutral")}));
    const QVector<StoredLine> before = linesOf(salad);
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before.at(0).copied, (BloodCodes{2, 2, 2, 4}));
    // The texts list types by code in the copy: only AB is 4, O, A and B are 2, and none is 1, so
    // the Avoid text is empty.
    EXPECT_EQ(before.at(0).texts, (QStringList{s("AB"), s("O, A, B"), QString()}));

    QTest::mouseClick(w->updateButton(), Qt::LeftButton);

    // After: the tomato line carries the food's ratings now and the texts made from them; the recipe's
    // words are derived again; the rice line is untouched.
    const QVector<StoredLine> after = linesOf(salad);
    ASSERT_EQ(after.size(), 2);
    // The copy now matches the food, so A and B move into the Avoid text.
    EXPECT_EQ(after.at(0).copied, (BloodCodes{2, 1, 1, 4}));
    EXPECT_EQ(after.at(0).texts, (QStringList{s("AB"), s("O"), s("A, B")}));
    EXPECT_EQ(after.at(1).copied, before.at(1).copied);
    EXPECT_EQ(after.at(1).texts, before.at(1).texts);
    // The words, in A, B, AB, O order, follow the worst code over both lines. Tomato's 1 decides A
    // and B, both lines give 4 for AB, and tomato's 2 decides O.
    EXPECT_EQ(wordsOf(salad), (QStringList{s("Avoid"), s("Avoid"), s("Benefit"), s("Neutral")}));
    // No message means the update raised no error.
    EXPECT_TRUE(messages.entries().isEmpty());
    // The row is looked up again because the list is rebuilt. The highlight must follow the
    // recipe.
    const int now = rowOf(*w, s("Tomato salad"));
    EXPECT_EQ(w->list().currentRow(), now);
    EXPECT_EQ(rowTexts(*w, now),
              (QStringList{s("Tomato salad"), s("Neutral"), s("Avoid"), s("Benefit"), QString()}));
    EXPECT_FALSE(w->updateButton()->isEnabled());
    EXPECT_FALSE(w->detailPane()->toPlainText().contains(s("out of date")));
}

// The trigger goes straight into the recipe file before the window opens, so the window's own
// update hits it. The checks then show that the ingredient line and the words are back as they
// were, so the update lands whole or not at all.
TEST_F(HouseholdMealsTest, AnUpdateThatFailsPartWayChangesNothing) {
    {
        // Another program refuses any change to the recipe itself: the last step of the update fails
        // after the ingredient line was written.
        sqlite3* db = nullptr;
        // The data files are SQLite databases, so a trigger added here fires on any UPDATE made to
        // the Recepie table.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(s("RECEPIE.TPS"))).constData(), &db),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER nochange BEFORE UPDATE ON Recepie "
                               "BEGIN SELECT RAISE(ABORT, 'recipes are locked'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the window opens, so this connection holds nothing while the update runs.
        sqlite3_close(db);
    }
    auto w = openMeals();
    w->list().setCurrentRow(rowOf(*w, s("Tomato salad")));
    const QVector<StoredLine> before = linesOf(salad);
    w->updateButton()->click();
    // Exactly one message, titled with the button's action, carrying the database's error text.
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).title, s("Update from Foods"));
    EXPECT_EQ(messages.entries().at(0).text,
              s("The ratings of Tomato salad could not be brought up to date; nothing "
                "was changed.\nError: recipes are locked."));
    // The lines are compared field by field with their state before the click.
    const QVector<StoredLine> after = linesOf(salad);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.at(0).copied, before.at(0).copied);
    EXPECT_EQ(after.at(0).texts, before.at(0).texts);
    EXPECT_EQ(wordsOf(salad), (QStringList{s("Neutral"), s("Neutral"), s("Benefit"), s("Neutral")}));
    // Nothing changed, so the recipe is still flagged.
    EXPECT_EQ(rowTexts(*w, rowOf(*w, s("Tomato salad"))).last(), s("ratings out of date"));
}

// The foods button opens the food browser filtered to codes 4 or 2 for each member's blood type,
// joined by AND.
TEST_F(HouseholdMealsTest, FoodsForTheTableListsWhatSuitsEveryBloodTypeOfTheHousehold) {
    auto w = openMeals();
    EXPECT_TRUE(w->foodsButton()->isEnabled());
    foods::BrowseFood* food = w->openFoodsForTable();
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(food->filterDescription(), s("Benefit + Neutral, O AND A AND AB"));
    EXPECT_EQ(food->filterExpression(),
              s("(FOO:BloodA = 4 OR FOO:BloodA = 2) AND (FOO:BloodAB = 4 OR FOO:BloodAB = 2) AND "
                "(FOO:BloodO = 4 OR FOO:BloodO = 2)"));
    QStringList listed;
    for (int r = 0; r < food->list().rowCount(); ++r)
        listed << food->list().model().index(r, 0).data().toString();
    // Bread (O is 1), Chicken (A and AB are 1) and Tomato (A is 1) are left out. Butter, Rice and
    // Salmon hold only 2s and 4s for O, A and AB.
    EXPECT_EQ(listed, (QStringList{s("Butter"), s("Rice"), s("Salmon")}));
    // Closed before the members are removed.
    food->close();

    // A household without a blood type has no foods for the table.
    {
        platform::Session writer(messages, dir.path());
        // Every member is loaded through a view by id. Each row is put into the table buffer, then
        // removed, since remove takes no record of its own.
        store::View view(writer.store(), TableId::Member, store::keys::Member::KEYID);
        QVector<store::ViewRow> rows;
        ASSERT_TRUE(view.load(rows).ok());
        for (const store::ViewRow& row : rows) {
            writer.store().table(TableId::Member).setBuffer(row.primary);
            ASSERT_TRUE(writer.store().relation(TableId::Member).remove().ok());
        }
    }
    w->reload();
    // With no members there are no blood types to filter on: the button is disabled and opening
    // returns null.
    EXPECT_FALSE(w->foodsButton()->isEnabled());
    EXPECT_EQ(w->openFoodsForTable(), nullptr);
    // The pane keeps the highlighted recipe's name but gives a hint in place of verdicts.
    EXPECT_EQ(w->detailPane()->toPlainText(),
              s("Bread and butter\nThe household has no members yet: add them with Maintain Household."));
}

// Inside an MDI area, the food browser opens as a second subwindow and becomes the active one.
TEST_F(HouseholdMealsTest, FoodsForTheTableOpensBesideTheWindowInTheFrame) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // Heap-allocated with WA_DeleteOnClose on both widget and subwindow, so closeAllSubWindows at
    // the end frees them.
    auto* w = new HouseholdMeals(services, newSession());
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    w->foodsButton()->click();
    ASSERT_EQ(area.subWindowList().size(), 2);
    auto* food = qobject_cast<foods::BrowseFood*>(area.activeSubWindow()->widget());
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(food->filterDescription(), s("Benefit + Neutral, O AND A AND AB"));
    area.closeAllSubWindows();
}

// Changes written while another window is active must show once the window is active again. A new
// member adds a fourth column, and butter's new codes make "Buttered rice" all Benefit and out of
// date.
TEST_F(HouseholdMealsTest, ChangesMadeElsewhereShowWhenTheUserComesBack) {
    auto w = openMeals();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitActive(&other));
    // Both writes come from fixture sessions, not the window's own.
    storeMember(s("Dora"), s("B"));
    rateFood(butter, {4, 4, 4, 4});
    w->activateWindow();
    ASSERT_TRUE(waitActive(w.get()));
    w->listView()->setFocus();
    // Polling the member count lets the reload arrive through later events rather than at once.
    ASSERT_TRUE(waitFor([&] { return w->members().size() == 4; }));
    const int row = rowOf(*w, s("Buttered rice"));
    // Dora (B) adds a column before the stale one. Rice's 4s and butter's new 4s give Benefit
    // throughout, while butter's line still copies 2s.
    EXPECT_EQ(rowTexts(*w, row), (QStringList{s("Buttered rice"), s("Benefit"), s("Benefit"), s("Benefit"),
                                              s("Benefit"), s("ratings out of date")}));
}

// refresh reads the store into RecipeRatings, and verdicts copies the results into a VerdictTable.
// The test checks which writes each refresh picks up.
TEST_F(HouseholdMealsTest, RatingsAreReadAgainFromTheFilesThatChanged) {
    platform::Session own(messages, dir.path());
    RecipeRatings ratings;
    VerdictTable verdicts;
    // A missing recipe is reported as a failure, and a default verdict is returned so the
    // comparisons that follow still run.
    auto verdictOf = [&](qint32 recipe) {
        EXPECT_NE(verdicts.find(recipe), nullptr);
        return verdicts.find(recipe) ? *verdicts.find(recipe) : RecipeVerdict{};
    };
    ASSERT_TRUE(ratings.refresh(own.store()).ok());
    ratings.verdicts(verdicts);
    // Tomato now, {2,1,1,4}, against rice's 4s gives 2, 1, 1, 4. It is stale because the tomato
    // line's copy differs.
    EXPECT_EQ(verdictOf(salad), (RecipeVerdict{{2, 1, 1, 4}, true})); // O, A, B, AB
    // Rice's 4s and butter's 2s give 2 for every type, with copies that match the foods.
    EXPECT_EQ(verdictOf(butteredRice), (RecipeVerdict{{2, 2, 2, 2}, false}));

    // Another user rates butter again: the next refresh finds it.
    rateFood(butter, {4, 4, 4, 4});
    // rateFood writes through its own session, so this store counts it as a change made elsewhere.
    ASSERT_TRUE(ratings.refresh(own.store()).ok());
    ratings.verdicts(verdicts);
    // Butter is now 4, so every type is Benefit, and the line's copied 2s mark the recipe stale.
    EXPECT_EQ(verdictOf(butteredRice), (RecipeVerdict{{4, 4, 4, 4}, true}));

    // This session's own writes change no change count: they are read when the caller says so.
    ASSERT_TRUE(updateFromFoods(own.store(), salad).ok());
    ASSERT_TRUE(ratings.refresh(own.store()).ok());
    ratings.verdicts(verdicts);
    EXPECT_TRUE(verdictOf(salad).stale);
    // Passing true makes refresh read again despite no outside change. The salad's line now
    // matches its food, so stale is false.
    ASSERT_TRUE(ratings.refresh(own.store(), true).ok());
    ratings.verdicts(verdicts);
    EXPECT_EQ(verdictOf(salad), (RecipeVerdict{{2, 1, 1, 4}, false}));
    // A recipe stored after the last refresh has no entry.
    EXPECT_EQ(verdicts.find(storeRecipe(s("New and empty"))), nullptr);

    // A line added to a recipe later lies in the file after other recipes' lines; it still counts with
    // its own recipe's, and with no other.
    storeLine(butteredRice, chicken, {4, 1, 2, 1});
    // Chicken's current {4,1,2,1} against rice and butter at 4 gives {4,1,2,1}. It stays stale
    // because butter's line still copies 2s. The salad is untouched.
    ASSERT_TRUE(ratings.refresh(own.store()).ok());
    ratings.verdicts(verdicts);
    EXPECT_EQ(verdictOf(butteredRice), (RecipeVerdict{{4, 1, 2, 1}, true}));
    EXPECT_EQ(verdictOf(salad), (RecipeVerdict{{2, 1, 1, 4}, false}));
}

// A refresh that cannot read the foods' file leaves the table empty rather than mixing new lines
// with old food codes. The next successful refresh reads it all again.
TEST_F(HouseholdMealsTest, AFileThatCannotBeReadAgainLeavesNoVerdictsAtAll) {
    store::DataStore st(messages, dir.path());
    // A short busy timeout makes the refresh give up on the locked file rather than wait.
    st.setBusyTimeout(100);
    RecipeRatings ratings;
    VerdictTable verdicts;
    ASSERT_TRUE(ratings.refresh(st).ok());
    ratings.verdicts(verdicts);
    ASSERT_NE(verdicts.find(butteredRice), nullptr);

    // A food is rated again, and another program holds the foods' file when they are read again: the
    // lines alone would give verdicts that look right and are not.
    rateFood(butter, {4, 4, 4, 4});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(s("FOOD.TPS"))).constData(), &db), SQLITE_OK);
    // BEGIN EXCLUSIVE holds the foods' database until COMMIT, so the store's read of it fails.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(ratings.refresh(st).ok());
    ratings.verdicts(verdicts);
    // After the failed refresh, verdicts fills nothing.
    EXPECT_EQ(verdicts.size(), 0);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ASSERT_TRUE(ratings.refresh(st).ok());
    ratings.verdicts(verdicts);
    ASSERT_NE(verdicts.find(butteredRice), nullptr);
    // Butter's new 4s are read, and the recipe is stale against its copied 2s.
    EXPECT_EQ(*verdicts.find(butteredRice), (RecipeVerdict{{4, 4, 4, 4}, true}));
}

// VerdictReader works out verdicts away from the window and is compared here with a full refresh
// of the same files. When it cannot read the lines it says so, and the caller falls back to
// ratings.verdicts.
TEST_F(HouseholdMealsTest, LinesReadOnTheSideGiveTheSameVerdictsAndGiveUpOnALockedFile) {
    platform::Session own(messages, dir.path());
    // This session keeps the ingredient table open while the side reads the same file.
    ASSERT_TRUE(own.store().table(TableId::RecepieIng).open().ok());
    RecipeRatings expected;
    VerdictTable want;
    ASSERT_TRUE(expected.refresh(own.store()).ok());
    expected.verdicts(want);

    RecipeRatings ratings;
    VerdictTable got;
    // start takes the ratings and whether lines were written, and finish fills got and reports
    // which files were read. If the lines were not read, got is filled from ratings instead.
    auto verdictsOnTheSide = [&](bool written) {
        VerdictReader reader(dir.path());
        reader.start(ratings, written);
        const VerdictReader::Outcome read = reader.finish(&got);
        EXPECT_TRUE(read.foodsRead);
        if (!read.linesRead)
            ratings.verdicts(got);
        return read.linesRead;
    };
    ASSERT_TRUE(verdictsOnTheSide(false));
    for (qint32 recipe : {salad, butteredRice}) {
        ASSERT_NE(got.find(recipe), nullptr);
        EXPECT_EQ(*got.find(recipe), *want.find(recipe));
    }
    // Same number of recipes as the full refresh.
    EXPECT_EQ(got.size(), want.size());

    // Another program writes the lines and holds the file: the side read gives up, keeping no lines
    // of what it had, and the window's own read, which waits and tells the user, is left to do it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(s("RECEPIEI.TPS"))).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // With the lines' file held, the side reports linesRead false, and the fallback yields no
    // salad entry.
    EXPECT_FALSE(verdictsOnTheSide(true));
    EXPECT_EQ(got.find(salad), nullptr);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Once the lock is released, the side reads the lines and agrees with the full refresh on the
    // salad.
    ASSERT_TRUE(verdictsOnTheSide(true));
    ASSERT_NE(got.find(salad), nullptr);
    EXPECT_EQ(*got.find(salad), *want.find(salad));
    // Even the side read that gave up put up no message.
    EXPECT_TRUE(messages.entries().isEmpty());

    // The foods wait for the window's word that their file is open: told no, or never told, the side
    // leaves them to the window, whose own read tells the user why; told yes, it reads them. Either
    // way it says when it is done.
    for (const std::optional<bool> told :
         {std::optional<bool>(false), std::optional<bool>(), std::optional<bool>(true)}) {
        // Each round uses a fresh RecipeRatings and reader. The fourth start argument is true only
        // here, where reading the foods depends on foodsOpened.
        RecipeRatings fresh;
        // Atomic so the poll below may read the flag while the reader sets it.
        std::atomic<bool> done = false;
        VerdictReader reader(dir.path());
        reader.start(
            fresh, false, [&] { done = true; }, true);
        // An empty optional skips the call: the "never told" case.
        if (told)
            reader.foodsOpened(*told);
        VerdictTable verdicts;
        const VerdictReader::Outcome read = reader.finish(&verdicts);
        EXPECT_TRUE(read.linesRead);
        // Lines are read in every round, foods only when told true, and the table is full only
        // with both.
        EXPECT_EQ(read.foodsRead, told.value_or(false));
        EXPECT_EQ(verdicts.size(), told.value_or(false) ? want.size() : 0);
        // The done callback may come after finish returns, so it is waited for.
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
    }
}

// Verdicts read for chosen ids must equal those read for all recipes, odd lines included.
TEST_F(HouseholdMealsTest, TheVerdictsOfAFewRecipesAgreeWithEveryVerdict) {
    // Lines whose food is gone, that have none, that keep a code no form writes, and one that belongs
    // to no recipe.
    const qint32 odd = storeRecipe(s("Odd pot"));
    storeLine(odd, 0, {4, 4, 2, 3});
    storeLine(odd, 9999, {1, 4, 3, 4});
    storeLine(odd, tomato, {7, 3, 4, 4});
    storeLine(0, bread, {1, 1, 1, 1});
    const qint32 unused = storeRecipe(s("Nothing in it"));

    platform::Session own(messages, dir.path());
    VerdictTable every, some;
    ASSERT_TRUE(readVerdicts(own.store(), every).ok());
    const std::vector<qint32> asked{odd, salad, butteredRice, unused};
    // "Nothing in it" has no lines and is asked for anyway.
    ASSERT_TRUE(readSomeVerdicts(own.store(), asked, some).ok());
    // O: the gone food's copy; A and B: tomato now; AB: Benefit, N/A and the unknown code not counted.
    ASSERT_NE(some.find(odd), nullptr);
    // Stale because the tomato line's copied codes differ from tomato's current ones.
    EXPECT_EQ(*some.find(odd), (RecipeVerdict{{1, 1, 1, 4}, true}));
    for (const qint32 id : asked) {
        // Present in both tables or in neither, for every asked id.
        ASSERT_EQ(some.find(id) != nullptr, every.find(id) != nullptr) << id;
        if (some.find(id)) {
            EXPECT_EQ(*some.find(id), *every.find(id)) << id;
        }
    }
    // The line stored with recipe id 0 makes no entry for id 0.
    EXPECT_EQ(some.find(0), nullptr);
    EXPECT_EQ(some.find(storeRecipe(s("Not asked"))), nullptr);
    // Three entries: odd, salad and buttered rice. The recipe with no lines has none.
    EXPECT_EQ(some.size(), 3);
}

TEST_F(HouseholdMealsTest, TheRecipesInSightShowTheirVerdictsBeforeTheRest) {
    // More recipes than the list has room for: "Tomato salad" comes last, out of sight.
    for (int i = 1; i <= 40; ++i)
        recipe(s("Filler %1").arg(i, 2, 10, QLatin1Char('0')), {bread});
    // Forty fillers with two-digit numbers sort between "Empty pot" and "Fish and rice", leaving
    // the salad last of 46 rows. Each holds only bread, so O is Avoid and A and AB are Neutral.
    HouseholdMeals w(services, newSession());
    // No event has been handled yet: the side's verdicts are not taken in.
    ASSERT_FALSE(w.verdictsComplete());
    ASSERT_EQ(w.list().rowCount(), 46);
    // Rows near the top already show verdicts before any event is handled.
    EXPECT_EQ(rowTexts(w, rowOf(w, s("Bread and butter"))),
              (QStringList{s("Bread and butter"), s("Avoid"), s("Neutral"), s("Neutral"), QString()}));
    EXPECT_EQ(rowTexts(w, rowOf(w, s("Filler 01"))),
              (QStringList{s("Filler 01"), s("Avoid"), s("Neutral"), s("Neutral"), QString()}));
    const int last = rowOf(w, s("Tomato salad"));
    // The out-of-sight last row shows empty cells until the rest arrive.
    EXPECT_EQ(rowTexts(w, last),
              (QStringList{s("Tomato salad"), QString(), QString(), QString(), QString()}));
    ASSERT_TRUE(waitFor([&] { return w.verdictsComplete(); }));
    EXPECT_EQ(rowTexts(w, last), (QStringList{s("Tomato salad"), s("Neutral"), s("Avoid"), s("Benefit"),
                                              s("ratings out of date")}));

    // Whatever needs every verdict waits for them: the switch, and the export.
    HouseholdMeals second(services, newSession());
    // Each new window again starts incomplete.
    ASSERT_FALSE(second.verdictsComplete());
    // The click completes the verdicts first, so the filter sees the salad's Avoid for A and drops
    // it.
    second.noAvoidSwitch()->click();
    EXPECT_TRUE(second.verdictsComplete());
    EXPECT_EQ(names(second), (QStringList{s("Buttered rice"), s("Empty pot"), s("Fish and rice")}));
    HouseholdMeals third(services, newSession());
    ASSERT_FALSE(third.verdictsComplete());
    // exportRows completes them too: all 46 rows, with the salad's full values.
    const QVector<QStringList> rows = third.exportRows();
    ASSERT_EQ(rows.size(), 46);
    EXPECT_EQ(rows.last(), (QStringList{s("Tomato salad"), s("Neutral"), s("Avoid"), s("Benefit"),
                                        s("ratings out of date")}));

    // On screen, a window has nothing to draw before a reload is done: it waits for every verdict.
    w.show();
    // Tomato is now 4 everywhere. After reload the shown window already has every verdict, with
    // the salad all Benefit and still stale against its copy {2,2,2,4}.
    rateFood(tomato, {4, 4, 4, 4});
    w.reload();
    EXPECT_TRUE(w.verdictsComplete());
    EXPECT_EQ(rowTexts(w, last), (QStringList{s("Tomato salad"), s("Benefit"), s("Benefit"), s("Benefit"),
                                              s("ratings out of date")}));
    EXPECT_TRUE(messages.entries().isEmpty());
}

// With the switch on, the CSV holds a title, the subtitle, the headers and only the rows the list
// shows.
TEST_F(HouseholdMealsTest, ExportWritesTheRowsAsTheListHoldsThem) {
    QTemporaryDir out;
    auto w = openMeals();
    w->noAvoidSwitch()->click();
    bool finished = false;
    platform::ExportResult result;
    // Captures the result of exportFinished so the test can wait for it.
    QObject::connect(w.get(), &HouseholdMeals::exportFinished, w.get(), [&](const platform::ExportResult& r) {
        finished = true;
        result = r;
    });
    w->exportButton()->click();
    // The menu appears after the click, so it is awaited.
    ASSERT_TRUE(waitFor([&] { return w->exportMenu() && w->exportMenu()->isVisible(); }));
    QStringList entries;
    for (QAction* a : w->exportMenu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{s("Standard"), s("RTF Document"), s("Excel Document"), s("CSV file")}));
    // Index 3 is "CSV file", going by the entries above.
    w->exportMenu()->actions().at(3)->trigger();
    w->exportMenu()->close();
    platform::ExportJob* job = w->exportJob();
    ASSERT_NE(job, nullptr);
    job->setCompleteLinger(0);
    platform::ExportSetupDialog* setup = job->setupDialog();
    ASSERT_TRUE(setup && waitFor([&] { return setup->isVisible(); }));
    // The setup dialog's file field and OK button are found by object name. The typed path
    // replaces the selected text.
    auto* file = setup->findChild<QLineEdit*>(s("ReportFile"));
    const QString path = out.filePath(s("meals.csv"));
    file->selectAll();
    QTest::keyClicks(file, path);
    QTest::mouseClick(setup->findChild<QPushButton*>(s("OK")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return finished; }));
    ASSERT_TRUE(result.ok()) << result.text.toStdString();

    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    bool parsed = false;
    QVector<QStringList> records = platform::testing::parseCsv(csv.readAll(), &parsed);
    ASSERT_TRUE(parsed);
    // Trailing empty cells are trimmed, so rows compare by their filled cells only.
    for (QStringList& r : records)
        while (!r.isEmpty() && r.back().isEmpty())
            r.removeLast();
    // Only the three rows that pass the switch. "Empty pot" keeps just its name, and the others
    // lose their empty stale cell.
    EXPECT_EQ(records, (QVector<QStringList>{
                           {s("Nutrimap household meals")},
                           {s("Anna (O), Ben (A), Cleo (AB): recipes no member must avoid")},
                           {s("Recipe"), s("Anna (O)"), s("Ben (A)"), s("Cleo (AB)"), s("Stored ratings")},
                           {s("Buttered rice"), s("Neutral"), s("Neutral"), s("Neutral")},
                           {s("Empty pot")},
                           {s("Fish and rice"), s("Benefit"), s("Benefit"), s("Benefit")},
                       }));
}
