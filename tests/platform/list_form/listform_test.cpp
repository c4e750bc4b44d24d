// The shared list and form behaviour on small test windows: batch insert, picking and view-only lists,
// store refusals with their messages, a list inside a form, column auto-size and window positions.

#include "testwindows.h"

#include "platform/dialogunits.h"
#include "store/transaction.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <optional>

using namespace nm;
using namespace nm::platform;
using namespace nm::testing;

namespace {

using Kind = ScriptedMessages::Kind;

class ListFormTest : public WindowTest {
protected:
    // Sets the request on the session before the list is built, so the window starts as a picking
    // list for Select or a view-only list for View. Activation is checked with EXPECT because
    // gtest's ASSERT macros only compile in functions returning void.
    std::unique_ptr<TestGroupList> openList(UpdateProcedure procedure, Request request = Request::None) {
        auto session = newSession();
        session->request = request;
        auto w = std::make_unique<TestGroupList>(services, std::move(session), std::move(procedure));
        w->show();
        EXPECT_TRUE(waitActive(w.get()));
        return w;
    }
    // Wraps the usual TestGroupForm procedure, so a test that only changes the insert mode or the
    // presets need not write a procedure of its own.
    std::unique_ptr<TestGroupList> openList(GroupFormOptions options = {}, Request request = Request::None) {
        return openList(TestGroupForm::procedure(services, std::move(options)), request);
    }
    // qobject_cast gives nullptr both when no form is open and when the open form is of another
    // class, so comparing with nullptr checks that the list's form has closed.
    static TestGroupForm* form(TestGroupList& w) { return qobject_cast<TestGroupForm*>(w.list().openForm()); }
    static QString highlighted(TestGroupList& w) { return highlightedText(w.list()); }
};

// Zucchini is stored first with ID 1, so the three batch records take IDs 2, 3 and 4 in the order
// they are typed, not in the sorted order the list shows.
TEST_F(ListFormTest, BatchInsertStaysOpenAndCancelOnTheUntouchedNextRecordHighlightsTheLastAdded) {
    addGroup(QStringLiteral("Zucchini"), QString());
    auto w = openList(GroupFormOptions{InsertMode::Batch, {}});
    QTest::keyClick(w->view, Qt::Key_Insert);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    // Each pass fills the form that batch mode left open after the previous OK, and the ASSERT at
    // the end of each pass checks it is still the same form object.
    for (const char* name : {"Beans", "Apples", "Carrots"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(f->action->text(), QStringLiteral("Record will be Added"));
        EXPECT_TRUE(f->type->text().isEmpty());
        QTest::keyClicks(f->type, QString::fromLatin1(name));
        // Ctrl+H in the description offers the previous record's value.
        QTest::keyClick(f->description, Qt::Key_H, Qt::ControlModifier);
        // Appending '+' to what Ctrl+H brought makes the chain visible: Beans gets an empty value
        // plus '+', Apples gets Beans's '+' plus '+' giving '++', and Carrots gets '+++', as
        // storedGroups checks below.
        f->description->setText(f->description->text() + QLatin1Char('+'));
        QTest::mouseClick(f->ok, Qt::LeftButton);
        ASSERT_EQ(form(*w), f);
    }
    // The list is still waiting for its form.
    EXPECT_EQ(w->list().rowCount(), 1);
    // Cancel on the fresh record primed after the third OK closes the form without a question, so
    // no message is recorded.
    QTest::mouseClick(f->cancel, Qt::LeftButton);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(highlighted(*w), QStringLiteral("Carrots"));
    EXPECT_EQ(columnTexts(w->list(), 0),
              (QStringList{QStringLiteral("Apples"), QStringLiteral("Beans"), QStringLiteral("Carrots"),
                           QStringLiteral("Zucchini")}));
    // The fourth, primed record was released: the table holds exactly the four groups.
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Zucchini"), QString()},
                                                 {2, QStringLiteral("Beans"), QStringLiteral("+")},
                                                 {3, QStringLiteral("Apples"), QStringLiteral("++")},
                                                 {4, QStringLiteral("Carrots"), QStringLiteral("+++")}}));
}

TEST_F(ListFormTest, AViewOnlyListCallsNoFormAndReservesNothing) {
    addGroup(QStringLiteral("Dairy"), QString());
    // Counts calls of the wrapped procedure; it stays 0 only if the list never starts a form.
    int formsStarted = 0;
    auto w = openList(
        [&](Session& s, QWidget* c, UpdateDone d) {
            ++formsStarted;
            return TestGroupForm::procedure(services)(s, c, std::move(d));
        },
        Request::View);
    EXPECT_TRUE(w->select->isHidden());
    QList<Response> answers;
    // Collects every response the list reports through updated, one per refused attempt.
    QObject::connect(&w->list(), &ListControl::updated, [&](Request, Response r) { answers << r; });
    // Four attempts follow: Insert, Ctrl+Return, Delete and the Add button. Each is answered
    // Cancelled without a form and without a message, so the answers hold four Cancelled.
    QTest::keyClick(w->view, Qt::Key_Insert);
    QTest::keyClick(w->view, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(w->view, Qt::Key_Delete);
    QTest::mouseClick(w->insert, Qt::LeftButton);
    EXPECT_EQ(formsStarted, 0);
    EXPECT_EQ(answers, (QList<Response>{Response::Cancelled, Response::Cancelled, Response::Cancelled,
                                        Response::Cancelled}));
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Dairy"), QString()}}));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));
}

TEST_F(ListFormTest, APickingListSelectsWithEnterOrDoubleClickAndCloseCancels) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Meat"), QString());
    {
        auto w = openList(GroupFormOptions{}, Request::Select);
        EXPECT_FALSE(w->select->isHidden());
        EXPECT_TRUE(w->select->isEnabled());
        // A picking list makes Select its default button, which is why Return on the view selects.
        EXPECT_EQ(w->list().defaultButton(), w->select);
        QTest::mouseClick(w->view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_NE(w->list().contextMenu(), nullptr);
        EXPECT_EQ(w->list().contextMenu()->actions().size(), 4);
        // The menu is closed before the Return key press that follows, so the keystroke goes to
        // the view.
        w->list().contextMenu()->close();
        // Sorted by name the rows are Dairy then Meat, so row 1 is Meat.
        w->list().setCurrentRow(1);
        QTest::keyClick(w->view, Qt::Key_Return);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->response(), Response::Completed);
        EXPECT_EQ(w->session().response, Response::Completed);
        // Selecting leaves the picked record in the session's Group buffer, where the caller reads
        // it.
        EXPECT_EQ(w->session().store().buffer(store::TableId::Group).text(store::fields::Group::TYPE),
                  QStringLiteral("Meat"));
        EXPECT_EQ(form(*w), nullptr);
    }
    {
        auto w = openList(GroupFormOptions{}, Request::Select);
        doubleClickRow(w->view, 0);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->response(), Response::Completed);
        EXPECT_EQ(form(*w), nullptr);
    }
    {
        auto w = openList(GroupFormOptions{}, Request::Select);
        // Close on a picking list means nothing was picked, so it answers Cancelled.
        QTest::mouseClick(w->close, Qt::LeftButton);
        EXPECT_EQ(w->response(), Response::Cancelled);
    }
    {
        // A plain list's Close answers completed.
        auto w = openList();
        QTest::mouseClick(w->close, Qt::LeftButton);
        EXPECT_EQ(w->response(), Response::Completed);
    }
}

TEST_F(ListFormTest, APickingListWithoutRowsDisablesSelect) {
    auto w = openList(GroupFormOptions{}, Request::Select);
    EXPECT_FALSE(w->select->isHidden());
    // With no rows Select stays visible but disabled, and Return does not close the window.
    EXPECT_FALSE(w->select->isEnabled());
    QTest::keyClick(w->view, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ListFormTest, ADuplicateKeyKeepsTheFormOpenWithTheEntries) {
    addGroup(QStringLiteral("Dairy"), QString());
    // A form whose presets give the new record an ID that is taken.
    GroupFormOptions options;
    // Dairy already holds ID 1, so the insert of Fish collides on the key named By Group.
    options.preset = [](store::Record& r) { r.setInteger(store::fields::Group::KEYIDGROUP, 1); };
    auto w = openList(options);
    QTest::keyClick(w->view, Qt::Key_Insert);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->type, QStringLiteral("Fish"));
    QTest::mouseClick(f->ok, Qt::LeftButton);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, Kind::Notice);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Duplicate Key Error"));
    EXPECT_EQ(messages.entries().at(0).text,
              QStringLiteral("Adding this record creates a duplicate entry for the key: By Group"));
    EXPECT_EQ(messages.entries().at(0).procedure, QStringLiteral("TestGroupForm"));
    // The refused insert leaves the form open with Fish still typed, ready to be changed.
    ASSERT_EQ(form(*w), f);
    EXPECT_EQ(f->type->text(), QStringLiteral("Fish"));

    // The one scripted No answers the question Cancel raises about the unsaved record and discards
    // it, so only Dairy is stored.
    messages.script({Answer::No});
    QTest::mouseClick(f->cancel, Qt::LeftButton);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Dairy"), QString()}}));
}

// Another copy of the program holds the write lock on the files until `release` is called.
class LockHolder {
public:
    // A second Session on the same folder begins a transaction and writes inside it through
    // primeAutoInc, so that session holds the write lock until the transaction is rolled back.
    LockHolder(ScriptedMessages& messages, const QString& dir) : m_session(messages, dir) {
        store::DataStore& ds = m_session.store();
        EXPECT_TRUE(ds.relation(store::TableId::Group).open().ok());
        m_tx.emplace(ds);
        EXPECT_TRUE(m_tx->begun().ok());
        store::TableManager& t = ds.table(store::TableId::Group);
        EXPECT_TRUE(t.primeAutoInc().ok()); // writes inside the open transaction
    }
    ~LockHolder() { release(); }
    // release can be called more than once: after the first call m_tx is empty and the rollback is
    // skipped. The rollback undoes the priming, so the holder stores nothing.
    void release() {
        if (m_tx) {
            EXPECT_TRUE(m_tx->rollback().ok());
        }
        m_tx.reset();
    }

private:
    Session m_session;
    // Declared after m_session, so it is destroyed first and the transaction never outlives the
    // store it runs on.
    std::optional<store::Transaction> m_tx;
};

TEST_F(ListFormTest, UpdateAndDeleteFailuresAskToTryAgain) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    auto w = openList();
    // Both waits are shortened, so each write against the held lock gives up quickly rather than
    // waiting for the lock.
    w->session().store().setBusyTimeout(20);
    w->session().store().setLockRecoveryTime(20);
    // Return on the highlighted Dairy row opens its form to change it.
    QTest::keyClick(w->view, Qt::Key_Return);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    // The text is appended to the loaded Milk, giving Milk shake, as checked further down.
    QTest::keyClicks(f->description, QStringLiteral(" shake"));

    // Every file exists before another copy takes the lock.
    for (store::TableId id : store::allTables())
        ASSERT_TRUE(w->session().store().table(id).open().ok());
    // Held through a unique_ptr and freed by an explicit release at the end, after both the update
    // and the delete have failed.
    auto lock = std::make_unique<LockHolder>(messages, dir.path());
    // Yes tries again; Cancel stays in the form.
    messages.script({Answer::Yes, Answer::Cancel});
    // The first refusal is answered Yes and the save is tried again. The second is answered
    // Cancel, so two Record Update Error questions are recorded and the form stays.
    QTest::mouseClick(f->ok, Qt::LeftButton);
    EXPECT_EQ(messages.titles(),
              (QStringList{QStringLiteral("Record Update Error"), QStringLiteral("Record Update Error")}));
    EXPECT_EQ(messages.entries().at(0).kind, Kind::YesNoCancel);
    EXPECT_EQ(
        messages.entries().at(0).text,
        QStringLiteral("An error was experienced changing this record. Do you want to try to save again?"));
    ASSERT_EQ(form(*w), f);
    EXPECT_EQ(f->description->text(), QStringLiteral("Milk shake"));

    // No gives up through Cancel and closing: the unsaved change is offered once more.
    messages.clearEntries();
    messages.script({Answer::No, Answer::No});
    // The first No stops retrying. The form then asks Save Record about the unsaved change, and
    // the second No discards it and closes the form.
    QTest::mouseClick(f->ok, Qt::LeftButton);
    EXPECT_EQ(messages.titles(),
              (QStringList{QStringLiteral("Record Update Error"), QStringLiteral("Save Record")}));
    EXPECT_EQ(form(*w), nullptr);

    // A delete that fails asks to try again; No leaves the record and its row.
    messages.clearEntries();
    messages.script({Answer::Yes, Answer::Yes, Answer::No});
    // The three answers are taken in order: Yes confirms the delete, Yes tries again after the
    // first failure, and No gives up after the second.
    QTest::keyClick(w->view, Qt::Key_Delete);
    EXPECT_EQ(messages.titles(),
              (QStringList{QStringLiteral("Confirm Delete"), QStringLiteral("Record Delete Error"),
                           QStringLiteral("Record Delete Error")}));
    EXPECT_EQ(messages.entries().at(1).kind, Kind::YesNo);
    EXPECT_EQ(messages.entries().at(1).text,
              QStringLiteral(
                  "An error was experienced deleting this record. Do you want to try to delete it again?"));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));

    lock->release();
    // After the lock is released the row is unchanged: neither the change nor the delete reached
    // the file, and the holder's rollback left nothing behind.
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Dairy"), QStringLiteral("Milk")}}));
}

TEST_F(ListFormTest, AListThatCannotBeReadAgainSaysSoAndKeepsTheRowsItShows) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Fruit"), QString());
    auto w = openList();
    const QStringList shown{QStringLiteral("Dairy"), QStringLiteral("Fruit")};
    ASSERT_EQ(columnTexts(w->list(), 0), shown);

    // Another program writes over the start of the file while the list is open.
    QFile file(dir.filePath(QStringLiteral("GROUP.TPS")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites the first 100 bytes of the group file while the list still shows its rows.
    ASSERT_EQ(file.write(QByteArray(100, 'x')), 100);
    file.close();
    w->list().refresh();

    ASSERT_EQ(messages.entries().size(), 1) << messages.titles().join(QLatin1Char('|')).toStdString();
    const ScriptedMessages::Entry& e = messages.entries().at(0);
    EXPECT_EQ(e.kind, Kind::Notice);
    EXPECT_EQ(e.title, QStringLiteral("File Access Error"));
    // The message names the file and ends with the store's own error text.
    EXPECT_EQ(e.text,
              QStringLiteral("The list could not be read from GROUP.TPS.  Error: file is not a database."));
    // The failed read keeps the rows already shown and the highlight on Dairy instead of emptying
    // the list.
    EXPECT_EQ(columnTexts(w->list(), 0), shown);
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));
}

TEST_F(ListFormTest, AFailedPrimingCallsNoForm) {
    addGroup(QStringLiteral("Dairy"), QString());
    int formsStarted = 0;
    auto w = openList([&](Session& s, QWidget* c, UpdateDone d) {
        ++formsStarted;
        return TestGroupForm::procedure(services)(s, c, std::move(d));
    });
    w->session().store().setBusyTimeout(20);
    w->session().store().setLockRecoveryTime(20);
    for (store::TableId id : store::allTables())
        ASSERT_TRUE(w->session().store().table(id).open().ok());
    // Held for the whole test, so the priming that Insert does before calling the form is refused.
    LockHolder lock(messages, dir.path());
    messages.script({Answer::No});
    QTest::keyClick(w->view, Qt::Key_Insert); // the store asks "Auto Increment Error"; No gives up
    EXPECT_EQ(formsStarted, 0);
    EXPECT_TRUE(messages.titles().contains(QStringLiteral("Auto Increment Error")));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Dairy"));
    // After the refusal the view is enabled again, so the list is not left waiting for a form that
    // never started.
    EXPECT_TRUE(w->view->isEnabled());
}

TEST_F(ListFormTest, AnInsertThatTheStoreRefusesKeepsTheFormOpen) {
    auto w = openList();
    // Only the busy timeout is shortened here, and the lock is held only for the first OK.
    w->session().store().setBusyTimeout(20);
    for (store::TableId id : store::allTables())
        ASSERT_TRUE(w->session().store().table(id).open().ok());
    QTest::keyClick(w->view, Qt::Key_Insert);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->type, QStringLiteral("Fish"));
    {
        LockHolder lock(messages, dir.path());
        QTest::mouseClick(f->ok, Qt::LeftButton);
    }
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, Kind::Notice);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Record Insert Error"));
    // The store's error text sits between 'Error: ' and the final full stop, so only the fixed
    // start and end are checked.
    EXPECT_TRUE(messages.entries().at(0).text.startsWith(
        QStringLiteral("An error was experienced during the creation of a record.\nFile: Group\nError: ")));
    EXPECT_TRUE(messages.entries().at(0).text.endsWith(QLatin1Char('.')));
    ASSERT_EQ(form(*w), f);
    EXPECT_EQ(f->type->text(), QStringLiteral("Fish"));

    QTest::mouseClick(f->ok, Qt::LeftButton);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(w->session().response, Response::Completed);
    // Fish gets ID 1: the table was empty, and the refused first attempt stored nothing.
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Fish"), QString()}}));
}

TEST_F(ListFormTest, AViewRequestShowsTheRecordAndStoresNothing) {
    addGroup(QStringLiteral("Dairy"), QStringLiteral("Milk"));
    auto session = newSession();
    // Loads record 1 into the session's buffer, since a View request shows the record already
    // there.
    ASSERT_TRUE(session->store().table(store::TableId::Group).fetch(store::keys::Group::KEYID, {1}).ok());
    QWidget caller;
    caller.show();
    // Runs once through Cancel and once through OK. Edits made in a view both times must be
    // dropped.
    for (bool viaOk : {false, true}) {
        SCOPED_TRACE(viaOk ? "OK" : "Cancel");
        Response answer = Response::None;
        auto call = UpdateCall::start(*session, Request::View, TestGroupForm::procedure(services), &caller,
                                      [&](Response r) { answer = r; });
        auto* f = qobject_cast<TestGroupForm*>(call->form());
        ASSERT_NE(f, nullptr);
        // The form took the request: the session's values are back at 0 while it runs.
        EXPECT_EQ(session->request, Request::None);
        EXPECT_EQ(f->action->text(), QStringLiteral("View Record"));
        EXPECT_EQ(f->type->text(), QStringLiteral("Dairy"));
        QTest::keyClicks(f->type, QStringLiteral(" products"));
        QTest::mouseClick(viaOk ? f->ok : f->cancel, Qt::LeftButton);
        EXPECT_TRUE(call->finished());
        // A view answers Cancelled even when it is left through OK.
        EXPECT_EQ(answer, Response::Cancelled);
        EXPECT_EQ(session->response, Response::Cancelled);
    }
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedGroups(), (QVector<GroupRow>{{1, QStringLiteral("Dairy"), QStringLiteral("Milk")}}));
}

TEST_F(ListFormTest, AnotherSortOrderKeepsTheHighlightedRecordAndItsOwnSearchText) {
    addGroup(QStringLiteral("Beans"), QString());
    addGroup(QStringLiteral("Apples"), QString());
    addGroup(QStringLiteral("Carrots"), QString());
    auto w = openList();
    ListControl& list = w->list();
    // A second sort order by ID, showing the type, with a step locator. Order 0 sorts by name,
    // which puts Beans on row 1.
    list.addSortOrder({store::keys::Group::KEYID, store::fields::Group::TYPE, LocatorKind::Step});
    QTest::keyClicks(w->view, QStringLiteral("b"));
    ASSERT_EQ(highlighted(*w), QStringLiteral("Beans"));
    EXPECT_EQ(list.currentRow(), 1);

    // By ID the rows are Beans (1), Apples (2) and Carrots (3). Beans stays highlighted, now on
    // row 0, and this order starts with an empty search text.
    list.setSortOrder(1);
    EXPECT_EQ(columnTexts(list, 0),
              (QStringList{QStringLiteral("Beans"), QStringLiteral("Apples"), QStringLiteral("Carrots")}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.searchText(), QString());
    QTest::keyClicks(w->view, QStringLiteral("c"));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Carrots"));

    // Back on the name order the highlight follows Carrots to row 2, and the search text typed in
    // that order, b, returns.
    list.setSortOrder(0);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.searchText(), QStringLiteral("b"));
}

TEST_F(ListFormTest, AfterEveryReadTheBufferHoldsTheHighlightedRecord) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Meat"), QString());
    auto w = openList();
    QList<int> moves;
    QObject::connect(&w->list(), &ListControl::highlightChanged, [&](int row) { moves << row; });
    {
        // Another session renames Dairy to Cheese and is closed again before the list refreshes.
        Session other(messages, dir.path());
        store::TableManager& t = other.store().table(store::TableId::Group);
        ASSERT_TRUE(t.fetch(store::keys::Group::KEYID, {1}).ok());
        t.buffer().setText(store::fields::Group::TYPE, QStringLiteral("Cheese"));
        ASSERT_TRUE(other.store().relation(store::TableId::Group).update().ok());
    }
    w->list().refresh();
    // The refresh reports the highlight once, on row 0, although the row did not move, and it
    // reads the new text into the buffer.
    EXPECT_EQ(moves, QList<int>{0});
    EXPECT_EQ(w->session().store().buffer(store::TableId::Group).text(store::fields::Group::TYPE),
              QStringLiteral("Cheese"));
    // Moving down reads Meat into the buffer as well, so the buffer always matches the highlighted
    // row.
    QTest::keyClick(w->view, Qt::Key_Down);
    EXPECT_EQ(moves, (QList<int>{0, 1}));
    EXPECT_EQ(w->session().store().buffer(store::TableId::Group).text(store::fields::Group::TYPE),
              QStringLiteral("Meat"));
}

// A form with a list of its own, as the recipe form holds its ingredients.
class HostForm : public UpdateForm {
public:
    // An update form over the Recepie table that holds an embedded list of groups, used to check
    // how the two block and close each other.
    HostForm(Services& services, Session& session, QWidget* caller)
        : UpdateForm(services, session, QStringLiteral("HostForm"), store::TableId::Recepie, caller) {
        name = new QLineEdit(this);
        name->setGeometry(10, 10, 200, 20);
        view = new QTableView(this);
        view->setGeometry(10, 40, 300, 120);
        insert = new QPushButton(QStringLiteral("&Add"), this);
        insert->setGeometry(10, 170, 60, 24);
        change = new QPushButton(QStringLiteral("&Change"), this);
        change->setGeometry(80, 170, 60, 24);
        remove = new QPushButton(QStringLiteral("&Delete"), this);
        remove->setGeometry(150, 170, 60, 24);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(10, 210, 60, 24);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setGeometry(80, 210, 60, 24);
        resize(330, 250);
        setControls(ok, cancel, nullptr, name);
        bindText(name, store::fields::Recepie::NAME, true);
        list = new ListControl(session, store::TableId::Group, view, this);
        // The list gets Add, Change and Delete but no Select and no Close, so it has no default
        // button of its own.
        list->setButtons({insert, change, remove, nullptr, nullptr});
        list->setColumns({{QStringLiteral("Group"), store::fields::Group::TYPE, 80, 20}});
        list->addSortOrder({store::keys::Group::KEYNAME, store::fields::Group::TYPE, LocatorKind::Step});
        list->setUpdateProcedure(TestGroupForm::procedure(services));
        // Registered with the form, so the form is disabled while the list's form is open, and
        // closing the form closes that one first.
        addEmbeddedList(list);
    }

    QLineEdit* name;
    QTableView* view;
    QPushButton *insert, *change, *remove, *ok, *cancel;
    ListControl* list;

protected:
    // Each time the form's record is prepared, the embedded list reads its rows again and
    // highlights the first.
    void recordPrepared() override { list->refresh(Highlight::First); }
};

TEST_F(ListFormTest, AListInsideAFormBlocksTheFormWhileItsOwnFormIsOpen) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Vegetables"), QString());
    auto session = newSession();
    QWidget caller;
    caller.show();
    // The Recepie record is primed before the Insert request starts, the step the list itself does
    // before calling its form.
    ASSERT_TRUE(session->store().table(store::TableId::Recepie).primeAutoInc().ok());
    Response answer = Response::None;
    auto call = UpdateCall::start(*session, Request::Insert, UpdateForm::procedure<HostForm>(services),
                                  &caller, [&](Response r) { answer = r; });
    auto* host = dynamic_cast<HostForm*>(call->form());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->list->rowCount(), 2);

    // The step locator jumps on one character.
    QTest::keyClicks(host->view, QStringLiteral("v"));
    EXPECT_EQ(highlightedText(*host->list), QStringLiteral("Vegetables"));

    QTest::keyClick(host->view, Qt::Key_Insert);
    auto* inner = qobject_cast<TestGroupForm*>(host->list->openForm());
    ASSERT_NE(inner, nullptr);
    // While the inner form is open the host's OK, its name field and its list are all disabled;
    // only the inner form takes input.
    EXPECT_FALSE(host->ok->isEnabled());
    EXPECT_FALSE(host->name->isEnabled());
    EXPECT_FALSE(host->view->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    QTest::keyClicks(inner->type, QStringLiteral("Fish"));

    // Closing the outer form first closes the inner one, which asks about its own record.
    messages.script({Answer::Cancel});
    // The inner form's question is answered Cancel, so the host refuses to close and the inner
    // form stays open.
    EXPECT_FALSE(host->requestClose());
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).procedure, QStringLiteral("TestGroupForm"));
    ASSERT_EQ(host->list->openForm(), inner);

    QTest::mouseClick(inner->ok, Qt::LeftButton);
    EXPECT_EQ(host->list->openForm(), nullptr);
    EXPECT_TRUE(host->ok->isEnabled());
    EXPECT_TRUE(host->name->isEnabled());
    EXPECT_EQ(highlightedText(*host->list), QStringLiteral("Fish"));
    // Saving the inner record does not finish the host call, so no response has arrived yet.
    EXPECT_EQ(answer, Response::None);

    // The list has no default button of its own: Enter goes on to the form's OK.
    QTest::keyClicks(host->name, QStringLiteral("Stew"));
    // Return on the list reaches the host's OK, which saves the name Stew and completes the call.
    QTest::keyClick(host->view, Qt::Key_Return);
    EXPECT_EQ(answer, Response::Completed);
    EXPECT_TRUE(call->finished());
    EXPECT_EQ(session->store().buffer(store::TableId::Recepie).text(store::fields::Recepie::NAME),
              QStringLiteral("Stew"));
}

TEST_F(ListFormTest, DoubleClickOnAHeaderBorderFitsTheColumnToItsContents) {
    addGroup(QStringLiteral("Dairy"),
             QStringLiteral("A description far wider than the sixty units of its column"));
    auto w = openList();
    QHeaderView* header = w->view->horizontalHeader();
    const int before = header->sectionSize(1);
    // The last pixel of section 1 lies on its right border, where a double click fits the column.
    const int border = header->sectionViewportPosition(1) + before - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(border, header->height() / 2));
    EXPECT_GT(header->sectionSize(1), before);
    const QString text = w->list().model().index(0, 1).data().toString();
    EXPECT_GE(header->sectionSize(1), w->view->fontMetrics().horizontalAdvance(text));
    // The new width covers the text plus at most 40 pixels of margin.
    EXPECT_LT(header->sectionSize(1), w->view->fontMetrics().horizontalAdvance(text) + 40);
}

TEST_F(ListFormTest, AMaximizedListOpensMaximizedAgain) {
    {
        auto w = openList();
        w->showMaximized();
        QTest::mouseClick(w->close, Qt::LeftButton);
    }
    // Closing a maximized list records Maximize as Yes under the window's name, and the next list
    // opens maximized.
    EXPECT_EQ(settings->value(QStringLiteral("TestGroupList"), QStringLiteral("Maximize")).toString(),
              QStringLiteral("Yes"));
    auto w = openList();
    EXPECT_TRUE(w->isMaximized());
}

TEST_F(ListFormTest, InsideAMultipleDocumentAreaTheSubWindowKeepsThePositionAndClosesTheFormFirst) {
    addGroup(QStringLiteral("Dairy"), QString());
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    auto* w = new TestGroupList(services, newSession(), TestGroupForm::procedure(services));
    QMdiSubWindow* sub = area.addSubWindow(w);
    // The sub-window and the list inside it are deleted once closed; the QPointer tells whether
    // that has happened.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    sub->move(30, 40);
    QPointer<TestGroupList> alive(w);

    QTest::keyClick(w->view, Qt::Key_Return);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    // Typing changes the record, so closing must ask about it.
    QTest::keyClicks(f->type, QStringLiteral("x"));
    messages.script({Answer::Cancel});
    // Cancel to the form's question refuses the close of the whole sub-window.
    EXPECT_FALSE(sub->close());
    ASSERT_TRUE(alive);
    EXPECT_EQ(form(*w), f);
    EXPECT_FALSE(w->close->isEnabled()); // the list takes no input meanwhile
    messages.script({Answer::No});
    // No discards the change, the form closes, and the sub-window closes with it.
    EXPECT_TRUE(sub->close());
    // Runs the deferred deletion now, so the QPointer is null when it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    const DialogUnits du(windowFont());
    // The position is saved in dialog units, converted from the 30 and 40 pixels the sub-window
    // was moved to.
    EXPECT_EQ(settings->value(QStringLiteral("TestGroupList"), QStringLiteral("XPos")).toInt(), du.toX(30));
    EXPECT_EQ(settings->value(QStringLiteral("TestGroupList"), QStringLiteral("YPos")).toInt(), du.toY(40));
}

TEST_F(ListFormTest, ComingBackToTheListShowsWhatOthersStoredMeanwhileButNotWhileItsFormIsOpen) {
    addGroup(QStringLiteral("Dairy"), QString());
    addGroup(QStringLiteral("Meat"), QString());
    auto w = openList();
    QTest::keyClick(w->view, Qt::Key_Down);
    ASSERT_EQ(highlighted(*w), QStringLiteral("Meat"));
    QWidget elsewhere;
    // A failed ASSERT here returns only from the lambda, not from the test, yet it is still
    // reported as a failure.
    auto goAwayAndBack = [&] {
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(waitActive(&elsewhere));
        w->activateWindow();
        ASSERT_TRUE(waitActive(w.get()));
    };

    // Nothing changed: the rows are not read again, and the highlight stays.
    goAwayAndBack();
    EXPECT_EQ(columnTexts(w->list(), 0), (QStringList{QStringLiteral("Dairy"), QStringLiteral("Meat")}));

    // Another program stores a group: it shows on coming back, the same record still highlighted.
    addGroup(QStringLiteral("Apples"), QString());
    goAwayAndBack();
    EXPECT_EQ(columnTexts(w->list(), 0),
              (QStringList{QStringLiteral("Apples"), QStringLiteral("Dairy"), QStringLiteral("Meat")}));
    EXPECT_EQ(highlighted(*w), QStringLiteral("Meat"));

    // While the list's form is open, its rows stay as they are until the form returns.
    QTest::keyClick(w->view, Qt::Key_Return);
    TestGroupForm* f = form(*w);
    ASSERT_NE(f, nullptr);
    addGroup(QStringLiteral("Bread"), QString());
    // While the form is open, refreshIfChanged leaves the three rows as they are.
    w->list().refreshIfChanged();
    EXPECT_EQ(w->list().rowCount(), 3);
    QTest::mouseClick(f->cancel, Qt::LeftButton);
    ASSERT_EQ(form(*w), nullptr);
    // Once the form has returned, the Bread stored meanwhile is read and the list shows four rows.
    EXPECT_EQ(w->list().rowCount(), 4);
    EXPECT_TRUE(messages.entries().isEmpty()) << titles().join(QLatin1Char(',')).toStdString();
}

} // namespace
