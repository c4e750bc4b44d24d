// Table managers and relation managers on real files.

#include "fixture.h"

#include "store/sqlutil.h"
#include "store/synccount.h"

#include <QFileInfo>

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Decodes the literal as UTF-8, so names such as "äpfel" or "ΣΟΦΊΑ" reach QString intact whatever
// the source's narrow encoding is taken to be.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Adds nothing to StoreTest; every test here uses the fixture's session(), path(), messenger and
// helpers such as addFood and names.
class Managers : public StoreTest {};

} // namespace

TEST_F(Managers, FirstStartCreatesEveryFileEmptyWithColumnsNamedAfterTheFields) {
    auto st = session();
    // Each table is opened on an empty directory; streaming the label makes a failure name the
    // table that could not be created.
    for (TableId id : allTables())
        ASSERT_TRUE(st->table(id).open().ok()) << tableDef(id).label.toStdString();
    // Creating fresh files must not raise any message; the titles are printed only to show what
    // was raised if one was.
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    for (TableId id : allTables())
        EXPECT_TRUE(QFileInfo::exists(path(tableDef(id).fileName))) << tableDef(id).fileName.toStdString();
    EXPECT_FALSE(st->failed());
    // Ending the session before the file is read shows what is stored on disk once the store has
    // let go, not what one connection alone can see.
    st.reset();

    // Another tool sees one table per file, named after the table, columns named after the fields.
    sqlite3* db = nullptr;
    // Opened read-only so that the check itself cannot create or alter the file.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path(s("GROUP.TPS"))).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The table name is quoted because GROUP is an SQL keyword; the prepare succeeding proves that
    // the table and all three named columns exist.
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT KEYIDGROUP, TYPE, DESCRIPTION FROM \"Group\"", -1, &stmt, nullptr),
        SQLITE_OK);
    // SQLITE_DONE on the first step means no row at all, so the new file is empty.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(Managers, AutoNumberStartsAtOneReservesAtPrimeAndReleasesOnCancel) {
    auto st = session();
    TableManager& food = st->table(TableId::Food);
    // On an empty table the first number handed out is 1, and it is placed in the buffer at once.
    ASSERT_TRUE(food.primeAutoInc().ok());
    EXPECT_EQ(food.buffer().integer(fields::Food::KEYIDFOOD), 1);

    // The number is taken at once: another session priming now gets the next one.
    auto other = session();
    // The second session gets 2 because 1 is already held in the file by the first session's
    // reservation, not merely in its buffer.
    ASSERT_TRUE(other->table(TableId::Food).primeAutoInc().ok());
    EXPECT_EQ(other->buffer(TableId::Food).integer(fields::Food::KEYIDFOOD), 2);
    // Releasing 2 here is what lets the first session be given 2 again further down.
    ASSERT_TRUE(other->table(TableId::Food).cancelAutoInc().ok());

    food.buffer().setText(fields::Food::NAME, s("Apple"));
    ASSERT_TRUE(food.insert().ok());
    // The reserved record was overwritten, not added a second time.
    View v(*st, TableId::Food, keys::Food::KEYID);
    QVector<ViewRow> rows;
    // Rows come back in KEYID order; exactly one row proves the insert filled the reserved record
    // instead of adding another.
    ASSERT_TRUE(v.load(rows).ok());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).primary.text(fields::Food::NAME), s("Apple"));

    // Cancelling released number 2, so the next insert takes it again.
    ASSERT_TRUE(food.primeAutoInc().ok());
    // 1 is now taken by Apple and 2 was released by the other session, so priming yields 2 rather
    // than 3.
    EXPECT_EQ(food.buffer().integer(fields::Food::KEYIDFOOD), 2);
    // Cancelling removes the reserved record again, which is why the reload still finds only
    // Apple.
    ASSERT_TRUE(food.cancelAutoInc().ok());
    ASSERT_TRUE(v.load(rows).ok());
    EXPECT_EQ(rows.size(), 1);
}

TEST_F(Managers, TimeSheetPrimesTodayAndTheTimeOfDay) {
    auto st = session();
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(st->table(TableId::TimeSheet).primeAutoInc().ok());
    const Record& r = st->buffer(TableId::TimeSheet);
    // DATE is stored as a packed integer; unpackDate turns it back into a QDate for the
    // comparison.
    EXPECT_EQ(Record::unpackDate(r.integer(fields::TimeSheet::DATE)), today);
    EXPECT_TRUE(Record::unpackTime(r.integer(fields::TimeSheet::ENDTIME)).isValid());
    // Only DATE and ENDTIME are primed; START stays zero.
    EXPECT_EQ(r.integer(fields::TimeSheet::START), 0);
    // The time sheet is numbered like the food table, so the first line in an empty file gets 1.
    EXPECT_EQ(r.integer(fields::TimeSheet::KEYID), 1);
}

TEST_F(Managers, DuplicateUniqueKeyIsRefusedWithTheKeysDescription) {
    auto st = session();
    // In the empty table Apple is given number 1, the number reused on purpose below.
    addFood(*st, s("Apple"));
    TableManager& food = st->table(TableId::Food);
    // Clearing drops everything Apple's insert left in the buffer, so only the fields set next are
    // stored.
    food.buffer().clear();
    food.buffer().setInteger(fields::Food::KEYIDFOOD, 1);
    food.buffer().setText(fields::Food::NAME, s("Pear"));
    // No number is primed; the hand-set 1 collides with Apple's entry in the unique ID key.
    const Result r = food.insert();
    EXPECT_EQ(r.code, ErrorCode::DuplicateKey);
    // The failure carries the key's description for display, not its internal name.
    EXPECT_EQ(r.text, s("Key ID Food"));
    // lastError keeps the same failure after insert has returned, for callers that check later.
    EXPECT_EQ(food.lastError().code, ErrorCode::DuplicateKey);

    // Changing a record onto another's number is refused the same way.
    addFood(*st, s("Pear"));
    // The lower-case "pear" still finds Pear, since name keys compare without regard to case; Pear
    // holds number 2.
    ASSERT_TRUE(food.fetch(keys::Food::KEYNAME, {s("pear")}).ok());
    food.buffer().setInteger(fields::Food::KEYIDFOOD, 1);
    // Moving Pear's own number onto Apple's 1 is caught by the same unique key as a fresh insert
    // would be.
    const Result u = food.update();
    EXPECT_EQ(u.code, ErrorCode::DuplicateKey);
    EXPECT_EQ(u.text, s("Key ID Food"));
}

TEST_F(Managers, SessionsHaveTheirOwnBuffers) {
    auto a = session();
    auto b = session();
    addFood(*a, s("Apple"));
    // A record inserted through a leaves b's buffer untouched, so b still sees an empty name.
    EXPECT_EQ(b->buffer(TableId::Food).text(fields::Food::NAME), QString());
    // Fetching copies the stored record into b's buffer only.
    ASSERT_TRUE(b->table(TableId::Food).fetch(keys::Food::KEYID, {1}).ok());
    b->buffer(TableId::Food).setText(fields::Food::NAME, s("changed in b"));
    // Editing b's copy does not reach a, whose buffer still holds what a stored.
    EXPECT_EQ(a->buffer(TableId::Food).text(fields::Food::NAME), s("Apple"));
}

TEST_F(Managers, UpdateLearnsThatAnotherSessionChangedTheRecord) {
    auto a = session();
    auto b = session();
    addFood(*a, s("Apple"));
    TableManager& fa = a->table(TableId::Food);
    TableManager& fb = b->table(TableId::Food);
    ASSERT_TRUE(fa.fetch(keys::Food::KEYID, {1}).ok());
    // Both sessions now hold the same stored version of record 1.
    ASSERT_TRUE(fb.fetch(keys::Food::KEYID, {1}).ok());

    fa.buffer().setInteger(fields::Food::BLOODA, 4);
    // a stores first, so the stored record no longer matches what b fetched.
    ASSERT_TRUE(fa.update().ok());

    fb.buffer().setText(fields::Food::NOTES, s("b's notes"));
    // b's update compares against the version it fetched, finds a's change and refuses instead of
    // overwriting it.
    const Result r = fb.update();
    EXPECT_EQ(r.code, ErrorCode::ChangedByAnother);
    // b now holds the stored version, and storing it again goes through.
    EXPECT_EQ(fb.buffer().integer(fields::Food::BLOODA), 4);
    EXPECT_EQ(fb.buffer().text(fields::Food::NOTES), QString());
    // The notes are entered again over the refreshed copy, which now matches the stored version,
    // so the update goes through.
    fb.buffer().setText(fields::Food::NOTES, s("b's notes"));
    ASSERT_TRUE(fb.update().ok());

    // Fetching again in a shows both changes kept: a's rating and b's notes.
    ASSERT_TRUE(fa.fetch(keys::Food::KEYID, {1}).ok());
    EXPECT_EQ(fa.buffer().text(fields::Food::NOTES), s("b's notes"));
    EXPECT_EQ(fa.buffer().integer(fields::Food::BLOODA), 4);

    // A record deleted by another cannot be updated either.
    ASSERT_TRUE(fb.fetch(keys::Food::KEYID, {1}).ok());
    // a deletes the record while b still holds a fetched copy of it.
    ASSERT_TRUE(fa.remove().ok());
    // A vanished record is reported as NotFound rather than ChangedByAnother.
    EXPECT_EQ(fb.update().code, ErrorCode::NotFound);
}

TEST_F(Managers, KeysCompareCaseInsensitivelyForEveryScript) {
    auto st = session();
    addFood(*st, s("äpfel"));
    addFood(*st, s("ΣΟΦΊΑ"));
    addFood(*st, s("Ёлка"));
    TableManager& food = st->table(TableId::Food);
    // Each pair is the lookup value and the name it must find; the last lookup ends in spaces and
    // still matches, so trailing blanks are ignored.
    const QList<std::pair<QString, QString>> lookups{{s("ÄPFEL"), s("äpfel")},
                                                     {s("σοφία"), s("ΣΟΦΊΑ")},
                                                     {s("ёЛКА"), s("Ёлка")},
                                                     {s("Äpfel   "), s("äpfel")}};
    // ASSERT stops at the first lookup that fails, printing the key that was not found.
    for (const auto& [key, found] : lookups) {
        ASSERT_TRUE(food.fetch(keys::Food::KEYNAME, {key}).ok()) << key.toStdString();
        EXPECT_EQ(food.buffer().text(fields::Food::NAME), found);
    }
    // Folding case does not drop accents, so "apfel" does not match "äpfel".
    EXPECT_EQ(food.fetch(keys::Food::KEYNAME, {s("apfel")}).code, ErrorCode::NotFound);
}

TEST_F(Managers, BlankOrZeroKeyFieldsLeaveTheRecordOutOfThatKey) {
    auto st = session();
    // The first four numbers after the name are stored as zero too; only the group and the group
    // name matter for the keys below.
    addFood(*st, s("Banana"), 0, 0, 0, 0, 0, QString()); // no group, no group name
    addFood(*st, s("apple"), 3, 0, 0, 0, 0, s("Fruit"));
    addFood(*st, s("APPLE"), 3, 0, 0, 0, 0, s("Fruit"));
    addFood(*st, QString(), 3, 0, 0, 0, 0, s("Fruit")); // blank name: still has a group

    QVector<ViewRow> rows;
    View byGroup(*st, TableId::Food, keys::Food::KEYGROUP);
    ASSERT_TRUE(byGroup.load(rows).ok());
    // Banana has group 0 and so no entry in the group key; the blank-named food stays because its
    // group is 3, and entries with equal values keep the order they were stored in.
    EXPECT_EQ(names(rows), (QStringList{s("apple"), s("APPLE"), QString()}));

    View byName(*st, TableId::Food, keys::Food::KEYNAME);
    ASSERT_TRUE(byName.load(rows).ok());
    // The blank name has no entry in the name key; apple and APPLE compare equal and stay in
    // insertion order ahead of Banana.
    EXPECT_EQ(names(rows),
              (QStringList{s("apple"), s("APPLE"), s("Banana")})); // equal names keep their order

    // A blank group name still has an entry while the name is not blank, and sorts first.
    View byGroupName(*st, TableId::Food, keys::Food::KEYGROUPNAME);
    ASSERT_TRUE(byGroupName.load(rows).ok());
    // Within Fruit the entry with the blank name comes before apple and APPLE.
    EXPECT_EQ(names(rows), (QStringList{s("Banana"), QString(), s("apple"), s("APPLE")}));

    // No ingredient line sets REI:ORDER, so walking that key visits nothing.
    auto& ing = st->table(TableId::RecepieIng);
    // Nothing is set between priming and inserting, so the line's ORDER stays zero.
    ASSERT_TRUE(ing.primeAutoInc().ok());
    ASSERT_TRUE(ing.insert().ok());
    View byOrder(*st, TableId::RecepieIng, keys::RecepieIng::KEYORDER);
    ASSERT_TRUE(byOrder.load(rows).ok());
    // The only line has ORDER zero, so it has no entry in that key and the view is empty.
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(Managers, RecepieGroupAllowsDuplicateIdsAndIsNotNumbered) {
    auto st = session();
    TableManager& rg = st->table(TableId::RecepieGroup);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(rg.primeAutoInc().ok());
        // This table is not numbered: priming leaves the ID at 0 instead of giving it 1.
        EXPECT_EQ(rg.buffer().integer(fields::RecepieGroup::KEYIDRGROUP), 0);
        rg.buffer().setInteger(fields::RecepieGroup::KEYIDRGROUP, 7);
        rg.buffer().setText(fields::RecepieGroup::NAME, s("Soups"));
        // Both passes store ID 7 with the same name; the second insert succeeding shows the ID key
        // accepts duplicates.
        ASSERT_TRUE(rg.insert().ok());
    }
    QVector<ViewRow> rows;
    View v(*st, TableId::RecepieGroup, keys::RecepieGroup::KEYID);
    ASSERT_TRUE(v.load(rows).ok());
    // Both records are listed, under the same ID.
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(Managers, RelationsAreRegisteredInOrderAndOpeningReadiesEveryTable) {
    auto st = session();
    // Expected in the order they are registered: Group to Food first, then Group to TimeSheet; the
    // other table is the one that owns the second field.
    const QList<std::pair<Field, Field>> links{{fields::Group::KEYIDGROUP, fields::Food::KEYIDGROUP},
                                               {fields::Group::KEYIDGROUP, fields::TimeSheet::KEYIDTYPE}};
    const auto& group = st->relation(TableId::Group).relations();
    ASSERT_EQ(group.size(), links.size());
    for (int i = 0; i < links.size(); ++i) {
        EXPECT_EQ(group.at(i).other, links.at(i).second.table) << i;
        EXPECT_TRUE(group.at(i).thisField == links.at(i).first) << i;
        EXPECT_TRUE(group.at(i).otherField == links.at(i).second) << i;
    }
    const auto& ing = st->relation(TableId::RecepieIng).relations();
    // Two relations: the first to Recepie, the second a lookup that does not stop a delete, as the
    // food test further down relies on.
    ASSERT_EQ(ing.size(), 2);
    EXPECT_EQ(ing.at(0).other, TableId::Recepie);
    EXPECT_EQ(ing.at(1).kind, RelationKind::Lookup);
    EXPECT_FALSE(ing.at(1).restrictOnDelete);

    // Opening the relations of the ingredient lines leaves every table readied except Member, as
    // the loop below checks.
    ASSERT_TRUE(st->relation(TableId::RecepieIng).open().ok());
    for (TableId id : allTables()) {
        // The household's members have no relation to the other six tables.
        if (id != TableId::Member) {
            EXPECT_TRUE(st->table(id).readied()) << tableDef(id).label.toStdString();
        }
    }
    EXPECT_TRUE(st->relation(TableId::Member).relations().isEmpty());
    // Member has no relation to any table, so nothing readies it.
    EXPECT_FALSE(st->table(TableId::Member).readied());
    // Readied tables open their files when first used.
    EXPECT_FALSE(st->table(TableId::TimeSheet).isOpen());
}

TEST_F(Managers, ParentWithChildrenCannotBeDeletedUnderEachOfTheFourRules) {
    // One parent and child pair per rule, with the field on each side that links them.
    struct Case {
        TableId parent, child;
        Field parentField;
        Field childField;
    };
    const QList<Case> cases{
        {TableId::Group, TableId::Food, fields::Group::KEYIDGROUP, fields::Food::KEYIDGROUP},
        {TableId::Group, TableId::TimeSheet, fields::Group::KEYIDGROUP, fields::TimeSheet::KEYIDTYPE},
        {TableId::RecepieGroup, TableId::Recepie, fields::RecepieGroup::KEYIDRGROUP,
         fields::Recepie::KEYIDRGROUP},
        {TableId::Recepie, TableId::RecepieIng, fields::Recepie::KEYIDRECEPIE,
         fields::RecepieIng::KEYIDRECEPIE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tableDef(c.child).label.toStdString());
        // Each case gets its own directory and store, so records stored for one case never meet
        // those of another.
        QTemporaryDir d;
        auto st = std::make_unique<DataStore>(messenger, d.path());
        TableManager& parent = st->table(c.parent);
        ASSERT_TRUE(parent.primeAutoInc().ok());
        // Whatever priming gave, the linking field is set to 5 so the child below can point at it;
        // for Group this is also its ID.
        parent.buffer().setInteger(c.parentField, 5);
        ASSERT_TRUE(parent.insert().ok());
        // The row id is kept because the buffer is reused; fetchRow brings this exact record back
        // later.
        const qint64 parentRow = parent.buffer().rowId();
        TableManager& child = st->table(c.child);
        ASSERT_TRUE(child.primeAutoInc().ok());
        // Setting the child's link to 5 ties it to the parent just stored.
        child.buffer().setInteger(c.childField, 5);
        ASSERT_TRUE(child.insert().ok());

        // The relation manager removes the record now in the parent's buffer, so the parent is
        // fetched back first.
        ASSERT_TRUE(parent.fetchRow(parentRow).ok());
        const Result r = st->relation(c.parent).remove();
        EXPECT_EQ(r.code, ErrorCode::RestrictedDelete);
        // The refusal names the child table by its label, telling the user what still refers to
        // the parent.
        EXPECT_EQ(r.text, tableDef(c.child).label);
        EXPECT_TRUE(parent.fetchRow(parentRow).ok()); // still there

        // Once the child is gone the parent can go.
        ASSERT_TRUE(st->relation(c.child).remove().ok());
        // The child's buffer still holds the child just inserted; with it gone the parent is
        // fetched again for its own removal.
        ASSERT_TRUE(parent.fetchRow(parentRow).ok());
        EXPECT_TRUE(st->relation(c.parent).remove().ok());
        // Once removed, fetching the same row id reports NotFound.
        EXPECT_EQ(parent.fetchRow(parentRow).code, ErrorCode::NotFound);
    }
}

TEST_F(Managers, ChangedParentIdCascadesToEveryChildAndZeroLinksBlockNothing) {
    auto st = session();
    // addGroup returns the number the new group was given; the foods and the time sheet line below
    // refer to it.
    const qint32 fruit = addGroup(*st, s("Fruit"));
    const qint32 other = addGroup(*st, s("Other"));
    addFood(*st, s("Apple"), fruit);
    addFood(*st, s("Pear"), fruit);
    addFood(*st, s("Bread"), other);
    // A food with group 0 belongs to no group at all.
    addFood(*st, s("Loose"), 0);
    TableManager& ts = st->table(TableId::TimeSheet);
    ASSERT_TRUE(ts.primeAutoInc().ok());
    ts.buffer().setInteger(fields::TimeSheet::KEYIDTYPE, fruit);
    ASSERT_TRUE(ts.insert().ok());

    TableManager& group = st->table(TableId::Group);
    ASSERT_TRUE(group.fetch(keys::Group::KEYID, {fruit}).ok());
    group.buffer().setInteger(fields::Group::KEYIDGROUP, 40);
    // The new number 40 goes through Group's relation manager, which carries it to every child.
    ASSERT_TRUE(st->relation(TableId::Group).update().ok());

    QVector<ViewRow> rows;
    View v(*st, TableId::Food, keys::Food::KEYNAME);
    // setRange restricts the name-ordered view to foods whose group is 40.
    v.setRange(fields::Food::KEYIDGROUP, 40);
    ASSERT_TRUE(v.load(rows).ok());
    // Both fruit foods moved to 40; Bread, Loose and the other group are left out.
    EXPECT_EQ(names(rows), (QStringList{s("Apple"), s("Pear")}));
    ASSERT_TRUE(ts.fetch(keys::TimeSheet::KEYIDTIMESHEET, {1}).ok());
    // The time sheet line, a child through KEYIDTYPE, followed the change as well.
    EXPECT_EQ(ts.buffer().integer(fields::TimeSheet::KEYIDTYPE), 40);

    // A group whose only "children" have group 0 can be deleted; the loose food is untouched.
    const qint32 empty = addGroup(*st, s("Empty"));
    // Empty has no child; the food with group 0 must not be taken for one.
    ASSERT_TRUE(group.fetch(keys::Group::KEYID, {empty}).ok());
    // A zero link counts as no link, so the remove is not refused.
    EXPECT_TRUE(st->relation(TableId::Group).remove().ok());
    // The food with group 0 is still stored after the group was removed.
    ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("Loose")}).ok());
}

TEST_F(Managers, CascadeIsUndoneWholeWhenTheParentCannotBeStored) {
    auto st = session();
    const qint32 fruit = addGroup(*st, s("Fruit"));
    const qint32 other = addGroup(*st, s("Other"));
    addFood(*st, s("Apple"), fruit);
    TableManager& group = st->table(TableId::Group);
    ASSERT_TRUE(group.fetch(keys::Group::KEYID, {fruit}).ok());
    // other's number is already used by another group, so storing this change must fail.
    group.buffer().setInteger(fields::Group::KEYIDGROUP, other); // taken: duplicate key
    // The key named in the error is this group key's own description.
    const Result r = st->relation(TableId::Group).update();
    EXPECT_EQ(r.code, ErrorCode::DuplicateKey);
    EXPECT_EQ(r.text, s("By Group"));
    ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("Apple")}).ok());
    // Apple still holds fruit's number: the change carried to the foods was undone with the failed
    // parent.
    EXPECT_EQ(st->buffer(TableId::Food).integer(fields::Food::KEYIDGROUP), fruit);
    // The entry stays in the buffer, and a corrected one goes through.
    EXPECT_EQ(group.buffer().integer(fields::Group::KEYIDGROUP), other);
    group.buffer().setInteger(fields::Group::KEYIDGROUP, 99);
    // 99 is free, so the same update, cascade included, now goes through.
    EXPECT_TRUE(st->relation(TableId::Group).update().ok());
}

TEST_F(Managers, FoodsAreNeverCheckedAgainstIngredients) {
    auto st = session();
    const qint32 apple = addFood(*st, s("Apple"));
    TableManager& ing = st->table(TableId::RecepieIng);
    ASSERT_TRUE(ing.primeAutoInc().ok());
    // An ingredient line that refers to apple's number.
    ing.buffer().setInteger(fields::RecepieIng::KEYIDFOOD, apple);
    ASSERT_TRUE(ing.insert().ok());
    ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYID, {apple}).ok());
    // Only the ingredient side has the lookup relation to Food, which does not stop the delete.
    EXPECT_TRUE(st->relation(TableId::Food).remove().ok());
    ASSERT_TRUE(ing.fetch(keys::RecepieIng::KEYID, {1}).ok());
    // The line keeps the deleted food's number; the removal neither blocks on it nor clears it.
    EXPECT_EQ(ing.buffer().integer(fields::RecepieIng::KEYIDFOOD), apple);
}

TEST_F(Managers, AutoIncrementQuestionAfterRepeatedFailure) {
    auto st = session();
    // The file is opened first so it exists before another connection locks it.
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    // Another connection holds the write lock, so numbering cannot take place.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE holds a write lock, so writes from any other connection fail with "database
    // is locked".
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A 20 ms busy timeout makes each attempt give up quickly instead of waiting for the lock.
    st->setBusyTimeout(20);
    // First question answered yes, second no: exactly two attempts, each followed by a question.
    messenger.answers = {true, false}; // try again once, then give up
    const Result r = st->table(TableId::Food).primeAutoInc();
    // Giving up is reported as AccessDenied.
    EXPECT_EQ(r.code, ErrorCode::AccessDenied);
    ASSERT_EQ(messenger.messages.size(), 2);
    EXPECT_EQ(messenger.messages.at(0).title, s("Auto Increment Error"));
    // The question names the file, the key and SQLite's error text.
    EXPECT_EQ(messenger.messages.at(0).text,
              s("Attempts to automatically number this record have failed.\nFile: FOOD.TPS\nKey: FOO:KEYID\n"
                "Error: database is locked.\nTry Again?"));
    // Ending the other transaction frees the lock, after which numbering succeeds without a
    // question.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Cleared so the final check sees only messages raised by the last attempt.
    messenger.messages.clear();
    EXPECT_TRUE(st->table(TableId::Food).primeAutoInc().ok());
    EXPECT_TRUE(messenger.messages.isEmpty());
}

TEST_F(Managers, ATransactionEndedWithoutCommitStoresNothingAndAnInnerRollbackUndoesTheOuter) {
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Group).open().ok());
    {
        Transaction tx(*st);
        // begun() reports whether the transaction actually started.
        ASSERT_TRUE(tx.begun().ok());
        // The block ends without commit, so the transaction's destructor undoes this group.
        addGroup(*st, s("Left"));
    }
    {
        Transaction outer(*st);
        addGroup(*st, s("Outer"));
        {
            Transaction inner(*st);
            addGroup(*st, s("Inner"));
            // Rolling back the inner transaction undoes the outer one too, Outer included.
            EXPECT_TRUE(inner.rollback().ok());
        }
        // The outer transaction was already undone by the inner rollback, so its commit fails.
        EXPECT_FALSE(outer.commit().ok());
    }
    // After the scopes close no transaction is left open on the store.
    EXPECT_FALSE(st->inTransaction());
    View groups(*st, TableId::Group, keys::Group::KEYID);
    QVector<ViewRow> rows;
    ASSERT_TRUE(groups.load(rows).ok());
    // Neither Left, Outer nor Inner was stored; on failure their types are printed.
    EXPECT_TRUE(rows.isEmpty()) << names(rows, fields::Group::TYPE).join(QLatin1Char(',')).toStdString();
    // The numbers taken inside the undone transactions were given back, so the first stored group
    // gets 1.
    EXPECT_EQ(addGroup(*st, s("Stored")), 1);
}

TEST(Statement, AValueThatCannotBeBoundFailsTheStatementInsteadOfRunningIt) {
    sqlite3* db = nullptr;
    // An in-memory database is enough: the test concerns only the statement wrapper.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sql::exec(db, s("CREATE TABLE t (a)")), SQLITE_OK);
    {
        sql::Statement insert(db, s("INSERT INTO t (a) VALUES (?1)"));
        // Index 2 does not exist; the failed bind is kept rather than lost, and step reports it.
        insert.bind(2, 7); // no such parameter
        // step returns the bind's SQLITE_RANGE instead of running the insert.
        EXPECT_EQ(insert.step(), SQLITE_RANGE);
        // errorText gives SQLite's message for the failed bind.
        EXPECT_EQ(sql::errorText(db), s("column index out of range"));
    }
    QVariant count;
    ASSERT_TRUE(sql::scalar(db, s("SELECT count(*) FROM t"), count).ok());
    // Run as it stood, the insert would have stored a NULL for the unbound ?1; zero rows show it
    // never ran.
    EXPECT_EQ(count.toInt(), 0);
    sqlite3_close(db);
}

TEST_F(Managers, ABatchOfNewFoodsCostsAtMostFourSyncsEachAndAChangeToOneFileNoSuperJournal) {
    // The sync counter is installed before the session opens any file.
    ASSERT_TRUE(synccount::install());
    auto st = session();
    TableManager& food = st->table(TableId::Food);
    ASSERT_TRUE(food.open().ok());
    const int foods = 10;
    // The baseline is taken after the file is open, so opening costs are not counted.
    const std::int64_t before = synccount::syncs();
    // As the food form adds one food after another: each is stored with the next one's number reserved.
    ASSERT_TRUE(food.primeAutoInc().ok());
    for (int i = 1; i <= foods; ++i) {
        // The first prime gives 1, and each pass stores i while reserving i + 1, so the buffer
        // always shows i.
        EXPECT_EQ(food.buffer().integer(fields::Food::KEYIDFOOD), i);
        food.buffer().setText(fields::Food::NAME, QStringLiteral("Food %1").arg(i));
        // Stores the record and reserves the next number in one step; the buffer still shows the
        // stored name afterwards.
        ASSERT_TRUE(food.insertReservingNext().ok());
        EXPECT_EQ(food.buffer().text(fields::Food::NAME), QStringLiteral("Food %1").arg(i));
        // Priming after insertReservingNext brings the already reserved number into the buffer.
        ASSERT_TRUE(food.primeAutoInc().ok());
    }
    // Releases the number reserved with the tenth food, 11.
    ASSERT_TRUE(food.cancelAutoInc().ok());
    const std::int64_t batch = synccount::syncs() - before;
    // The average must stay at or below four, e.g. 10 foods at most 40 syncs.
    EXPECT_LE(double(batch) / foods, 4.0) << batch << " syncs for " << foods << " foods";

    // Every food stored once under its number; the number reserved last is released again.
    View v(*st, TableId::Food, keys::Food::KEYID);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    QStringList expected;
    for (int i = 1; i <= foods; ++i)
        expected << QStringLiteral("Food %1").arg(i);
    // Ten rows in number order; no reserved record is left among them.
    EXPECT_EQ(names(rows), expected);
    // The released 11 is handed out again to the next food.
    EXPECT_EQ(StoreTest::addFood(*st, s("Next")), foods + 1);

    // A change to one file syncs its journal and the file, and writes no super-journal beside them.
    ASSERT_TRUE(food.fetch(keys::Food::KEYID, {1}).ok());
    food.buffer().setInteger(fields::Food::BLOODO, 4);
    const std::int64_t beforeChange = synccount::syncs();
    ASSERT_TRUE(st->relation(TableId::Food).update().ok());
    // A change to the single food file stays within three syncs.
    EXPECT_LE(synccount::syncs() - beforeChange, 3);
}

TEST_F(Managers, ANumberReservedWithTheLastRecordStoredIsReleasedWhenTheSessionEnds) {
    {
        auto st = session();
        TableManager& food = st->table(TableId::Food);
        ASSERT_TRUE(food.primeAutoInc().ok());
        food.buffer().setText(fields::Food::NAME, s("Apple"));
        // The number 2 is reserved with Apple, and the session ends without cancelling it.
        ASSERT_TRUE(food.insertReservingNext().ok());
    }
    auto st = session();
    View v(*st, TableId::Food, keys::Food::KEYID);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    // Only Apple is stored; the reserved record did not survive the session.
    EXPECT_EQ(names(rows), QStringList{s("Apple")});
    // Pear gets 2, the number that was reserved when the earlier session ended.
    EXPECT_EQ(StoreTest::addFood(*st, s("Pear")), 2);
}
