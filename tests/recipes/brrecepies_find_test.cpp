// The recipe list's find bar: the text found in a recipe's own fields or its ingredients' foods, recipes
// not rated "Avoid" for the ticked blood types, recipes using or not using a food, and Escape.

#include "recipetesting.h"

#include "platform/findbar.h"
#include "recipes/recipefinder.h"

#include <QCheckBox>
#include <QComboBox>

using namespace nm;
using namespace nm::recipes;
using namespace nm::recipes::testing;

namespace {

// Checks the recipe list's find bar against a fixed store of five foods and four recipes, where
// Kale is in no recipe and Toast has neither ratings nor ingredients. Each test opens the list,
// opens the bar with Ctrl+F or showFind, types text, ticks blood-type boxes or picks a food use
// and a food, and compares the names column of what is left. The helpers read the visible names,
// the highlighted name and the combo entries, and pick a food choice by its text. The bar's three
// narrowings combine, and Escape clears all of them at once.
class FindRecipeTest : public RecipeWindowTest {
protected:
    void SetUp() override {
        RecipeWindowTest::SetUp();
        // The four numbers after each food name are its blood-type codes, passed on unchanged to
        // storeFood.
        const qint32 tofu = storeFood(s("Tofu"), 4, 4, 1, 2);
        const qint32 oats = storeFood(s("Oats"), 1, 2, 4, 1);
        const qint32 cream = storeFood(s("Crème fraîche"), 2, 2, 2, 1);
        const qint32 salmon = storeFood(s("Salmon"), 4, 4, 4, 4);
        // Kale shows that a food in no recipe finds nothing as text and is not offered in the food
        // choice.
        storeFood(s("Kale"), 4, 4, 4, 4); // in no recipe
        // Rates in the order A, B, AB, O.
        const qint32 miso =
            storeRecipe(s("Miso soup"), {s("Benefit"), s("Avoid"), s("Neutral"), s("Benefit")},
                        s("Dissolve the paste; add the cubes last"));
        // The empty method keeps Porridge findable only by its summary, so "WARM" can only come
        // from that field.
        const qint32 porridge =
            storeRecipe(s("Porridge"), {s("Neutral"), s("Benefit"), s("Avoid"), s("Avoid")}, QString(),
                        s("Warm breakfast"));
        // Rated Benefit for every type and without a method, so it passes every blood-type box and
        // leaves the method box empty when it is highlighted.
        const qint32 fish =
            storeRecipe(s("Grilled fish"), {s("Benefit"), s("Benefit"), s("Benefit"), s("Benefit")});
        // Toast has blank ratings and no ingredients, so it passes every "not Avoid" box and is
        // kept by any "Not using" choice.
        storeRecipe(s("Toast"));
        storeIngredient(miso, tofu, 4, 4, 1, 2);
        storeIngredient(porridge, oats, 1, 2, 4, 1);
        storeIngredient(porridge, cream, 2, 2, 2, 1);
        storeIngredient(fish, salmon, 4, 4, 4, 4);
    }

    static QStringList names(BrRecepies& w) { return column(w.list(), 0); }
    static QLineEdit* field(BrRecepies& w) { return w.findBar()->field(); }
    static QString highlightedName(BrRecepies& w) {
        const int row = w.list().currentRow();
        return row < 0 ? s("<none>") : w.list().model().index(row, 0).data().toString();
    }
    static QStringList choices(QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Both combos are set by their shown text, so a test names the use and the food as the user
    // sees them.
    static void chooseFood(BrRecepies& w, const char* use, const char* food) {
        w.foodUseChoice()->setCurrentIndex(w.foodUseChoice()->findText(s(use)));
        w.foodChoice()->setCurrentIndex(w.foodChoice()->findText(s(food)));
    }

    // Every recipe in name order, which the list shows when nothing narrows it.
    const QStringList all{s("Grilled fish"), s("Miso soup"), s("Porridge"), s("Toast")};
};

} // namespace

// Whatever order the bits are joined in, the clauses come out A, B, AB, O; no ticked type gives an
// empty expression, and food id 0 gives no food condition.
TEST(RecipeFinder, NotAvoidExpressionNamesTheTickedBloodTypesInColumnOrder) {
    EXPECT_EQ(notAvoidExpression(0), QString());
    EXPECT_EQ(notAvoidExpression(bloodBit(BloodType::B)), s("REC:BRATE <> 'Avoid'"));
    EXPECT_EQ(notAvoidExpression(bloodBit(BloodType::O) | bloodBit(BloodType::AB) | bloodBit(BloodType::A)),
              s("REC:ARATE <> 'Avoid' AND REC:ABRATE <> 'Avoid' AND REC:ORATE <> 'Avoid'"));
    EXPECT_FALSE(foodUseCondition(0, true).has_value());
}

TEST_F(FindRecipeTest, FindsTheTextInNameSummaryMethodOrTheNameOfAnIngredientsFood) {
    auto w = openList();
    EXPECT_FALSE(w->findBar()->isVisible());
    // Ctrl+F on the list opens the bar and puts the focus in its text field.
    QTest::keyClick(w->listView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->findBar()->isVisible());
    EXPECT_TRUE(field(*w)->hasFocus());
    const QList<std::pair<const char*, QStringList>> cases{
        {"miso", {s("Miso soup")}},
        {"WARM", {s("Porridge")}},    // the summary
        {"cubes", {s("Miso soup")}},  // the method
        {"tofu", {s("Miso soup")}},   // an ingredient's food
        {"fraiche", {s("Porridge")}}, // ... found without its accents
        {"s", {s("Grilled fish"), s("Miso soup"), s("Porridge"), s("Toast")}},
        {"kale", {}},
        {"", all},
    };
    // Each case clears the field before typing, so the texts do not add up; "s" finds Porridge
    // only through its summary "Warm breakfast", and the empty text shows every recipe again.
    for (const auto& [text, expected] : cases) {
        field(*w)->selectAll();
        QTest::keyClick(field(*w), Qt::Key_Delete);
        QTest::keyClicks(field(*w), s(text));
        EXPECT_EQ(names(*w), expected) << text;
    }
}

TEST_F(FindRecipeTest, NarrowsToRecipesNotAvoidedByTheTickedBloodTypesAndUsingOrNotUsingAFood) {
    auto w = openList();
    w->showFind();
    // Each blood type has its own box, looked up by type rather than by position.
    QCheckBox* b = w->notAvoidBox(BloodType::B);
    QCheckBox* o = w->notAvoidBox(BloodType::O);
    ASSERT_TRUE(b && o);
    EXPECT_EQ(b->text(), s("B"));
    // B is Avoid only for Miso soup, so it drops out while Toast, with no ratings, stays.
    click(b);
    EXPECT_EQ(names(*w), (QStringList{s("Grilled fish"), s("Porridge"), s("Toast")}));
    // With O ticked as well, Porridge (Avoid for O) drops too, leaving Grilled fish and Toast.
    click(o);
    EXPECT_EQ(names(*w), (QStringList{s("Grilled fish"), s("Toast")}));
    // Unticking both boxes brings every recipe back.
    click(b);
    click(o);
    EXPECT_EQ(names(*w), all);

    // The foods on offer are those some recipe uses.
    EXPECT_EQ(choices(w->foodChoice()),
              (QStringList{s("(any food)"), s("Crème fraîche"), s("Oats"), s("Salmon"), s("Tofu")}));
    // "Using" comes first, so it is the use in force until another is chosen.
    EXPECT_EQ(choices(w->foodUseChoice()), (QStringList{s("Using"), s("Not using")}));
    chooseFood(*w, "Using", "Oats");
    EXPECT_EQ(names(*w), QStringList{s("Porridge")});
    // "Not using" keeps recipes with no Oats line, including Toast, which has no lines at all.
    chooseFood(*w, "Not using", "Oats");
    EXPECT_EQ(names(*w), (QStringList{s("Grilled fish"), s("Miso soup"), s("Toast")}));

    // All three together.
    click(w->notAvoidBox(BloodType::A));
    // Ticking A removes nothing here, since no recipe rates A as Avoid; "i" then drops Toast,
    // leaving Grilled fish and Miso soup.
    QTest::keyClicks(field(*w), s("i"));
    EXPECT_EQ(names(*w), (QStringList{s("Grilled fish"), s("Miso soup")}));
    // Ticking B again drops Miso soup, so Grilled fish is highlighted and its empty method shows.
    click(b);
    EXPECT_EQ(names(*w), QStringList{s("Grilled fish")});
    EXPECT_EQ(w->methodBox()->toPlainText(), QString());
}

// Fish soup gets lines for eel twice, Éclair, lower-case oats, Anchovy and food 0; eel is offered
// once, Anchovy not at all once deleted, and food 0 never.
TEST_F(FindRecipeTest, FoodsOnOfferAreTheUsedFoodsOnceEachByNameAndFollowTheRecipesStoredMeanwhile) {
    const qint32 soup = storeRecipe(s("Fish soup"));
    const qint32 eclair = storeFood(s("Éclair"), 2, 2, 2, 2);
    const qint32 eel = storeFood(s("eel"), 2, 2, 2, 2);
    const qint32 oats = storeFood(s("oats"), 2, 2, 2, 2); // the same name as Oats, but for its case
    const qint32 gone = storeFood(s("Anchovy"), 2, 2, 2, 2);
    for (qint32 food : {eel, eclair, oats, eel, gone, qint32(0)})
        storeIngredient(soup, food, 2, 2, 2, 2);
    deleteFood(gone);
    // Éclair sorts between Crème fraîche and eel because accents are ignored, and Oats precedes
    // oats because it was stored first.
    const QStringList before{s("(any food)"), s("Crème fraîche"), s("Éclair"), s("eel"),
                             s("Oats"),       s("oats"),          s("Salmon"), s("Tofu")};
    // Accents and case are ignored, as in the food list; the same name again comes in the order stored.
    auto w = openList();
    w->showFind();
    EXPECT_EQ(choices(w->foodChoice()), before);

    // A recipe stored while the bar is shown, and while it is hidden.
    QStringList withKale = before;
    // Index 4 falls after "eel", which is where Kale sorts.
    withKale.insert(4, s("Kale"));
    const qint32 kale = storeFood(s("Kale"), 4, 4, 4, 4);
    // Adding and then cancelling in the recipe form brings the list back, and this return is when
    // it picks up the foods stored meanwhile.
    auto returnFromForm = [&] {
        click(w->insertButton());
        UpRecepies* f = recipeForm(*w);
        ASSERT_NE(f, nullptr);
        click(f->cancelButton());
    };
    // Storing the line directly does not change the offered foods until the list returns from the
    // form.
    storeIngredient(soup, kale, 4, 4, 4, 4);
    returnFromForm();
    EXPECT_EQ(choices(w->foodChoice()), withKale);
    // Escape hides the bar, so the next return from the form happens with the bar hidden.
    QTest::keyClick(field(*w), Qt::Key_Escape);
    ASSERT_FALSE(w->findBar()->isVisible());
    storeIngredient(soup, storeFood(s("Yam"), 4, 4, 4, 4), 4, 4, 4, 4);
    returnFromForm();
    w->showFind();
    // Yam, stored while the bar was hidden, is still offered when the bar is shown again, sorted
    // after Tofu.
    EXPECT_EQ(choices(w->foodChoice()), withKale + QStringList{s("Yam")});
}

TEST_F(FindRecipeTest, EscapeUndoesEveryWayOfNarrowingAndTheLocatorWorksAsBefore) {
    auto w = openList();
    const QRect list0 = w->listView()->geometry();
    w->showFind();
    // Showing the bar takes height from the list view, which Escape must give back.
    EXPECT_LT(w->listView()->geometry().height(), list0.height());
    QTest::keyClicks(field(*w), s("o"));
    // AB is Avoid only for Porridge; with "o" typed and Tofu chosen, just Miso soup is left.
    click(w->notAvoidBox(BloodType::AB));
    chooseFood(*w, "Using", "Tofu");
    ASSERT_EQ(names(*w), QStringList{s("Miso soup")});

    // Escape on any control of the bar.
    w->notAvoidBox(BloodType::AB)->setFocus();
    // Escape is pressed on a checkbox, not the text field, to show that every control of the bar
    // handles it.
    QTest::keyClick(w->notAvoidBox(BloodType::AB), Qt::Key_Escape);
    EXPECT_FALSE(w->findBar()->isVisible());
    EXPECT_EQ(field(*w)->text(), QString());
    EXPECT_FALSE(w->notAvoidBox(BloodType::AB)->isChecked());
    // The food choice goes back to "(any food)" and the use to "Using", the first entry of each
    // list.
    EXPECT_EQ(w->foodChoice()->currentText(), s("(any food)"));
    EXPECT_EQ(w->foodUseChoice()->currentText(), s("Using"));
    EXPECT_EQ(names(*w), all);
    EXPECT_EQ(w->listView()->geometry(), list0);
    // The highlight stays on the recipe that was current before Escape, and its method still
    // shows.
    EXPECT_EQ(highlightedName(*w), s("Miso soup"));
    EXPECT_EQ(w->methodBox()->toPlainText(), s("Dissolve the paste; add the cubes last"));

    // The locator works on the full list again: "t" reaches Toast in row 3 and "G" Grilled fish in
    // row 0.
    QTest::keyClick(w->listView(), 't');
    EXPECT_EQ(w->list().currentRow(), 3);
    QTest::keyClick(w->listView(), 'G');
    EXPECT_EQ(w->list().currentRow(), 0);
}
