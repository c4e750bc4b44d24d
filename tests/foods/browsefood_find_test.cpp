// The food list's find bar: Ctrl+F, narrowing as the user types together with the filter, the keys of
// the field, Escape, and the list's own locator afterwards.

#include "foodtesting.h"

#include "platform/findbar.h"

#include <QInputMethodEvent>

using namespace nm;
using foods::BrowseFood;

namespace {

// Turns UTF-8 literals into the expected names, so accented and other-script names compare with
// the list's texts.
QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Types as a user does: plain letters as keys, other scripts committed by an input method.
void typeText(QWidget* w, const QString& text) {
    // Characters below 0x80 go as key clicks, one at a time so the list narrows at each; any other
    // goes as an input method event committing that one character.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

class FindFoodTest : public nm::testing::FoodWindowTest {
protected:
    // Five foods: two in Dairy, one in Drinks, two without a group (group 0, no name). Butter's
    // notes hold "crème", so a search that reaches notes finds it.
    void SetUp() override {
        FoodWindowTest::SetUp();
        const qint32 dairy = addGroup(QStringLiteral("Dairy"), QString());
        const qint32 drinks = addGroup(QStringLiteral("Drinks"), QString());
        storeFood({QString::fromUtf8("Crème fraîche"), 2, 2, 2, 4, dairy, QStringLiteral("Dairy"),
                   QStringLiteral("Rich")});
        storeFood({QString::fromUtf8("Café"), 1, 1, 1, 1, drinks, QStringLiteral("Drinks"), QString()});
        storeFood({QStringLiteral("Butter"), 2, 2, 2, 2, dairy, QStringLiteral("Dairy"),
                   QString::fromUtf8("Salted; keep with the crème")});
        storeFood({QString::fromUtf8("豆腐"), 4, 4, 4, 4, 0, QString(), QString()});
        storeFood({QStringLiteral("Apple"), 4, 4, 4, 4, 0, QString(), QString()});
    }

    static QStringList names(BrowseFood& w) { return nm::testing::columnTexts(w.list(), 0); }
    static QString description(BrowseFood& w) { return child<QLabel>(&w, "LOC:FILTEREDBY")->text(); }
    static platform::FindBar* bar(BrowseFood& w) { return w.findBar(); }
    static QLineEdit* field(BrowseFood& w) { return w.findBar()->field(); }
};

} // namespace

TEST_F(FindFoodTest, CtrlFShowsTheFieldWhoseTextNarrowsTheListAtEachKeystroke) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    ASSERT_NE(bar(*w), nullptr);
    EXPECT_FALSE(bar(*w)->isVisible());
    // The geometry of every direct child is kept before the bar shows, to prove afterward that
    // only the list gave room.
    const QList<QWidget*> others = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QList<QRect> placed;
    for (QWidget* c : others)
        placed << c->geometry();

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar(*w)->isVisible());
    EXPECT_TRUE(field(*w)->hasFocus());
    // The bar takes a row under the list; nothing else moves.
    EXPECT_EQ(bar(*w)->geometry().left(), view->geometry().left());
    EXPECT_GT(bar(*w)->geometry().top(), view->geometry().bottom());
    // The bar stays within the list's former bottom, so the window does not grow.
    EXPECT_LE(bar(*w)->geometry().bottom(), placed.at(int(others.indexOf(view))).bottom());
    for (int i = 0; i < others.size(); ++i) {
        if (others.at(i) != view && others.at(i) != bar(*w)) {
            EXPECT_EQ(others.at(i)->geometry(), placed.at(i)) << others.at(i)->objectName().toStdString();
        }
    }

    // "f" occurs only in Café and Crème fraîche, in no group name or note.
    QTest::keyClicks(field(*w), QStringLiteral("f"));
    EXPECT_EQ(names(*w), words({"Café", "Crème fraîche"}));
    // "fraiche" without accents still finds "fraîche", and the highlight goes to the one food
    // found.
    QTest::keyClicks(field(*w), QStringLiteral("raiche"));
    EXPECT_EQ(names(*w), words({"Crème fraîche"}));
    EXPECT_EQ(description(*w), QStringLiteral("All; containing \"fraiche\""));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QString::fromUtf8("Crème fraîche"));
    QTest::keyClick(field(*w), Qt::Key_Backspace);
    QTest::keyClick(field(*w), Qt::Key_Backspace);
    QTest::keyClick(field(*w), Qt::Key_Backspace);
    QTest::keyClick(field(*w), Qt::Key_Backspace);
    QTest::keyClick(field(*w), Qt::Key_Backspace);
    // Five backspaces from "fraiche" leave "fr", which still finds only Crème fraîche.
    EXPECT_EQ(field(*w)->text(), QStringLiteral("fr"));
    EXPECT_EQ(names(*w), words({"Crème fraîche"}));

    // Case, accents, group names, words in the notes and other scripts.
    const QList<std::pair<const char*, QStringList>> cases{
        {"CAFE", words({"Café"})},
        {"dairy", words({"Butter", "Crème fraîche"})},
        {"creme", words({"Butter", "Crème fraîche"})},
        {"豆腐", words({"豆腐"})},
        {"", words({"Apple", "Butter", "Café", "Crème fraîche", "豆腐"})},
        {"nothing like it", {}},
    };
    // Each text replaces the whole field; "dairy" finds the group name, "creme" both a name and
    // Butter's notes, and the empty case uses Delete to clear, bringing all five back in name
    // order.
    for (const auto& [text, expected] : cases) {
        field(*w)->selectAll();
        if (*text)
            typeText(field(*w), QString::fromUtf8(text));
        else
            QTest::keyClick(field(*w), Qt::Key_Delete);
        EXPECT_EQ(names(*w), expected) << text;
    }
    // The last case leaves the list empty, so there is no food to change.
    EXPECT_FALSE(child<QPushButton>(w.get(), "CHANGE")->isEnabled());
}

TEST_F(FindFoodTest, SearchWorksTogetherWithTheFilterAndTheDescriptionSaysBoth) {
    auto w = openList();
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FBENEFIT");
    clickBox(w.get(), "LOC:FO");
    ASSERT_EQ(names(*w), words({"Apple", "Crème fraîche", "豆腐"}));
    w->showFind();
    QTest::keyClicks(field(*w), QStringLiteral("Fraiche"));
    EXPECT_EQ(names(*w), words({"Crème fraîche"}));
    EXPECT_EQ(description(*w), QStringLiteral("Benefit, O; containing \"Fraiche\""));
    // The label and the window's own description are the same text.
    EXPECT_EQ(w->filterDescription(), description(*w));

    // A box ticked or a tab changed keeps the search.
    clickBox(w.get(), "LOC:FNEUTRAL");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit + Neutral, O; containing \"Fraiche\""));
    EXPECT_EQ(names(*w), words({"Crème fraîche"}));
    child<QTabWidget>(w.get(), "SHEET1")->setCurrentIndex(1);
    EXPECT_EQ(names(*w), words({"Crème fraîche"}));
    // Clearing the filter leaves the search alone; only the filter part says "No Filter".
    click(w.get(), "BUTTONCLEARFILTER");
    EXPECT_EQ(description(*w), QStringLiteral("No Filter; containing \"Fraiche\""));
    field(*w)->selectAll();
    QTest::keyClicks(field(*w), QStringLiteral("a"));
    // Group-name order on the second tab: the foods without a group first.
    EXPECT_EQ(names(*w), words({"Apple", "Butter", "Crème fraîche", "Café"}));
}

TEST_F(FindFoodTest, KeysOfTheFieldMoveTheHighlightAndEscapeBringsTheListBack) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    const QRect list0 = view->geometry();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field(*w), QStringLiteral("e"));
    // "e" finds four foods; the highlight starts on the first.
    ASSERT_EQ(names(*w), words({"Apple", "Butter", "Café", "Crème fraîche"}));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Apple"));
    // Two Downs go Apple, Butter, Café while the focus stays in the field.
    QTest::keyClick(field(*w), Qt::Key_Down);
    QTest::keyClick(field(*w), Qt::Key_Down);
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QString::fromUtf8("Café"));
    EXPECT_TRUE(field(*w)->hasFocus());
    // The notes shown are Butter's, so moving the highlight from the field also loads the food
    // into the form.
    QTest::keyClick(field(*w), Qt::Key_Up);
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Butter"));
    EXPECT_EQ(child<QPlainTextEdit>(w.get(), "FOO:NOTES")->toPlainText(),
              QString::fromUtf8("Salted; keep with the crème"));

    // Ctrl+F again selects the text, so typing replaces it.
    QTest::keyClick(field(*w), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field(*w), QStringLiteral("tt"));
    EXPECT_EQ(field(*w)->text(), QStringLiteral("tt"));
    EXPECT_EQ(names(*w), words({"Butter"}));

    // Escape: the field empty and hidden, the list whole again at its place, the food found highlighted.
    QTest::keyClick(field(*w), Qt::Key_Escape);
    EXPECT_FALSE(bar(*w)->isVisible());
    EXPECT_EQ(field(*w)->text(), QString());
    EXPECT_EQ(view->geometry(), list0);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(names(*w), words({"Apple", "Butter", "Café", "Crème fraîche", "豆腐"}));
    EXPECT_EQ(description(*w), QStringLiteral("All"));
    // The full list keeps the food that was highlighted while searching.
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Butter"));

    // Typing on the list is its locator again, exactly as before.
    QTest::keyClicks(view, QStringLiteral("c"));
    EXPECT_EQ(child<QLabel>(w.get(), "LOC:SEARCH")->text(), QStringLiteral("c"));
    // The locator jumps to the first name beginning with "c", Café before Crème fraîche.
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QString::fromUtf8("Café"));
    EXPECT_FALSE(bar(*w)->isVisible());
}

TEST_F(FindFoodTest, TheBarFollowsTheListWhenTheWindowIsResized) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    const QRect list0 = view->geometry();
    w->showFind();
    const QRect shown = view->geometry();
    const QRect bar0 = bar(*w)->geometry();
    EXPECT_LT(shown.height(), list0.height());
    EXPECT_GT(bar0.top(), shown.bottom());
    // The window grows 60 wide and 80 high; the list takes all 80 of the extra height and the bar
    // moves down by the same 80.
    w->resize(w->width() + 60, w->height() + 80);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), shown.adjusted(0, 0, 0, 80));
    EXPECT_EQ(bar(*w)->geometry(), bar0.translated(0, 80));
    QTest::keyClick(field(*w), Qt::Key_Escape);
    // Hiding the bar gives its room back on top of the growth.
    EXPECT_EQ(view->geometry(), list0.adjusted(0, 0, 0, 80));
}

TEST_F(FindFoodTest, WhatAnotherSessionStoredShowsAtTheNextKeystroke) {
    auto w = openList();
    w->showFind();
    QTest::keyClicks(field(*w), QStringLiteral("cr"));
    ASSERT_EQ(names(*w), words({"Butter", "Crème fraîche"}));

    // Another list, or another copy of the program, renames a food and adds one meanwhile.
    {
        platform::Session other(messages, dir.path());
        store::TableManager& food = other.store().table(store::TableId::Food);
        ASSERT_TRUE(food.fetch(store::keys::Food::KEYNAME, {QStringLiteral("Apple")}).ok());
        food.buffer().setText(store::fields::Food::NAME, QStringLiteral("Crab apple"));
        ASSERT_TRUE(other.store().relation(store::TableId::Food).update().ok());
    }
    storeFood({QStringLiteral("Cranberry"), 4, 4, 4, 4, 0, QString(), QString()});
    // The field now holds "cra"; that keystroke reads the table afresh, finding the renamed food
    // and the new one.
    QTest::keyClicks(field(*w), QStringLiteral("a"));
    EXPECT_EQ(names(*w), words({"Crab apple", "Cranberry"}));
    QTest::keyClick(field(*w), Qt::Key_Escape);
    // Escape shows the whole table in name order, with both changes in it.
    EXPECT_EQ(names(*w), words({"Butter", "Café", "Crab apple", "Cranberry", "Crème fraîche", "豆腐"}));
}
