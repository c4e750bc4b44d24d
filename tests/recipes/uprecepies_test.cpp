// The recipe form with its ingredient list: ratings derived from the ingredient lines as they are added,
// changed and deleted, stored only with OK, while the lines themselves are stored at once.

#include "recipetesting.h"

#include <QAbstractItemModelTester>

using namespace nm;
using namespace nm::recipes;
using namespace nm::recipes::testing;
using platform::Request;
using Kind = platform::ScriptedMessages::Kind;

namespace {

// Fixture for the recipe form. Opening the list and the forms, typing, and the readers of stored
// data come from RecipeWindowTest; this class only adds a shortcut for entering one ingredient
// line.
class UpRecepiesTest : public RecipeWindowTest {
protected:
    // Adds one ingredient through the ingredient form already open: food picked by typing, quantity, OK.
    static void addIngredient(UpdIngedients* g, const QString& typed, const QString& quantity) {
        // The food is chosen by typing the start of its name into the lookup. Below, "ap" picks
        // Apple, "c" Carrot and "w" Walnut, so each prefix must lead to the one stored food meant.
        typeFood(g, typed);
        typeInto(g->quantityEdit(), quantity);
        // OK stores the line at once. In insert mode it leaves the form open and empty, so calls
        // can follow one another on the same form.
        click(g->okButton());
    }
};

TEST_F(UpRecepiesTest, ARecipeBuiltFromThreeIngredientsShowsItsRatingsAndStoresThemOnOk) {
    // Codes O, A, B, AB.
    storeFood(s("Apple"), 4, 2, 1, 0);
    // Carrot has 4 for O, A and B, which alone would rate those three types Benefit. Its 0 for AB
    // gives that type no rating from this line.
    storeFood(s("Carrot"), 4, 4, 4, 0);
    // The last argument puts Walnut in the group "Nuts". The group shows while a food is picked
    // and empties again once the form clears for the next line.
    storeFood(s("Walnut"), 2, 4, 4, 0, s("Nuts"));
    auto w = openList();
    click(w->insertButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), s("Update Recipe"));
    EXPECT_EQ(f->actionMessage()->text(), s("Record will be Added"));
    // A new recipe starts with four empty rating words, shown in the order A, B, AB, O, and with
    // no ingredient lines.
    EXPECT_EQ(ratingsShown(f), (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_EQ(f->ingredients().rowCount(), 0);
    typeInto(f->nameEdit(), s("Fruit salad"));

    click(f->insertButton());
    UpdIngedients* g = ingredientForm(f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), s("Update Ingredients...  (Select a food or add a new one)"));
    EXPECT_EQ(g->actionMessage()->text(), s("Record will be Added"));
    EXPECT_EQ(g->lookup()->currentText(), QString());

    // The form spells out Apple's codes 4, 2, 1, 0 for O, A, B, AB. 4 puts O under Benefit, 2 puts
    // A under Neutral, 1 puts B under Avoid, and 0 leaves AB out of all three texts.
    typeFood(g, s("ap"));
    EXPECT_EQ(g->benefitText()->text(), s("O"));
    EXPECT_EQ(g->neutralText()->text(), s("A"));
    EXPECT_EQ(g->avoidText()->text(), s("B"));
    typeInto(g->quantityEdit(), s("2"));
    click(g->okButton());
    // Batch insert: the form stays open for the next ingredient, empty again.
    ASSERT_FALSE(g->hasEnded());
    EXPECT_EQ(g->lookup()->currentText(), QString());
    EXPECT_EQ(g->quantityEdit()->text(), QString());
    EXPECT_EQ(g->windowTitle(), s("Update Ingredients...  (Select a food or add a new one)"));
    // Each further line goes into the same open form; the quantity is free text and is kept as
    // typed.
    addIngredient(g, s("c"), s("1 lb"));
    addIngredient(g, s("w"), s("a handful"));
    EXPECT_EQ(g->groupName()->text(), QString()); // the next, empty ingredient has no food
    click(g->cancelButton());
    // Cancelling the empty batch form asks no question, because no line is pending.
    EXPECT_TRUE(messages.entries().isEmpty());
    ASSERT_FALSE(f->ingredients().formOpen());

    // A: Neutral (Apple), B: Avoid (Apple), AB: all N/A, O: Neutral (Walnut).
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Neutral"), s("Avoid"), QString(), s("Neutral")}));
    // Rows keep the order in which they were added, and column 1 holds each quantity exactly as
    // typed.
    EXPECT_EQ(column(f->ingredients(), 0), (QStringList{s("Apple"), s("Carrot"), s("Walnut")}));
    EXPECT_EQ(column(f->ingredients(), 1), (QStringList{s("2"), s("1 lb"), s("a handful")}));
    // Columns 2 to 4 name the types whose code is Benefit, Neutral or Avoid. Carrot's 4, 4, 4, 0
    // gives "O, A, B" under Benefit and nothing elsewhere; Walnut's 2, 4, 4, 0 gives "A, B" and
    // "O".
    EXPECT_EQ(column(f->ingredients(), 2), (QStringList{s("O"), s("O, A, B"), s("A, B")}));
    EXPECT_EQ(column(f->ingredients(), 3), (QStringList{s("A"), QString(), s("O")}));
    EXPECT_EQ(column(f->ingredients(), 4), (QStringList{s("B"), QString(), QString()}));
    // Benefit green, Avoid red, from the columns; the other columns have no colour of their own.
    const QModelIndex benefit = f->ingredients().model().index(0, 2);
    const QModelIndex avoid = f->ingredients().model().index(0, 4);
    EXPECT_EQ(benefit.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0x80, 0));
    EXPECT_EQ(avoid.data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0, 0));
    // Only the Benefit and Avoid columns carry a colour role; the Neutral column returns no value
    // for it.
    EXPECT_FALSE(f->ingredients().model().index(0, 3).data(Qt::ForegroundRole).isValid());

    // Ingredients are stored already; the recipe's words only now, with OK.
    EXPECT_EQ(storedIngredients().size(), 3);
    // OK stores the name and the four words as shown on the form.
    click(f->okButton());
    const QVector<StoredRecipe> recipes = storedRecipes();
    ASSERT_EQ(recipes.size(), 1);
    EXPECT_EQ(recipes.first().name, s("Fruit salad"));
    EXPECT_EQ(recipes.first().rates, (QStringList{s("Neutral"), s("Avoid"), QString(), s("Neutral")}));
    // The lines stored before OK already carry the id the recipe is saved under.
    for (const StoredIngredient& i : storedIngredients())
        EXPECT_EQ(i.recipe, recipes.first().id);
    EXPECT_EQ(column(w->list(), 0), (QStringList{s("Fruit salad")}));
    // The list row carries the stored words, and its column 3 holds the one Avoid of the four.
    EXPECT_EQ(w->list().model().index(0, 3).data().toString(), s("Avoid"));
}

TEST_F(UpRecepiesTest, CancelOnAChangedRecipeKeepsTheStoredWordsWhileTheIngredientsStay) {
    const qint32 carrot = storeFood(s("Carrot"), 4, 4, 4, 4);
    storeFood(s("Pepper"), 1, 1, 4, 2);
    // The stored words already agree with the single carrot line, whose 4 for every type means
    // Benefit, so opening has nothing to recompute.
    const qint32 recipe = storeRecipe(s("Stew"), {s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")});
    storeIngredient(recipe, carrot, 4, 4, 4, 4);
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));

    click(f->insertButton());
    UpdIngedients* g = ingredientForm(f);
    ASSERT_NE(g, nullptr);
    addIngredient(g, s("pe"), s("1"));
    click(g->cancelButton());
    // Each type takes the worse code of its lines. Pepper's 1, 1, 4, 2 against Carrot's 4s gives A
    // 1 Avoid, B 4 Benefit, AB 2 Neutral and O 1 Avoid.
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Avoid"), s("Benefit"), s("Neutral"), s("Avoid")}));

    typeInto(f->nameEdit(), s("Hot stew"));
    // Answering No to Save Record ends the form without storing the new name or the recomputed
    // words.
    messages.script({Answer::No});
    click(f->cancelButton());
    EXPECT_EQ(messages.titles(), (QStringList{s("Save Record")}));
    EXPECT_TRUE(f->hasEnded());
    const QVector<StoredRecipe> recipes = storedRecipes();
    ASSERT_EQ(recipes.size(), 1);
    EXPECT_EQ(recipes.first().name, s("Stew"));
    EXPECT_EQ(recipes.first().rates, (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));
    // The pepper line, stored when its form took OK, survives the cancel. It keeps the recipe's id
    // and a copy of the food's four codes.
    const QVector<StoredIngredient> lines = storedIngredients();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1).recipe, recipe);
    EXPECT_EQ(lines.at(1).copies, (QList<int>{1, 1, 4, 2}));
    // The recipe list still has one row, with the words it had before.
    EXPECT_EQ(column(w->list(), 1).size(), 1);
    EXPECT_EQ(w->list().model().index(0, 2).data().toString(), s("Benefit"));
}

TEST_F(UpRecepiesTest, DeletingTheOnlyAvoidIngredientRaisesTheRatingOnReturn) {
    const qint32 carrot = storeFood(s("Carrot"), 4, 4, 4, 4);
    const qint32 pepper = storeFood(s("Pepper"), 1, 2, 4, 0);
    const qint32 recipe = storeRecipe(s("Stew"));
    storeIngredient(recipe, carrot, 4, 4, 4, 4);
    storeIngredient(recipe, pepper, 1, 2, 4, 0);
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    // Pepper's 1 for O gives Avoid and its 2 for A gives Neutral. Its 0 for AB is skipped, so AB
    // takes the carrot's Benefit.
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Neutral"), s("Benefit"), s("Benefit"), s("Avoid")}));

    // Row 1 is the pepper line. The delete acts on the current row and asks for confirmation
    // first.
    f->ingredients().setCurrentRow(1);
    messages.script({Answer::Yes});
    click(f->deleteButton());
    EXPECT_EQ(messages.titles(), (QStringList{s("Confirm Delete")}));
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));
    // The line leaves the store as soon as the delete is confirmed, before the recipe's OK.
    EXPECT_EQ(storedIngredients().size(), 1);

    // OK stores the words as recomputed after the delete.
    click(f->okButton());
    ASSERT_TRUE(f->hasEnded());
    EXPECT_EQ(storedRecipes().first().rates,
              (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));
}

TEST_F(UpRecepiesTest, ChangingAnIngredientToABetterFoodRaisesTheRating) {
    const qint32 pepper = storeFood(s("Pepper"), 1, 1, 1, 1);
    storeFood(s("Carrot"), 4, 2, 4, 0);
    const qint32 recipe = storeRecipe(s("Stew"));
    storeIngredient(recipe, pepper, 1, 1, 1, 1);
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    // A single line of 1s rates every type Avoid.
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Avoid"), s("Avoid"), s("Avoid"), s("Avoid")}));

    // Change on the recipe opens the ingredient form on the current line, which here is the only
    // one.
    click(f->changeButton());
    UpdIngedients* g = ingredientForm(f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->actionMessage()->text(), s("Record will be Changed"));
    EXPECT_EQ(g->lookup()->currentText(), s("Pepper"));
    // The text is selected first so that the typed prefix replaces "Pepper" instead of adding to
    // it.
    g->lookup()->lineEdit()->selectAll();
    typeFood(g, s("car"));
    EXPECT_EQ(g->benefitText()->text(), s("O, B"));
    EXPECT_EQ(g->neutralText()->text(), s("A"));
    EXPECT_EQ(g->avoidText()->text(), QString()); // AB is N/A for carrots: named in no text
    // In change mode OK closes the form, unlike the batch insert that stays open.
    click(g->okButton());
    ASSERT_TRUE(g->hasEnded());
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Neutral"), s("Benefit"), QString(), s("Benefit")}));
    EXPECT_EQ(column(f->ingredients(), 0), (QStringList{s("Carrot")}));
    // The stored line takes the new food's codes in place of the old ones.
    EXPECT_EQ(storedIngredients().first().copies, (QList<int>{4, 2, 4, 0}));
}

TEST_F(UpRecepiesTest, OpeningRecomputesStaleWordsAndCountsTheRecipeAsChanged) {
    const qint32 carrot = storeFood(s("Carrot"), 4, 4, 4, 4);
    // These words are out of step with the one carrot line, which rates all four types Benefit.
    const qint32 recipe = storeRecipe(s("Stew"), {s("Avoid"), s("Avoid"), s("Neutral"), QString()});
    storeIngredient(recipe, carrot, 4, 4, 4, 4);
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));
    // The recomputed words count as a change, so Cancel asks Save Record, and Yes stores them.
    messages.script({Answer::Yes});
    click(f->cancelButton());
    EXPECT_EQ(messages.titles(), (QStringList{s("Save Record")}));
    EXPECT_EQ(storedRecipes().first().rates,
              (QStringList{s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")}));
}

TEST_F(UpRecepiesTest, AnIngredientWhoseFoodWasDeletedIsStillListedWithoutAName) {
    const qint32 apple = storeFood(s("Apple"), 4, 4, 4, 4);
    const qint32 gone = storeFood(s("Quince"), 1, 1, 1, 1);
    const qint32 recipe = storeRecipe(s("Jam"));
    storeIngredient(recipe, apple, 4, 4, 4, 4, s("3"));
    storeIngredient(recipe, gone, 1, 1, 1, 1, s("1"));
    // The food is deleted after its line is stored, so the line names a food that no longer
    // exists.
    deleteFood(gone);
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    // For as long as it lives, the model tester checks the model's consistency. In Fatal mode it
    // aborts on the first fault, here with a row whose food name is empty.
    QAbstractItemModelTester tester(&f->ingredients().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(f->ingredients(), 0), (QStringList{s("Apple"), QString()}));
    EXPECT_EQ(column(f->ingredients(), 1), (QStringList{s("3"), s("1")}));
    // Its copied codes still count.
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Avoid"), s("Avoid"), s("Avoid"), s("Avoid")}));
}

TEST_F(UpRecepiesTest, ANewRecipeGivenUpTakesItsIngredientLinesWithIt) {
    storeFood(s("Apple"), 4, 4, 4, 4);
    const qint32 kept = storeRecipe(s("Pie"));
    // This line belongs to a recipe that stays stored. It shows that giving up the new recipe
    // removes only the new recipe's own lines.
    storeIngredient(kept, 1, 4, 4, 4, 4);
    auto w = openList();
    click(w->insertButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    click(f->insertButton());
    UpdIngedients* g = ingredientForm(f);
    ASSERT_NE(g, nullptr);
    addIngredient(g, s("a"), s("1"));
    click(g->cancelButton());
    // The new recipe's line is in the store before the recipe itself is saved.
    EXPECT_EQ(storedIngredients().size(), 2);

    // Answering No to Save Record drops the new recipe and every line stored for it.
    messages.script({Answer::No});
    click(f->cancelButton());
    EXPECT_EQ(messages.titles(), (QStringList{s("Save Record")}));
    ASSERT_TRUE(f->hasEnded());
    const QVector<StoredRecipe> recipes = storedRecipes();
    ASSERT_EQ(recipes.size(), 1);
    EXPECT_EQ(recipes.first().id, kept);
    const QVector<StoredIngredient> lines = storedIngredients();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().recipe, kept);

    // The number given back goes to the next new recipe, which starts without lines.
    click(w->insertButton());
    f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    // No line of the dropped recipe comes back under the reused number.
    EXPECT_EQ(f->ingredients().rowCount(), 0);
    click(f->cancelButton());
}

TEST_F(UpRecepiesTest, AViewRequestShowsRecomputedRatingsAndCallsNoIngredientForm) {
    const qint32 carrot = storeFood(s("Carrot"), 2, 2, 2, 2);
    const qint32 recipe = storeRecipe(s("Stew"), {s("Avoid")});
    storeIngredient(recipe, carrot, 2, 2, 2, 2);
    auto session = newSession();
    // The recipe table is opened and the record fetched by its id before the call starts, and each
    // step must succeed.
    ASSERT_TRUE(session->store().relation(TableId::Recepie).open().ok());
    ASSERT_TRUE(session->store().table(TableId::Recepie).fetch(store::keys::Recepie::KEYID, {recipe}).ok());
    platform::Response answer = platform::Response::None;
    // The form is started directly in View mode with no parent. The callback keeps the response
    // the call ends with.
    auto call = platform::UpdateCall::start(*session, Request::View,
                                            platform::UpdateForm::procedure<UpRecepies>(services), nullptr,
                                            [&answer](platform::Response r) { answer = r; });
    auto* f = qobject_cast<UpRecepies*>(call->form());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->actionMessage()->text(), s("View Record"));
    // The ratings come from the carrot line's 2s, not from the stored Avoid.
    EXPECT_EQ(ratingsShown(f), (QStringList{s("Neutral"), s("Neutral"), s("Neutral"), s("Neutral")}));
    EXPECT_FALSE(f->insertButton()->isEnabled());
    // In View a double-click on the first line opens no ingredient form.
    QTest::mouseDClick(f->ingredientView()->viewport(), Qt::LeftButton, {},
                       f->ingredientView()->visualRect(f->ingredients().model().index(0, 0)).center());
    EXPECT_FALSE(f->ingredients().formOpen());
    click(f->okButton());
    // OK in View ends the call as Cancelled and stores nothing, so the stale Avoid stays.
    EXPECT_EQ(answer, platform::Response::Cancelled);
    EXPECT_EQ(storedRecipes().first().rates.first(), s("Avoid"));
}

TEST_F(UpRecepiesTest, ResizingMovesTheListsDownAndWidensThemWhileTheNameFieldsStay) {
    storeRecipe(s("Stew"));
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    const platform::DialogUnits du(f->font());
    // The minimum size is given in dialog units of the form's font, so it follows that font's
    // metrics.
    EXPECT_EQ(f->minimumSize(), du.size(497, 286));
    const QRect name = f->nameEdit()->geometry();
    const QRect list = f->ingredientView()->geometry();
    const QRect method = f->methodEdit()->geometry();
    const QRect ok = f->okButton()->geometry();
    // The layout may settle after the resize event, so the check waits until the list has grown.
    f->resize(f->width() + 100, f->height() + 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->ingredientView()->width() == list.width() + 100; }))
        << f->ingredientView()->width() << " wide, was " << list.width();
    EXPECT_EQ(f->nameEdit()->geometry(), name);
    // The list moves down by the whole added height but keeps its own height, taking only the
    // added width.
    EXPECT_EQ(f->ingredientView()->geometry().topLeft(), list.topLeft() + QPoint(0, 60));
    EXPECT_EQ(f->ingredientView()->height(), list.height());
    EXPECT_EQ(f->methodEdit()->geometry(), method.translated(0, 60).adjusted(0, 0, 100, 0));
    EXPECT_EQ(f->okButton()->geometry(), ok.translated(0, 60));
    // The insert button stays 24 dialog units from the left.
    EXPECT_EQ(f->insertButton()->x(), du.x(24));
    click(f->cancelButton());
}

} // namespace

namespace {

// Enter on the ingredient list is that list's Change: the ingredient form opens on the highlighted line
// and the recipe stays open, unsaved, as Ctrl+Enter does.
TEST_F(UpRecepiesTest, EnterOnTheIngredientListChangesTheLineAndLeavesTheRecipeOpen) {
    const qint32 carrot = storeFood(s("Carrot"), 4, 4, 4, 4);
    const qint32 recipe = storeRecipe(s("Stew"));
    storeIngredient(recipe, carrot, 4, 4, 4, 4, s("2 large"));
    auto w = openList();
    click(w->changeButton());
    UpRecepies* f = recipeForm(*w);
    ASSERT_NE(f, nullptr);
    // The ingredient list is found by its object name.
    auto* listing = f->findChild<QTableView*>(s("LISTING"));
    ASSERT_NE(listing, nullptr);
    listing->setFocus();
    // Plain Enter and Ctrl+Enter are each tried. Every round must open a Change form and leave the
    // recipe open.
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::keyClick(listing, Qt::Key_Return, mods);
        EXPECT_FALSE(f->hasEnded()) << "Enter on the list saved and closed the recipe";
        UpdIngedients* g = ingredientForm(f);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->request(), platform::Request::Change);
        // The form may close after pressCancel returns, so the round waits before the next key.
        g->pressCancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ingredients().formOpen(); }));
        listing->setFocus();
    }
    EXPECT_TRUE(messages.titles().isEmpty()) << messages.titles().join(s(", ")).toStdString();
    // The recipe was stored with empty words, and the carrot line would change them, so empty
    // words here show that nothing was saved.
    EXPECT_EQ(storedRecipes().first().rates, (QStringList{s(""), s(""), s(""), s("")}))
        << "the recipe was saved";
}

} // namespace
