// The food group list and form, driven as a user would: keys, clicks, typed text and answers to the
// questions, checking what the windows show and what GROUP.TPS then holds.

#include "foods/browsejobs.h"
#include "foods/mntjobs.h"
#include "platform/dialogunits.h"
#include "platform/focushighlight.h"
#include "platform/list_form/listtesting.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

using namespace nm;
using namespace nm::platform;
using nm::foods::BrowseJobs;
using nm::foods::MnTJobs;
using nm::testing::GroupRow;

namespace {

using Answer = platform::Answer;
using Kind = ScriptedMessages::Kind;

// Fixture helpers for the food group tests. Each test seeds GROUP.TPS through addGroup before
// calling openList, so the list reads those rows when it first fills.
class BrowseJobsTest : public nm::testing::WindowTest {
protected:
    // Each call makes a window with a session of its own from newSession. That is why two lists in
    // one test keep separate ditto copies. The wait for activation lets later key clicks reach the
    // window rather than whatever held focus before.
    std::unique_ptr<BrowseJobs> openList() {
        auto window = std::make_unique<BrowseJobs>(services, newSession());
        window->show();
        EXPECT_TRUE(nm::testing::waitActive(window.get()));
        return window;
    }

    // Returns nullptr both when no form is open and when the open form is not an MnTJobs. The
    // tests use a nullptr result as the sign that the form has closed.
    static MnTJobs* form(BrowseJobs& w) { return qobject_cast<MnTJobs*>(w.list().openForm()); }

    // Waits for the form to be shown and active, as a user would before typing.
    static MnTJobs* waitForm(BrowseJobs& w) {
        // The active-window wait is skipped when no form opened, so the caller's ASSERT_NE reports
        // the real failure instead of a crash.
        MnTJobs* f = form(w);
        if (f) {
            EXPECT_TRUE(nm::testing::waitActive(f));
        }
        return f;
    }

    // Buttons are clicked with the mouse rather than having their slots called, so the form's own
    // click handling, including any question it asks, runs as it would for a user.
    static void clickOk(MnTJobs* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); }
    static void clickCancel(MnTJobs* f) { QTest::mouseClick(f->cancelButton(), Qt::LeftButton); }
    static QString actionText(MnTJobs* f) { return f->actionMessage()->text(); }
    // Column 0 holds the group name, so this yields the names in the order the list shows them.
    static QStringList groupNames(BrowseJobs& w) { return nm::testing::columnTexts(w.list(), 0); }
    static QString highlighted(BrowseJobs& w) { return nm::testing::highlightedText(w.list()); }

    // QTest::keyClicks alone appends to what the edit already holds (the " and cheese" test relies
    // on that). Selecting everything first makes the typed text replace it.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// The fatal-mode model tester stops the test at once if the list's model breaks any item-model
// rule while the list is being filled or read.
TEST_F(BrowseJobsTest, OpensWithItsCaptionColumnsAndButtons) {
    addGroup(QStringLiteral("Meat"), QStringLiteral("Red and white"));
    addGroup(QStringLiteral("dairy"), QStringLiteral("Milk"));
    auto w = openList();
    QAbstractItemModelTester tester(&w->list().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Browse Food Groups"));
    EXPECT_EQ(w->list().model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Group"));
    EXPECT_EQ(w->list().model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    // Sorting ignores case: "dairy" comes before "Meat" because d precedes m. A plain code-point
    // order would put "Meat" first, since capitals sort before lowercase letters.
    EXPECT_EQ(groupNames(*w), (QStringList{QStringLiteral("dairy"), QStringLiteral("Meat")}));
    EXPECT_EQ(nm::testing::columnTexts(w->list(), 1),
              (QStringList{QStringLiteral("Milk"), QStringLiteral("Red and white")}));
    // With no row chosen yet, the highlight starts on the first row in sort order.
    EXPECT_EQ(highlighted(*w), QStringLiteral("dairy"));
    EXPECT_TRUE(w->insertButton()->isEnabled());
    EXPECT_TRUE(w->changeButton()->isEnabled());
    EXPECT_TRUE(w->deleteButton()->isEnabled());
    // Select stays hidden in this window, yet the button still exists, so the tab-order check
    // below has to skip it.
    EXPECT_TRUE(w->selectButton()->isHidden());
    EXPECT_EQ(w->insertButton()->text(), QStringLiteral("&Insert"));
    EXPECT_EQ(w->closeButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(w->listView()->statusTip(), QStringLiteral("Browsing Records"));

    // Sizes are checked in dialog units converted through the window's own font, so the
    // expectations hold at any font size.
    const DialogUnits du(w->font());
    EXPECT_EQ(w->minimumSize(), du.size(388, 329));
    EXPECT_EQ(w->listView()->verticalHeader()->defaultSectionSize(), du.y(9));
    EXPECT_EQ(w->listView()->horizontalHeader()->sectionSize(0), du.x(80));
    EXPECT_EQ(w->listView()->horizontalHeader()->sectionSize(1), du.x(200));
    EXPECT_EQ(w->listView()->geometry().topLeft(), du.rect(16, 18, 1, 1).topLeft());

    // Tab order: list, Insert, Change, Delete, (hidden Select), Close.
    EXPECT_TRUE(w->listView()->hasFocus());
    QStringList chain;
    // The focused widget's name is recorded before each Tab. Five stops cover list, Insert,
    // Change, Delete and Close, and the hidden Select takes no focus.
    for (int i = 0; i < 5; ++i) {
        chain << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(chain, (QStringList{QStringLiteral("LIST"), QStringLiteral("INSERT"), QStringLiteral("CHANGE"),
                                  QStringLiteral("DELETE"), QStringLiteral("CLOSE")}));
}

TEST_F(BrowseJobsTest, EmptyListDisablesChangeAndDeleteAndEveryInsertWayAddsAGroup) {
    auto w = openList();
    EXPECT_EQ(w->list().rowCount(), 0);
    EXPECT_FALSE(w->changeButton()->isEnabled());
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    EXPECT_TRUE(w->insertButton()->isEnabled());

    // Change and Delete keys do nothing on an empty list.
    QTest::keyClick(w->listView(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(w->listView(), Qt::Key_Delete);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_TRUE(messages.entries().isEmpty());

    // Each way of inserting runs in turn and adds one group. After the first pass the list is no
    // longer empty, so the context menu's Change and Delete states are compared with the buttons
    // rather than with a fixed value.
    const QList<std::pair<QString, std::function<void()>>> ways = {
        {QStringLiteral("Insert key"), [&] { QTest::keyClick(w->listView(), Qt::Key_Insert); }},
        {QStringLiteral("Insert button"), [&] { QTest::mouseClick(w->insertButton(), Qt::LeftButton); }},
        {QStringLiteral("context menu"),
         [&] {
             // The right-click lands near the viewport's top-left corner. The menu is then read
             // back from the list to check its three entries before Insert is triggered directly.
             QTest::mouseClick(w->listView()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
             QMenu* menu = w->list().contextMenu();
             // Inside a lambda a failing ASSERT only returns from the lambda. The loop then goes
             // on, and waitForm's own ASSERT_NE stops the test.
             ASSERT_NE(menu, nullptr);
             ASSERT_EQ(menu->actions().size(), 3);
             EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("&Insert"));
             EXPECT_TRUE(menu->actions().at(0)->isEnabled());
             // Change and Delete are enabled exactly when their buttons are.
             EXPECT_EQ(menu->actions().at(1)->isEnabled(), w->changeButton()->isEnabled());
             EXPECT_EQ(menu->actions().at(2)->isEnabled(), w->deleteButton()->isEnabled());
             menu->actions().at(0)->trigger();
         }},
    };
    // The counter gives the names "Group 1" to "Group 3". The stored IDs 1 to 3 show that numbers
    // are handed out in insertion order.
    int added = 0;
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way.toStdString());
        act();
        MnTJobs* f = waitForm(*w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Update Food Groups"));
        EXPECT_EQ(actionText(f), QStringLiteral("Record will be Added"));
        EXPECT_TRUE(f->typeEdit()->text().isEmpty());
        EXPECT_TRUE(f->typeEdit()->hasFocus());
        // While the form is open the list takes no input.
        EXPECT_FALSE(w->listView()->isEnabled());
        EXPECT_FALSE(w->insertButton()->isEnabled());
        // The type edit is empty on a new record, so appended keystrokes give exactly the name
        // shown.
        QTest::keyClicks(f->typeEdit(), QStringLiteral("Group %1").arg(++added));
        QTest::keyClicks(f->descriptionEdit(), way);
        clickOk(f);
        // The check comes straight after the click with no waiting, so it relies on OK saving and
        // closing the form within the click itself.
        EXPECT_EQ(form(*w), nullptr);
        EXPECT_TRUE(w->listView()->isEnabled());
        // The new group is highlighted, and Change and Delete turn on now that the list has a row.
        EXPECT_EQ(highlighted(*w), QStringLiteral("Group %1").arg(added));
        EXPECT_TRUE(w->changeButton()->isEnabled());
        EXPECT_TRUE(w->deleteButton()->isEnabled());
    }
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedGroups(),
              (QVector<GroupRow>{{1, QStringLiteral("Group 1"), QStringLiteral("Insert key")},
                                 {2, QStringLiteral("Group 2"), QStringLiteral("Insert button")},
                                 {3, QStringLiteral("Group 3"), QStringLiteral("context menu")}}));
}

TEST_F(BrowseJobsTest, AddedAndChangedGroupsAreHighlightedWhereTheyNowSort) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Meat"), QString());
    addGroup(QStringLiteral("Vegetables"), QString());
    auto w = openList();

    QTest::keyClick(w->listView(), Qt::Key_Insert);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->typeEdit(), QStringLiteral("Grains"));
    // Enter in the edit presses the form's default OK button, and the save then goes the same way
    // as a click.
    QTest::keyClick(f->typeEdit(), Qt::Key_Return); // Enter presses OK
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(groupNames(*w), (QStringList{QStringLiteral("Dairy"), QStringLiteral("Grains"),
                                           QStringLiteral("Meat"), QStringLiteral("Vegetables")}));
    // "Grains" sorts between "Dairy" and "Meat", so the new row is index 1 of Dairy, Grains, Meat,
    // Vegetables.
    EXPECT_EQ(w->list().currentRow(), 1);
    // The list gets the keyboard back by itself.
    EXPECT_TRUE(nm::testing::waitActive(w.get(), false));
    EXPECT_TRUE(w->listView()->hasFocus());

    // Change "Dairy" (row 0) into "Zest": it moves to the end and stays highlighted; its ID stays.
    w->list().setCurrentRow(0);
    QTest::keyClick(w->listView(), Qt::Key_Return, Qt::ControlModifier);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(actionText(f), QStringLiteral("Record will be Changed"));
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Dairy"));
    typeInto(f->typeEdit(), QStringLiteral("Zest"));
    typeInto(f->descriptionEdit(), QStringLiteral("Peel"));
    clickOk(f);
    // After the rename the order is Grains, Meat, Vegetables, Zest, so the changed row has moved
    // to index 3.
    EXPECT_EQ(w->list().currentRow(), 3);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Zest"));
    // Stored row 0 still carries ID 1, so a change rewrites the record in place rather than adding
    // a new one.
    EXPECT_EQ(storedGroups().at(0), (GroupRow{1, QStringLiteral("Zest"), QStringLiteral("Peel")}));

    // Enter on the list presses the default button Change; so does a double-click on a row.
    w->list().setCurrentRow(0);
    QTest::keyClick(w->listView(), Qt::Key_Return);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Grains"));
    clickCancel(f);
    // Row 1 is "Meat". Cancelling an untouched form asks nothing, so no answers are scripted here.
    nm::testing::doubleClickRow(w->listView(), 1);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Meat"));
    clickCancel(f);
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(BrowseJobsTest, OkWithoutAChangeWritesNothingAndKeepsTheHighlight) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    addGroup(QStringLiteral("Meat"), QStringLiteral("Beef"));
    auto w = openList();
    w->list().setCurrentRow(1);
    QTest::mouseClick(w->changeButton(), Qt::LeftButton);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);

    // Another copy of the program changes the record meanwhile: had the form written anything, it
    // would have met that change.
    {
        // A second Session on the same directory stands for another copy of the program. It is
        // closed at the end of the block, before OK is clicked, so only its stored change remains.
        Session other(messages, dir.path());
        store::TableManager& t = other.store().table(store::TableId::Group);
        ASSERT_TRUE(t.fetch(store::keys::Group::KEYID, {2}).ok());
        t.buffer().setText(store::fields::Group::DESCRIPTION, QStringLiteral("Pork"));
        ASSERT_TRUE(other.store().relation(store::TableId::Group).update().ok());
    }
    // Starting from None lets the test tell a Cancelled response apart from the signal never
    // firing.
    Response answered = Response::None;
    QObject::connect(&w->list(), &ListControl::updated, [&](Request, Response r) { answered = r; });
    clickOk(f);
    EXPECT_EQ(form(*w), nullptr);
    // OK with nothing changed reports Cancelled. It also writes nothing, which is why no "Record
    // Was Not Updated" notice appears despite the other copy's change.
    EXPECT_EQ(answered, Response::Cancelled);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedGroups().at(1), (GroupRow{2, QStringLiteral("Meat"), QStringLiteral("Pork")}));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Meat"));
    // The list reads the record again after the form closes, so it shows the other copy's
    // description.
    EXPECT_EQ(nm::testing::columnTexts(w->list(), 1).at(1), QStringLiteral("Pork")); // re-read
}

TEST_F(BrowseJobsTest, CancellingANewGroupAsksOnlyAfterTypingAndReleasesItsNumber) {
    addGroup(QStringLiteral("Dairy"), QString());
    auto w = openList();
    // This snapshot is compared later to prove that abandoned inserts leave no row behind.
    const QVector<GroupRow> before = storedGroups();

    // Untouched: no question, nothing left in the table.
    QTest::keyClick(w->listView(), Qt::Key_Insert);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    clickCancel(f);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedGroups(), before);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));

    // Typed into: "Save Record"; Cancel goes back to the form with the text in place.
    QTest::keyClick(w->listView(), Qt::Key_Insert);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->typeEdit(), QStringLiteral("Fish"));
    QTest::keyClicks(f->descriptionEdit(), QStringLiteral("Sea"));
    // Scripted answers are used up in order by the next questions asked. Cancel here keeps the
    // form open with the typed text in place.
    messages.script({Answer::Cancel});
    clickCancel(f);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, Kind::YesNoCancel);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Save Record"));
    EXPECT_EQ(messages.entries().at(0).text,
              QStringLiteral("Do you want to save the changes to this record?"));
    EXPECT_EQ(messages.entries().at(0).procedure, QStringLiteral("MnTJobs"));
    ASSERT_EQ(form(*w), f);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Fish"));
    EXPECT_EQ(f->descriptionEdit()->text(), QStringLiteral("Sea"));
    EXPECT_TRUE(f->typeEdit()->hasFocus());

    // The close box asks the same; No closes without saving and releases the number.
    messages.script({Answer::No});
    // Closing the window goes through the same unsaved-changes question as the Cancel button.
    f->close();
    EXPECT_EQ(form(*w), nullptr);
    // The message log is never cleared between steps, so both questions from this test appear.
    EXPECT_EQ(messages.titles(), (QStringList{QStringLiteral("Save Record"), QStringLiteral("Save Record")}));
    EXPECT_EQ(storedGroups(), before);

    // Yes saves as OK would.
    QTest::keyClick(w->listView(), Qt::Key_Insert);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->typeEdit(), QStringLiteral("Fish"));
    messages.script({Answer::Yes});
    clickCancel(f);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Fish"));
    // The released numbers were handed out again: the new group is the second one.
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{before.at(0), {2, QStringLiteral("Fish"), QString()}}));
}

TEST_F(BrowseJobsTest, CancellingAChangeAsksOnlyWhenSomethingChanged) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    auto w = openList();
    QTest::keyClick(w->listView(), Qt::Key_Return);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    // The values match what was read, so Cancel closes without a question.
    clickCancel(f);
    EXPECT_TRUE(messages.entries().isEmpty());

    QTest::keyClick(w->listView(), Qt::Key_Return);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    // Appending gives "Milk and cheese", which differs from what was read. Cancel therefore asks,
    // and No discards the edit.
    QTest::keyClicks(f->descriptionEdit(), QStringLiteral(" and cheese"));
    messages.script({Answer::No});
    clickCancel(f);
    EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Save Record")});
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Dairy"), QStringLiteral("Milk")}}));
}

TEST_F(BrowseJobsTest, DeleteAsksWithoutShowingTheFormAndKeepsTheHighlightInPlace) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Fish"), QString());
    addGroup(QStringLiteral("Meat"), QString());
    auto w = openList();
    // Row 1 is "Fish", the middle of three rows.
    w->list().setCurrentRow(1);

    // No leaves the list and table as they were, and the form never appears for a delete.
    messages.script({Answer::No});
    QTest::keyClick(w->listView(), Qt::Key_Delete);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, Kind::YesNo);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Confirm Delete"));
    EXPECT_EQ(messages.entries().at(0).text,
              QStringLiteral("Are you sure you want to delete the highlighted record?"));
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(groupNames(*w).size(), 3);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Fish"));

    messages.script({Answer::Yes});
    QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(groupNames(*w), (QStringList{QStringLiteral("Dairy"), QStringLiteral("Meat")}));
    // The row after the deleted one moves into index 1, so the highlight stays at the same index
    // and now marks "Meat".
    EXPECT_EQ(w->list().currentRow(), 1);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Meat"));

    // Deleting the last row moves the highlight to the new last one; deleting the only row empties it.
    messages.script({Answer::Yes, Answer::Yes});
    QTest::keyClick(w->listView(), Qt::Key_Delete);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));
    QTest::keyClick(w->listView(), Qt::Key_Delete);
    EXPECT_EQ(w->list().rowCount(), 0);
    EXPECT_FALSE(w->changeButton()->isEnabled());
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    EXPECT_TRUE(storedGroups().isEmpty());

    // A form ended by a delete request never opened its window, so it stored no position.
    EXPECT_FALSE(settings->value(QStringLiteral("MnTJobs"), QStringLiteral("Maximize")).isValid());
}

TEST_F(BrowseJobsTest, DeletingAGroupThatFoodsStillUseIsRefused) {
    // addGroup returns the new group's ID, and the food record uses it to point at "Fruit".
    const qint32 fruit = addGroup(QStringLiteral("Fruit"), QString());
    addGroup(QStringLiteral("Nuts"), QString());
    addFood(QStringLiteral("Apple"), fruit);
    auto w = openList();
    ASSERT_EQ(highlighted(*w), QStringLiteral("Fruit"));

    messages.script({Answer::Yes});
    QTest::keyClick(w->listView(), Qt::Key_Delete);
    // The user agrees to delete, and only then is the reference found. This gives a second
    // message, a notice, and the row stays in both list and table.
    EXPECT_EQ(messages.titles(), (QStringList{QStringLiteral("Confirm Delete"),
                                              QStringLiteral("Referential Integrity Delete Error")}));
    EXPECT_EQ(messages.entries().at(1).kind, Kind::Notice);
    EXPECT_EQ(
        messages.entries().at(1).text,
        QStringLiteral("This record is referenced from the file Food. This record cannot be deleted while "
                       "these references exist."));
    EXPECT_EQ(groupNames(*w), (QStringList{QStringLiteral("Fruit"), QStringLiteral("Nuts")}));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Fruit"));
    EXPECT_EQ(storedGroups().size(), 2);
}

TEST_F(BrowseJobsTest, DittoKeyOffersTheLastSavedGroupOfThisListOnly) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    auto w = openList();

    // Before any OK in this list: Ctrl+H blanks the field.
    QTest::keyClick(w->listView(), Qt::Key_Return);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    // Before any OK in this list the ditto copy holds nothing, so Ctrl+H blanks only the focused
    // field.
    QTest::keyClick(f->typeEdit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QString());
    EXPECT_EQ(f->descriptionEdit()->text(), QStringLiteral("Milk"));
    // The blanked name differs from "Dairy", so Cancel will ask, and No is scripted for that
    // question.
    messages.script({Answer::No});
    clickCancel(f);

    QTest::keyClick(w->listView(), Qt::Key_Insert);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->typeEdit(), QStringLiteral("Fruit"));
    QTest::keyClicks(f->descriptionEdit(), QStringLiteral("Sweet"));
    // This OK stores "Fruit"/"Sweet" both in the table and as this list's ditto copy.
    clickOk(f);

    // The next form of this list offers the saved group field by field; Ctrl+H on a button does nothing.
    QTest::keyClick(w->listView(), Qt::Key_Insert);
    f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    // With focus on a button, Ctrl+H fills no field.
    QTest::keyClick(f->okButton(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QString());
    // Ditto works field by field: only the focused field takes its saved value.
    QTest::keyClick(f->descriptionEdit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QString());
    EXPECT_EQ(f->descriptionEdit()->text(), QStringLiteral("Sweet"));
    QTest::keyClick(f->typeEdit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Fruit"));
    // The recalled values differ from the blank new record, so Cancel asks again.
    messages.script({Answer::No});
    clickCancel(f);

    // A second list window has a session, and so a ditto copy, of its own.
    auto other = openList();
    QTest::keyClick(other->listView(), Qt::Key_Insert);
    f = waitForm(*other);
    ASSERT_NE(f, nullptr);
    // The second window's session has no saved group, so Ctrl+H leaves the name blank. The
    // unchanged form then cancels without a question.
    QTest::keyClick(f->typeEdit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QString());
    clickCancel(f);
}

TEST_F(BrowseJobsTest, AChangeThatMeetsAnotherCopysChangeShowsItAndKeepsTheUsersEntriesForDitto) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    auto w = openList();
    QTest::keyClick(w->listView(), Qt::Key_Return);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);

    {
        // Another copy renames group 1 while the form still holds the values it read.
        Session other(messages, dir.path());
        store::TableManager& t = other.store().table(store::TableId::Group);
        ASSERT_TRUE(t.fetch(store::keys::Group::KEYID, {1}).ok());
        t.buffer().setText(store::fields::Group::TYPE, QStringLiteral("Milk products"));
        ASSERT_TRUE(other.store().relation(store::TableId::Group).update().ok());
    }
    typeInto(f->typeEdit(), QStringLiteral("Cheese"));
    typeInto(f->descriptionEdit(), QStringLiteral("Hard"));
    // The record changed under the form, so OK stores nothing. It shows a notice and reloads the
    // fields with the stored values while keeping the form open.
    clickOk(f);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, Kind::Notice);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Record Was Not Updated"));
    EXPECT_EQ(
        messages.entries().at(0).text,
        QStringLiteral("This record was changed by another station. Those changes will now be displayed. Use "
                       "the Ditto Button or Ctrl+H to recall your changes."));
    ASSERT_EQ(form(*w), f);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Milk products"));
    EXPECT_EQ(f->descriptionEdit()->text(), QStringLiteral("Milk"));
    EXPECT_EQ(storedGroups(),
              (QVector<GroupRow>{{1, QStringLiteral("Milk products"), QStringLiteral("Milk")}}));

    // Ctrl+H recalls the user's own entry for the focused name field only. The description keeps
    // the reloaded "Milk".
    QTest::keyClick(f->typeEdit(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->typeEdit()->text(), QStringLiteral("Cheese"));
    EXPECT_EQ(f->descriptionEdit()->text(), QStringLiteral("Milk"));
    // The form now matches the stored record it reloaded, so this OK saves without a new notice,
    // and the log stays at one entry.
    clickOk(f);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Cheese"), QStringLiteral("Milk")}}));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Cheese"));
}

TEST_F(BrowseJobsTest, IncrementalLocatorFindsTheFirstNameAtOrAfterTheTypedText) {
    for (const char* name : {"Beans", "Vanilla", "Vegetables", "Wheat"})
        addGroup(QString::fromLatin1(name), QString());
    auto w = openList();
    QTableView* view = w->listView();
    // "v" matches case-insensitively. "Vanilla" is the first name at or after it.
    QTest::keyClick(view, Qt::Key_V);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Vanilla"));
    // The search text keeps the case as typed, "vE", but compares it ignoring case. "vanilla"
    // sorts before "ve", so "Vegetables" is the first match.
    QTest::keyClicks(view, QStringLiteral("E")); // case ignored
    EXPECT_EQ(highlighted(*w), QStringLiteral("Vegetables"));
    EXPECT_EQ(w->list().searchText(), QStringLiteral("vE"));
    // Backspace trims the search to "v", and the highlight goes back to "Vanilla".
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Vanilla"));
    QTest::keyClicks(view, QStringLiteral("x"));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Wheat")); // nothing at or after "vx" but the last row
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    // After two Backspaces the search is empty. A space sorts before every letter, so the first
    // row, "Beans", matches.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(w->list().searchText(), QStringLiteral(" "));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Beans"));
    // Typing never opened a form or asked anything.
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(BrowseJobsTest, BlankNamesAreNotListedAndEqualNamesBothAre) {
    // A group stored with a blank name is kept in the table but never shown in the list.
    addGroup(QString(), QStringLiteral("no name"));
    addGroup(QStringLiteral("Nuts"), QStringLiteral("first"));
    addGroup(QStringLiteral("NUTS"), QStringLiteral("second"));
    auto w = openList();
    // "Nuts" and "NUTS" compare equal ignoring case, so the descriptions are checked to tell them
    // apart. The expected order puts the lower ID first.
    EXPECT_EQ(nm::testing::columnTexts(w->list(), 1),
              (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(storedGroups().size(), 3);

    // The form stores a blank name as it is; the group then drops out of the list.
    QTest::keyClick(w->listView(), Qt::Key_Return);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    f->typeEdit()->clear();
    // The cleared name is stored blank, so that group leaves the list and the highlight falls on
    // the remaining row at index 0.
    clickOk(f);
    EXPECT_EQ(nm::testing::columnTexts(w->list(), 1), QStringList{QStringLiteral("second")});
    EXPECT_EQ(w->list().currentRow(), 0);
    EXPECT_EQ(storedGroups().at(1), (GroupRow{2, QString(), QStringLiteral("first")}));
}

TEST_F(BrowseJobsTest, TwoListsWithFormsOpenGetTheirAnswersInTheOrderTheFormsClose) {
    addGroup(QStringLiteral("Dairy"), QString());
    auto first = openList();
    // The second window is opened last, so it takes the activation that the first list had.
    auto second = openList();

    QTest::keyClick(first->listView(), Qt::Key_Insert);
    MnTJobs* f1 = waitForm(*first);
    ASSERT_NE(f1, nullptr);
    QTest::keyClicks(f1->typeEdit(), QStringLiteral("Fish"));

    // The other list stays usable while the first one's form is open.
    EXPECT_TRUE(second->listView()->isEnabled());
    ASSERT_TRUE(nm::testing::waitActive(second.get()));
    // Return on the second list opens a Change form for "Dairy", group 1.
    QTest::keyClick(second->listView(), Qt::Key_Return);
    MnTJobs* f2 = waitForm(*second);
    ASSERT_NE(f2, nullptr);
    typeInto(f2->typeEdit(), QStringLiteral("Cheese"));

    // The form opened last closes first: only its list goes on.
    clickOk(f2);
    EXPECT_EQ(form(*second), nullptr);
    EXPECT_EQ(groupNames(*second), QStringList{QStringLiteral("Cheese")});
    ASSERT_EQ(form(*first), f1);
    EXPECT_FALSE(first->listView()->isEnabled());
    EXPECT_EQ(f1->typeEdit()->text(), QStringLiteral("Fish"));

    clickOk(f1);
    EXPECT_EQ(form(*first), nullptr);
    // The first list shows "Cheese", which the other window saved, and "Fish", which gets ID 2.
    EXPECT_EQ(groupNames(*first), (QStringList{QStringLiteral("Cheese"), QStringLiteral("Fish")}));
    EXPECT_EQ(highlighted(*first), QStringLiteral("Fish"));
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Cheese"), QString()},
                                                 {2, QStringLiteral("Fish"), QString()}}));
}

TEST_F(BrowseJobsTest, ClosingTheListClosesItsFormFirstAndMayBeRefused) {
    auto w = openList();
    QTest::keyClick(w->listView(), Qt::Key_Insert);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->typeEdit(), QStringLiteral("Fish"));

    // The list closes its open form first, and that form asks about the typed text. Cancel refuses
    // the whole close, so close() returns false and both windows stay.
    messages.script({Answer::Cancel});
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(form(*w), f);

    // No discards the new record, the form closes, and then the list closes, so nothing is stored.
    messages.script({Answer::No});
    EXPECT_TRUE(w->close());
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(messages.titles(), (QStringList{QStringLiteral("Save Record"), QStringLiteral("Save Record")}));
    EXPECT_TRUE(storedGroups().isEmpty());
}

TEST_F(BrowseJobsTest, PositionsAreKeptUnderTheProcedureNamesAndHelpOpensTheContents) {
    addGroup(QStringLiteral("Dairy"), QString());
    {
        auto w = openList();
        // F1 in the list and F12 in the form each record one help request. The request carries an
        // empty topic, and that is how the contents are asked for.
        QTest::keyClick(w->listView(), Qt::Key_F1);
        EXPECT_EQ(help.topics, QStringList{QString()});
        QTest::keyClick(w->listView(), Qt::Key_Return);
        MnTJobs* f = waitForm(*w);
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f->typeEdit(), Qt::Key_F12);
        EXPECT_EQ(help.topics, (QStringList{QString(), QString()}));
        // After the form is moved and cancelled, its position is stored under "MnTJobs". The list
        // has not closed yet, so nothing is stored under "BrowseJobs" until it does.
        f->move(40, 50);
        clickCancel(f);
        EXPECT_EQ(settings->value(QStringLiteral("MnTJobs"), QStringLiteral("Maximize")).toString(),
                  QStringLiteral("No"));
        EXPECT_FALSE(settings->value(QStringLiteral("BrowseJobs"), QStringLiteral("Maximize")).isValid());

        const DialogUnits du(w->font());
        w->resize(du.size(500, 400));
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->response(), Response::Completed);
    }
    EXPECT_EQ(settings->value(QStringLiteral("BrowseJobs"), QStringLiteral("Maximize")).toString(),
              QStringLiteral("No"));
    // The stored width is 500, the dialog-unit width the window was resized to, and reopening
    // restores that size.
    EXPECT_EQ(settings->value(QStringLiteral("BrowseJobs"), QStringLiteral("Width")).toInt(), 500);

    auto again = openList();
    const DialogUnits du(again->font());
    EXPECT_EQ(again->size(), du.size(500, 400));
}

TEST_F(BrowseJobsTest, ResizingKeepsTheListInItsFrameAndTheButtonsAtTheBottom) {
    auto w = openList();
    const DialogUnits du(w->font());
    // GROUPMAIN is the frame around the list. Its geometry is the reference for where the list and
    // the buttons must stay.
    QWidget* group = w->findChild<QWidget*>(QStringLiteral("GROUPMAIN"));
    ASSERT_NE(group, nullptr);
    const QRect list0 = w->listView()->geometry();
    const QRect group0 = group->geometry();
    const QRect insert0 = w->insertButton()->geometry();
    const QRect close0 = w->closeButton()->geometry();
    const QSize size0 = w->size();

    w->resize(size0 + QSize(200, 100));
    const QRect group1 = group->geometry();
    // The frame grows by exactly as much as the window does.
    EXPECT_EQ(group1.size(), group0.size() + QSize(200, 100));
    const QRect list1 = w->listView()->geometry();
    EXPECT_EQ(list1.topLeft(), list0.topLeft());
    // The list keeps its top-left corner and its gap to the frame's bottom edge, and it keeps its
    // share of the frame's width to within 1%.
    EXPECT_EQ(group1.bottom() - list1.bottom(), group0.bottom() - list0.bottom());
    EXPECT_NEAR(double(list1.width()) / group1.width(), double(list0.width()) / group0.width(), 0.01);
    EXPECT_EQ(w->insertButton()->size(), insert0.size());
    EXPECT_EQ(w->insertButton()->x(), insert0.x());
    // Buttons keep their size and left edge, and they keep their distance from the bottom, so they
    // move down with it.
    EXPECT_EQ(group1.bottom() - w->insertButton()->geometry().bottom(), group0.bottom() - insert0.bottom());
    EXPECT_EQ(w->closeButton()->x(), close0.x());
    EXPECT_EQ(w->height() - w->closeButton()->y(), size0.height() - close0.y());

    w->resize(du.size(100, 100));
    // A size below the minimum is raised back to the 388 by 329 dialog-unit minimum.
    EXPECT_EQ(w->size(), du.size(388, 329));
}

TEST_F(BrowseJobsTest, FocusedInputControlsAreHighlightedYellow) {
    addGroup(QStringLiteral("Dairy"), QString());
    auto w = openList();
    ASSERT_TRUE(w->listView()->hasFocus());
    // The focused list is painted in the highlight colour, but its header is not.
    EXPECT_EQ(w->listView()->palette().color(QPalette::Base), FocusHighlight::colour());
    EXPECT_NE(w->listView()->horizontalHeader()->palette().color(QPalette::Button), FocusHighlight::colour());
    QTest::keyClick(w->listView(), Qt::Key_Return);
    MnTJobs* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    const QColor normal = f->descriptionEdit()->palette().color(QPalette::Base);
    EXPECT_NE(normal, FocusHighlight::colour());
    // The type edit holds focus when the form opens, so it starts highlighted while the
    // description edit shows the normal colour.
    EXPECT_EQ(f->typeEdit()->palette().color(QPalette::Base), FocusHighlight::colour());
    f->descriptionEdit()->setFocus();
    // Moving focus moves the highlight: the new field takes it and the old one goes back to
    // normal.
    EXPECT_EQ(f->descriptionEdit()->palette().color(QPalette::Base), FocusHighlight::colour());
    EXPECT_EQ(f->typeEdit()->palette().color(QPalette::Base), normal);
    f->okButton()->setFocus();
    EXPECT_EQ(f->descriptionEdit()->palette().color(QPalette::Base), normal);
    // Buttons are never highlighted: a focused OK keeps the application's normal button colour.
    EXPECT_EQ(f->okButton()->palette().color(QPalette::Button),
              QApplication::palette().color(QPalette::Button));
    clickCancel(f);
}

} // namespace
