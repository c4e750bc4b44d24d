// The household's member table lives by the same open policy as the six, and the household's bulk read
// of the recipes' ratings.

#include "fixture.h"
#include "store/ratingscan.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <new>
#include <vector>

using namespace nm;
using namespace nm::store;
using namespace nm::store::test;

namespace {

// Decodes the literal as UTF-8, as in the other store tests.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Adds helpers that write a file directly, store a member and list the stored members.
class MemberTable : public StoreTest {
protected:
    // Runs SQL on a file as another program would.
    void exec(const char* file, const char* sqlText) {
        // Each call opens its own connection and closes it, so nothing stays open beside the
        // session.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path(s(file))).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        // The error text is printed on failure; the check keeps a null pointer out of the stream.
        EXPECT_EQ(sqlite3_exec(db, sqlText, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // sqlite3_free accepts null, so this runs whether or not an error was set.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that returns
    // a value.
    static qint32 addMember(DataStore& st, const QString& name, const QString& type) {
        TableManager& t = st.table(TableId::Member);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(fields::Member::NAME, name);
        t.buffer().setText(fields::Member::BLOODTYPE, type);
        // Stored through the relation manager, as the application stores members.
        EXPECT_TRUE(st.relation(TableId::Member).insert().ok());
        // The number primed into the buffer is the one the new member was given.
        return t.buffer().integer(fields::Member::KEYIDMEMBER);
    }

    // Each member becomes "name/type/notes", so blank notes leave a trailing slash, e.g.
    // "anna/O/".
    QStringList membersByName(DataStore& st) {
        View v(st, TableId::Member, keys::Member::KEYNAME);
        QVector<ViewRow> rows;
        EXPECT_TRUE(v.load(rows).ok());
        QStringList out;
        for (const ViewRow& r : rows)
            out << r.primary.text(fields::Member::NAME) + QLatin1Char('/') +
                       r.primary.text(fields::Member::BLOODTYPE) + QLatin1Char('/') +
                       r.primary.text(fields::Member::NOTES);
        return out;
    }
};

} // namespace

TEST_F(MemberTable, CreatedOnFirstOpenNumberedFromOneAndReadableByOtherTools) {
    {
        auto st = session();
        EXPECT_EQ(addMember(*st, s("Cleo"), s("AB")), 1);
        EXPECT_EQ(addMember(*st, s("anna"), s("O")), 2);
        // anna sorts before Cleo because case is ignored; in byte order "C" would come before "a".
        EXPECT_EQ(membersByName(*st), (QStringList{s("anna/O/"), s("Cleo/AB/")}));
    }
    // Checked after the session has ended, so closing raised no message either.
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path(s("MEMBER.TPS"))).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT KEYIDMEMBER, NAME, BLOODTYPE, NOTES FROM Member ORDER BY KEYIDMEMBER",
                           -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // Another tool reads the name as plain text.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "Cleo");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "AB");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(MemberTable, OlderFileIsConvertedKeepingEveryMember) {
    // A member file as an earlier build wrote it: no notes, an extra column, no structure version.
    exec("MEMBER.TPS", "CREATE TABLE Member (KEYIDMEMBER INTEGER, NAME TEXT, BLOODTYPE TEXT, AGE INTEGER);"
                       "INSERT INTO Member VALUES (1, 'Anna', 'O', 41), (2, 'Ben', 'A', 12);");
    // The session opens a file it did not write, with no notes column and an unknown one.
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Member).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    // Both members survive; notes are blank and the extra column is not shown.
    EXPECT_EQ(membersByName(*st), (QStringList{s("Anna/O/"), s("Ben/A/")}));
    // Numbering goes on after the largest ID already stored, 2, so Cleo gets 3.
    EXPECT_EQ(addMember(*st, s("Cleo"), s("AB")), 3);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(s("MEMBER.TPS"))).constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The converted file now carries the structure version the store checks.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(MemberTable, KeyThatNoLongerMatchesItsRecordsIsRebuilt) {
    {
        auto st = session();
        // Five members stored through the session, all in the name key.
        for (const char* name : {"Anna", "Ben", "Cleo", "Dora", "Emil"})
            addMember(*st, s(name), s("O"));
    }
    // Zeno and Ada are written by the helper, after which, as the test expects, the name key
    // MEM_KEYNAME no longer agrees with the records.
    writeBehindTheKey(
        s("MEMBER.TPS"), "MEM_KEYNAME",
        "INSERT INTO Member (KEYIDMEMBER, NAME, BLOODTYPE) VALUES (6, 'Zeno', 'B'), (7, 'Ada', 'A')");
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Member).open().ok());
    // Exactly one message: the key is reported once, then rebuilt.
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).title, s("Invalid Key"));
    EXPECT_EQ(messenger.messages.at(0).text, s("MEMBER.TPS key file is invalid. Key must be rebuilt."));
    // All seven members are listed by name after the rebuild.
    EXPECT_EQ(membersByName(*st).size(), 7);
    // Zeno is found by an upper-case lookup, so the rebuilt key holds rows the session never
    // wrote.
    EXPECT_TRUE(st->table(TableId::Member).fetch(keys::Member::KEYNAME, {s("ZENO")}).ok());
    EXPECT_EQ(st->buffer(TableId::Member).text(fields::Member::BLOODTYPE), s("B"));
}

TEST_F(MemberTable, ChangesOfAnotherSessionAreCountedButOwnOnesAreNot) {
    auto mine = session();
    // -1 says the file is not open yet; the count starts only once it is.
    EXPECT_EQ(mine->changeCount(TableId::Member), -1); // not open yet
    addMember(*mine, s("Anna"), s("O"));
    const qint64 before = mine->changeCount(TableId::Member);
    ASSERT_GE(before, 0);
    addMember(*mine, s("Ben"), s("A"));
    // The session's own insert leaves the count unchanged.
    EXPECT_EQ(mine->changeCount(TableId::Member), before);
    {
        auto other = session();
        // The other session stores a member and ends before the count is read again.
        addMember(*other, s("Cleo"), s("AB"));
    }
    // A change made by another session does move the count.
    EXPECT_NE(mine->changeCount(TableId::Member), before);
}

TEST_F(MemberTable, RatingReadsGiveEveryFoodAndEveryRecipeLine) {
    auto st = session();
    // The four numbers after the group are the food's O, A, B and AB codes, read back in that
    // order below.
    const qint32 bread = addFood(*st, s("Wheat bread"), 0, 2, 4, 1, 2);
    const qint32 rice = addFood(*st, s("Rice"), 0, 4, 4, 4, 4);
    const qint32 gone = addFood(*st, s("Eel"), 0, 1, 1, 1, 1);
    {
        // A food whose ID lies far beyond the others, as another program may number it.
        TableManager& food = st->table(TableId::Food);
        food.buffer().clear();
        // An ID far beyond the others, set by hand instead of primed.
        food.buffer().setInteger(fields::Food::KEYIDFOOD, 90000000);
        food.buffer().setText(fields::Food::NAME, s("Far"));
        // Only the AB code is set, so this food's codes read 0001.
        food.buffer().setInteger(fields::Food::BLOODAB, 1);
        ASSERT_TRUE(food.insert().ok());
    }
    ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYID, {gone}).ok());
    // The eel is deleted, but the ingredient line that names it is still stored below.
    ASSERT_TRUE(st->relation(TableId::Food).remove().ok());

    struct Line {
        qint32 recipe, food;
        // The four codes copied onto the line, in O, A, B, AB order.
        BloodCodes copied;
    };
    // Bread was rated again for B since it was chosen; the eel was deleted; one line has no food; the
    // last belongs to no recipe and is not read.
    const Line stored[] = {
        {1, bread, {2, 4, 4, 2}}, {1, rice, {4, 4, 4, 4}},     {2, gone, {1, 1, 1, 1}},
        {2, 0, {4, 2, 0, 0}},     {2, 90000000, {0, 0, 0, 1}}, {0, rice, {4, 4, 4, 4}},
    };
    TableManager& ing = st->table(TableId::RecepieIng);
    for (const Line& l : stored) {
        ASSERT_TRUE(ing.primeAutoInc().ok());
        Record& r = ing.buffer();
        r.setInteger(fields::RecepieIng::KEYIDRECEPIE, l.recipe);
        r.setInteger(fields::RecepieIng::KEYIDFOOD, l.food);
        r.setInteger(fields::RecepieIng::BLOODO, l.copied[0]);
        r.setInteger(fields::RecepieIng::BLOODA, l.copied[1]);
        r.setInteger(fields::RecepieIng::BLOODB, l.copied[2]);
        r.setInteger(fields::RecepieIng::BLOODAB, l.copied[3]);
        ASSERT_TRUE(ing.insert().ok());
    }

    // Four codes as one string, e.g. {2, 4, 1, 2} gives "2412".
    auto codes = [](const BloodCodes& c) {
        return QStringLiteral("%1%2%3%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
    };
    QStringList foods;
    ASSERT_TRUE(readFoodRatings(*st, [&](qint32 food, const BloodCodes& c) {
                    foods << QStringLiteral("%1 %2").arg(food).arg(codes(c));
                }).ok());
    // The order in which foods arrive is not checked, so both sides are sorted.
    foods.sort();
    const QStringList expectedFoods{QStringLiteral("%1 2412").arg(bread), QStringLiteral("%1 4444").arg(rice),
                                    s("90000000 0001")};
    EXPECT_EQ(foods, expectedFoods);
    // Straight into a vector, after what it held already, the same foods come.
    std::vector<FoodRating> keptFoods{{5, {1, 1, 1, 1}}};
    ASSERT_TRUE(readFoodRatings(*st, keptFoods).ok());
    ASSERT_FALSE(keptFoods.empty());
    // The seeded entry is still first.
    EXPECT_EQ(keptFoods.front().food, 5);
    foods.clear();
    // Starts at 1 to skip the seeded entry.
    for (std::size_t i = 1; i < keptFoods.size(); ++i)
        foods << QStringLiteral("%1 %2").arg(keptFoods[i].food).arg(codes(keptFoods[i].codes));
    foods.sort();
    EXPECT_EQ(foods, expectedFoods);
    QStringList lines;
    ASSERT_TRUE(readLineRatings(*st, [&](qint32 recipe, qint32 food, const BloodCodes& copied) {
                    lines << QStringLiteral("%1 %2 %3").arg(recipe).arg(food).arg(codes(copied));
                }).ok());
    lines.sort();
    // Five of the six lines: the line of recipe 0 is absent, while the deleted eel's line and the
    // line without food remain with their copied codes.
    QStringList expected{QStringLiteral("1 %1 2442").arg(bread), QStringLiteral("1 %1 4444").arg(rice),
                         QStringLiteral("2 %1 1111").arg(gone), s("2 0 4200"), s("2 90000000 0001")};
    expected.sort();
    EXPECT_EQ(lines, expected);

    // Read straight into a vector, after what it held already, the same lines come.
    std::vector<LineRating> kept{{7, 7, {1, 1, 1, 1}}};
    ASSERT_TRUE(readLineRatings(*st, kept).ok());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().recipe, 7);
    QStringList keptLines;
    for (std::size_t i = 1; i < kept.size(); ++i)
        keptLines
            << QStringLiteral("%1 %2 %3").arg(kept[i].recipe).arg(kept[i].food).arg(codes(kept[i].copied));
    keptLines.sort();
    EXPECT_EQ(keptLines, expected);

    // And through the file opened read-only on a connection of its own, as a read on another thread does.
    ReadOnlyFile file(dir(), TableId::RecepieIng, 100);
    std::vector<LineRating> side;
    ASSERT_TRUE(readLineRatings(file, side).ok());
    QStringList sideLines;
    for (const LineRating& l : side)
        sideLines << QStringLiteral("%1 %2 %3").arg(l.recipe).arg(l.food).arg(codes(l.copied));
    sideLines.sort();
    EXPECT_EQ(sideLines, expected);

    // Memory that runs out while the rows are kept ends the read with a failure; nothing is thrown through
    // SQLite's own code, and the store goes on working.
    int calls = 0;
    const Result failed = readLineRatings(*st, [&](qint32, qint32, const BloodCodes&) {
        if (++calls == 2)
            throw std::bad_alloc();
    });
    EXPECT_FALSE(failed.ok());
    // The read stops at the throw: exactly two calls, then a failure.
    EXPECT_EQ(calls, 2);
    const Result foodsFailed =
        readFoodRatings(*st, [&](qint32, const BloodCodes&) { throw std::bad_alloc(); });
    EXPECT_FALSE(foodsFailed.ok());
    lines.clear();
    ASSERT_TRUE(readLineRatings(*st, [&](qint32 recipe, qint32 food, const BloodCodes& copied) {
                    lines << QStringLiteral("%1 %2 %3").arg(recipe).arg(food).arg(codes(copied));
                }).ok());
    // A later full read still gives all five lines, so the failed reads left the store usable.
    EXPECT_EQ(lines.size(), expected.size());
}

// A file opened read-only beside a session never changes it: a file that would need a change first fails
// the read, and the file stays as it was.
TEST_F(MemberTable, AReadOnlyFileFailsRatherThanChangeTheFile) {
    const QString lines = path(s("RECEPIEI.TPS"));
    // An unreadable or missing file gives an empty array, so it compares as empty.
    auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    std::vector<LineRating> read;
    {
        // No file yet: none is made.
        ReadOnlyFile file(dir(), TableId::RecepieIng, 100);
        // Reading a file that does not exist fails.
        EXPECT_FALSE(readLineRatings(file, read).ok());
        // The read-only reader does not create the missing file.
        EXPECT_FALSE(QFileInfo::exists(lines));
    }
    {
        // A file of another program's layout, without the ratings' columns.
        exec("RECEPIEI.TPS", "CREATE TABLE RecepieIng (KEYIDING INTEGER, KEYIDRECEPIE INTEGER); "
                             "INSERT INTO RecepieIng VALUES (1, 1);");
        // The file's bytes before the read, to prove the read leaves it as it was.
        const QByteArray before = bytesOf(lines);
        ReadOnlyFile file(dir(), TableId::RecepieIng, 100);
        // The file lacks the rating columns, so the read fails instead of adding them.
        EXPECT_FALSE(readLineRatings(file, read).ok());
        EXPECT_EQ(bytesOf(lines), before);
        // Removed so that the next block starts from a file written by the session.
        ASSERT_TRUE(QFile::remove(lines));
    }
    {
        // A file with a change half written, whose journal must be rolled back before it is read: the
        // copies of both that a program killed mid-write leaves behind.
        auto st = session();
        addFood(*st, s("Rice"), 0, 4, 4, 4, 4);
        TableManager& ing = st->table(TableId::RecepieIng);
        ASSERT_TRUE(ing.primeAutoInc().ok());
        ing.buffer().setInteger(fields::RecepieIng::KEYIDRECEPIE, 1);
        // One line stored so the file has the session's layout before the half-written change.
        ASSERT_TRUE(ing.insert().ok());
        // Closing the session leaves only the direct connection below on the file.
        st.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(lines).constData(), &db), SQLITE_OK);
        // DELETE mode keeps the rollback journal beside the file; with a 10-page cache, 200 rows
        // of 3000 characters spill to the file mid-transaction, so file and journal both hold a
        // half-written change.
        ASSERT_EQ(
            sqlite3_exec(db,
                         "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10; BEGIN; "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                         "INSERT INTO RecepieIng (KEYIDRECEPIE, QUANTITY) "
                         "SELECT 1, printf('%.3000c', 'x') FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        const QString journal = lines + s("-journal");
        // The uncommitted transaction leaves the journal on disk.
        ASSERT_TRUE(QFileInfo::exists(journal));
        QTemporaryDir killed;
        const QString copy = QDir(killed.path()).filePath(s("RECEPIEI.TPS"));
        // File and journal are copied while the transaction is still open, as a program killed
        // mid-write would leave them.
        ASSERT_TRUE(QFile::copy(lines, copy));
        ASSERT_TRUE(QFile::copy(journal, copy + s("-journal")));
        (void)sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // Rolling back and closing restores the original; the copies keep the half-written state.
        sqlite3_close(db);

        const QByteArray file = bytesOf(copy);
        const QByteArray halfWritten = bytesOf(copy + s("-journal"));
        ReadOnlyFile reader(killed.path(), TableId::RecepieIng, 100);
        // Reading the copy would first need its journal rolled back, a change, so the read fails.
        EXPECT_FALSE(readLineRatings(reader, read).ok());
        EXPECT_EQ(bytesOf(copy), file);
        // Neither the copied file nor its journal changed by a single byte.
        EXPECT_EQ(bytesOf(copy + s("-journal")), halfWritten);
    }
}
