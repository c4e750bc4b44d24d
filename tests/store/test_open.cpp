// The open policy on damaged, locked, read-only and older files.

#include "fixture.h"

#include "store/schema.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace nm::store;
using namespace nm::store::test;

namespace {

QString s(const char* t) {
    return QString::fromUtf8(t);
}

const char* kPressOk = "  Press OK to end this application";

class OpenPolicy : public StoreTest {
protected:
    // A food file with `count` foods holding notes, written and closed.
    void makeFoods(int count) {
        // The quiet messenger keeps the setup's own reports out of the fixture's messenger, which
        // later tests check to be empty or to hold exact messages.
        ScriptedMessenger quiet;
        auto st = session(&quiet);
        ASSERT_TRUE(st->table(TableId::Food).open().ok());
        Transaction tx(*st);
        ASSERT_TRUE(tx.begun().ok());
        TableManager& food = st->table(TableId::Food);
        // Names count down and are zero-padded to four digits, so with count 300 the first insert
        // is "Food 0300" and the last is "Food 0001". The name key then orders them opposite to
        // insertion, and the 200-character notes spread the records over many pages.
        for (int i = 0; i < count; ++i) {
            food.buffer().clear();
            food.buffer().setText(fields::Food::NAME,
                                  QStringLiteral("Food %1").arg(count - i, 4, 10, QLatin1Char('0')));
            food.buffer().setText(fields::Food::NOTES, QString(200, QLatin1Char('n')));
            ASSERT_TRUE(food.insert().ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }

    // Every food still there, read straight from the file without any key.
    int countFoodsRaw(const QString& file = s("FOOD.TPS")) {
        // The open result is not checked; if the file is not a database, prepare or step fails and
        // the function returns -1.
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path(file)).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        int n = -1;
        // NOT INDEXED makes SQLite scan the table's own records, so the count does not depend on
        // any key or index, which may be damaged.
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Food NOT INDEXED", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }

    // Counts through the name key as the store reads it; -1 means the view could not load, which
    // differs from an empty table's 0.
    int countFoodsByName(DataStore& st) {
        View v(st, TableId::Food, keys::Food::KEYNAME);
        QVector<ViewRow> rows;
        if (!v.load(rows).ok())
            return -1;
        return static_cast<int>(rows.size());
    }

    QByteArray bytes(const QString& name) { return nm::testing::readFile(path(name)); }
    void write(const QString& name, const QByteArray& data) { nm::testing::writeFile(path(name), data); }

    // Returns the first page of the named table or index from sqlite_master, or 0 if no such name
    // exists. Tests use it to find the page to overwrite.
    qint64 rootPage(const char* index) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
        qint64 page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return page;
    }

    // Another program switches the file to WAL mode; the connection is handed back open when the caller
    // wants it to keep the file in use, and closed otherwise.
    sqlite3* putInWalMode(const QString& file, bool keepOpen) {
        sqlite3* db = nullptr;
        // The EXPECTs let the test go on past a failure, so a caller still gets a connection or
        // null back.
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path(file)).constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QByteArray("wal"));
        sqlite3_finalize(st);
        if (keepOpen) {
            // A read opens the log, and the file counts as in use from then on.
            EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            return db;
        }
        sqlite3_close(db);
        return nullptr;
    }
    // The file format bytes of the header: 1 for a rollback journal, 2 for WAL.
    int journalFormat(const QString& file) { return bytes(file).at(18); }

    // Runs the helper as a new run of the program would.
    QStringList runHelper(const QStringList& args) {
        // Each call starts a fresh process, so nothing cached in this process's store carries
        // over. The wait is at most 60 seconds, and each nonempty output line is one report.
        QProcess p;
        p.start(QString::fromUtf8(STORE_HELPER), args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Another program writes two records behind the name key's back, so that the key no longer matches
    // its records.
    void writeWithAnotherKeyOrder(const QString& file) {
        // The two new ids, 1001 and 1002, come after those of makeFoods, so a later insert in the
        // same session gets 1003.
        writeBehindTheKey(
            file, "FOO_KEYNAME",
            "INSERT INTO Food (KEYIDFOOD, NAME) VALUES (1001, 'Zucchini'), (1002, 'Aubergine')");
    }

    // Runs the helper as another user when we are root, since root ignores file permissions.
    QStringList runHelperAsUser(const QStringList& args) {
        QProcess p;
        // Under root, setpriv runs the helper with another uid and gid and no extra groups, so
        // file modes are enforced. Otherwise the helper already runs as a user they bind.
        if (geteuid() == 0) {
            p.start(s("setpriv"), QStringList{s("--reuid=65534"), s("--regid=65534"), s("--clear-groups"),
                                              QString::fromUtf8(STORE_HELPER)} +
                                      args);
        } else {
            p.start(QString::fromUtf8(STORE_HELPER), args);
        }
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

// 8192 random bytes form no valid header, so SQLite refuses the file outright. Nothing is repaired
// or kept aside, and the bytes must stay as they were.
TEST_F(OpenPolicy, RandomBytesAreRefusedAsNoDatabaseAndLeftAlone) {
    QByteArray junk(8192, '\0');
    for (char& c : junk)
        c = static_cast<char>(QRandomGenerator::global()->generate() & 0xFF);
    write(s("FOOD.TPS"), junk);
    auto st = session();
    const Result r = st->table(TableId::Food).open();
    EXPECT_FALSE(r.ok());
    // failed() stays set for the whole session, which is why the Group table below is refused
    // without a second report.
    EXPECT_TRUE(st->failed());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("fatal"));
    EXPECT_EQ(messenger.messages.at(0).title, s("File Access Error"));
    EXPECT_EQ(messenger.messages.at(0).text,
              s("File FOOD.TPS could not be opened.  Error: file is not a database.") +
                  QLatin1String(kPressOk));
    EXPECT_EQ(bytes(s("FOOD.TPS")), junk);
    // After a fatal report no other table opens either.
    EXPECT_FALSE(st->table(TableId::Group).open().ok());
}

TEST_F(OpenPolicy, AnEmptyFileIsAnEmptyTable) {
    // A zero-byte file is what SQLite itself treats as a new database, so opening it needs no
    // notice, and the first food gets id 1.
    write(s("FOOD.TPS"), {});
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    EXPECT_EQ(StoreTest::addFood(*st, s("Apple")), 1);
}

TEST_F(OpenPolicy, CutShortFileIsRescuedRecordByRecord) {
    {
        // The block closes the store before the bytes are read, so the file on disk is complete.
        auto st = session(&messenger);
        for (int i = 1; i <= 30; ++i)
            StoreTest::addFood(*st, QStringLiteral("Food %1").arg(i), 7, 1, 2, 3, 4, s("Fruit"));
    }
    const QByteArray full = bytes(s("FOOD.TPS"));
    // The file is 53248 bytes, thirteen 4096-byte pages. Cutting it to 12388 bytes leaves three
    // whole pages plus 100 bytes of the fourth.
    ASSERT_EQ(full.size(), 53248);
    // The records sit in the first pages, the keys and the search index in the pages cut off.
    const QByteArray cut = full.left(12388);
    write(s("FOOD.TPS"), cut);

    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("notice"));
    EXPECT_EQ(messenger.messages.at(0).title, s("Invalid Key"));
    EXPECT_EQ(messenger.messages.at(0).text, s("FOOD.TPS key file is invalid. Key must be rebuilt."));
    EXPECT_EQ(countFoodsByName(*st), 30);
    // The key is searched in lower case, so it matches whatever the stored case is; the later
    // aubergine and ZUCCHINI lookups depend on the same behavior.
    ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("food 17")}).ok());
    const Record& r = st->buffer(TableId::Food);
    EXPECT_EQ(r.integer(fields::Food::KEYIDFOOD), 17);
    EXPECT_EQ(r.integer(fields::Food::KEYIDGROUP), 7);
    EXPECT_EQ(r.integer(fields::Food::BLOODAB), 4);
    EXPECT_EQ(r.text(fields::Food::GROUPNAME), s("Fruit"));
    // Ids continue after the highest rescued one, 30, so nothing rescued is overwritten.
    EXPECT_EQ(StoreTest::addFood(*st, s("New")), 31);
    // The cut-short file is kept beside it as it was.
    const QStringList copies = QDir(dir()).entryList({s("FOOD.TPS.before-repair-*.bak")});
    ASSERT_EQ(copies.size(), 1) << copies.join(s(" ")).toStdString();
    EXPECT_EQ(bytes(copies.at(0)), cut);
    st.reset();
    messenger.messages.clear();
    // A second session opens the repaired file without any notice, which shows the repair was
    // written back and not only held in memory.
    auto again = session();
    ASSERT_TRUE(again->table(TableId::Food).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
}

TEST_F(OpenPolicy, RecordsAfterAnUnreadableStretchAreRescuedToo) {
    makeFoods(300);
    // A leaf page of the records in the middle of the table is wiped; its records are lost, no others.
    QList<qint64> leaves;
    {
        // dbstat lists every page of the Food table with its type. Leaf pages hold the records, so
        // ordering by page number lets the middle one be picked.
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT pageno FROM dbstat WHERE name = 'Food' AND pagetype = 'leaf' ORDER BY pageno", -1,
            &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            leaves << sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ASSERT_GT(leaves.size(), 2);
    QByteArray data = bytes(s("FOOD.TPS"));
    // Choosing the middle leaf keeps rescued records on both sides of the hole. The page number is
    // 1-based, so subtracting 1 gives the page's index in the file.
    const qsizetype wiped = leaves.at(leaves.size() / 2) - 1; // pages count from 1
    const qsizetype at = wiped * 4096;
    // Byte 0 of a b-tree page is its type; 0x0D marks a leaf page of a table, as opposed to an
    // index or interior page.
    ASSERT_EQ(data.at(at), 0x0D); // a leaf page of a table
    // Bytes 3 and 4 of the page header hold its cell count, big-endian. For example, 0x00 and 0x0E
    // give 14, meaning 14 records are lost and 286 should be rescued.
    const int lost =
        (static_cast<unsigned char>(data.at(at + 3)) << 8) | static_cast<unsigned char>(data.at(at + 4));
    ASSERT_GT(wiped, 0);
    ASSERT_GT(lost, 0);
    ASSERT_LT(lost, 300);
    for (qsizetype i = wiped * 4096; i < (wiped + 1) * 4096; ++i)
        data[i] = static_cast<char>(0xA5);
    write(s("FOOD.TPS"), data);

    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok()) << messenger.messages.last().text.toStdString();
    EXPECT_EQ(messenger.titles(), s("Invalid Key"));
    EXPECT_EQ(countFoodsByName(*st), 300 - lost);
    // The last food written is past the wiped page.
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("food 0001")}).ok());
    EXPECT_EQ(st->buffer(TableId::Food).text(fields::Food::NOTES), QString(200, QLatin1Char('n')));
}

TEST_F(OpenPolicy, CutShortFileWithNothingReadableIsReportedAndLeftAsItWas) {
    makeFoods(300);
    // Only page 1 and 100 more bytes are left, so no record page survives. The repair has nothing
    // to copy and must leave the file untouched.
    const QByteArray cut = bytes(s("FOOD.TPS")).left(4096 + 100); // only the first page is left
    write(s("FOOD.TPS"), cut);
    auto st = session();
    EXPECT_FALSE(st->table(TableId::Food).open().ok());
    // The notice comes first because the damage is found before the repair is tried; the fatal
    // report follows when the repair fails.
    ASSERT_EQ(messenger.messages.size(), 2) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).title, s("Invalid Key"));
    EXPECT_EQ(messenger.messages.at(0).text, s("FOOD.TPS key file is invalid. Key must be rebuilt."));
    EXPECT_EQ(messenger.messages.at(1).kind, s("fatal"));
    EXPECT_EQ(messenger.messages.at(1).title, s("Key was not built"));
    EXPECT_EQ(messenger.messages.at(1).text,
              s("Error: (database disk image is malformed) repairing key for FOOD.TPS.") +
                  QLatin1String(kPressOk));
    EXPECT_EQ(bytes(s("FOOD.TPS")), cut);
    EXPECT_TRUE(st->failed());
}

TEST_F(OpenPolicy, KeyThatNoLongerMatchesItsRecordsIsRebuilt) {
    makeFoods(50);
    // The rows are inserted while the name key is left untouched, so the table holds 52 records
    // and the key only 50.
    writeBehindTheKey(s("FOOD.TPS"), "FOO_KEYNAME",
                      "INSERT INTO Food (KEYIDFOOD, NAME) VALUES (1001, 'Zucchini'), (1002, 'Aubergine')");
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("notice"));
    EXPECT_EQ(messenger.messages.at(0).title, s("Invalid Key"));
    EXPECT_EQ(messenger.messages.at(0).text, s("FOOD.TPS key file is invalid. Key must be rebuilt."));
    EXPECT_EQ(countFoodsByName(*st), 52);
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("aubergine")}).ok());
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("ZUCCHINI")}).ok());
    // Repaired in place, after a copy of the file as it was was kept beside it.
    const QStringList copies = QDir(dir()).entryList({s("FOOD.TPS.before-repair-*.bak")});
    ASSERT_EQ(copies.size(), 1);
    // The kept copy still holds all 52 records, so it is the file as found before the rebuild, not
    // a trimmed version.
    EXPECT_EQ(countFoodsRaw(copies.at(0)), 52);
}

TEST_F(OpenPolicy, BrokenKeyPageIsRepairedByCopyingTheRecordsIntoAFreshFile) {
    makeFoods(300);
    // The FOO_KEYNAME root page must lie past page 1, since page 1 also holds the file header and
    // schema, which would be wiped with it.
    const qint64 page = rootPage("FOO_KEYNAME");
    ASSERT_GT(page, 1);
    QByteArray data = bytes(s("FOOD.TPS"));
    const qsizetype at = (page - 1) * 4096;
    for (qsizetype i = at; i < at + 4096; ++i)
        data[i] = static_cast<char>(0xA5);
    write(s("FOOD.TPS"), data);
    const QByteArray damaged = data;

    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).title, s("Invalid Key"));
    EXPECT_EQ(countFoodsByName(*st), 300);
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("food 0123")}).ok());
    EXPECT_EQ(st->buffer(TableId::Food).text(fields::Food::NOTES), QString(200, QLatin1Char('n')));
    // The damaged file is kept aside, byte for byte, under a name that says what it is.
    const QStringList copies = QDir(dir()).entryList({s("FOOD.TPS.before-repair-*.bak")});
    ASSERT_EQ(copies.size(), 1);
    // The pattern requires the file name, "before-repair", a date with a four-digit year, a
    // four-digit time and ".bak".
    EXPECT_TRUE(QRegularExpression(s("^FOOD\\.TPS\\.before-repair-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.bak$"))
                    .match(copies.at(0))
                    .hasMatch())
        << copies.at(0).toStdString();
    EXPECT_EQ(bytes(copies.at(0)), damaged);
    // The live file now gives a full raw count, so it is a fresh file holding every record, not
    // the damaged one patched.
    EXPECT_EQ(countFoodsRaw(), 300);
    EXPECT_EQ(StoreTest::addFood(*st, s("New")), 301);
}

TEST_F(OpenPolicy, AFileTheProgramLeftSoundOpensWithoutTheFullCheckInThisRunAndTheNext) {
    makeFoods(30);
    // fullChecks() is a process-wide counter, so it is compared with its value before, not with
    // zero.
    const qint64 before = schema::fullChecks();
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_EQ(schema::fullChecks(), before);
    EXPECT_EQ(StoreTest::addFood(*st, s("New")), 31);
    st.reset();
    // The helper runs as a new process, so its "full checks 0" shows the sound state was stored on
    // disk for the next run, not only kept in memory.
    EXPECT_EQ(runHelper({s("firstopen"), dir()}), QStringList{s("result|ok|full checks 0")});
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();

    // Opening what nobody changed writes nothing, not even the record of the file's state.
    const QFileInfo sessionFile(QDir(dir()).filePath(s(".nutrimap-session.db")));
    ASSERT_TRUE(sessionFile.exists());
    const QByteArray recorded = bytes(sessionFile.fileName());
    // Both the bytes and the modification time are compared, so a rewrite of identical content
    // would still be caught.
    const QDateTime written = sessionFile.lastModified();
    auto again = session();
    ASSERT_TRUE(again->table(TableId::Food).open().ok());
    again.reset();
    EXPECT_EQ(bytes(sessionFile.fileName()), recorded);
    EXPECT_EQ(QFileInfo(sessionFile.filePath()).lastModified(), written);
}

TEST_F(OpenPolicy, AChangeByAnotherProgramIsCheckedInFullAtTheNextRunsOpen) {
    const QString invalid = s("notice|Invalid Key|FOOD.TPS key file is invalid. Key must be rebuilt.");
    struct Case {
        const char* name;
        std::function<void(const QString& file)> change;
        // Damage that reading the file's schema already shows needs no full check to be found.
        int fullChecks;
    };
    // Each case changes a sound file through another program, and the helper's second line tells
    // how many full checks that run needed to find the damage.
    const QList<Case> cases{
        {"a key no longer matching its records",
         [this](const QString& file) { writeWithAnotherKeyOrder(file); }, 1},
        {"a key pointed at another key's pages through writable_schema",
         [](const QString& file) {
             // With writable_schema the root page of FOO_KEYNAME is pointed at that of
             // FOO_KEYGROUP, so the key reads another key's pages. The schema alone shows the
             // clash, which is why fullChecks is 0.
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = "
                                    "(SELECT rootpage FROM sqlite_master WHERE name = 'FOO_KEYGROUP') "
                                    "WHERE name = 'FOO_KEYNAME'",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         0},
        {"a key page overwritten around SQLite, the change counter left alone",
         [](const QString& file) {
             // The page is overwritten by plain file writes, not through SQLite, so the header's
             // change counter stays as it was. A check based only on that counter would take the
             // file for unchanged.
             QByteArray data = nm::testing::readFile(file);
             sqlite3* db = nullptr;
             sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
             sqlite3_stmt* st = nullptr;
             sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'FOO_KEYNAME'", -1, &st,
                                nullptr);
             const qint64 page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
             sqlite3_finalize(st);
             sqlite3_close(db);
             ASSERT_GT(page, 1);
             for (qsizetype i = (page - 1) * 4096; i < page * 4096; ++i)
                 data[i] = static_cast<char>(0xA5);
             nm::testing::writeFile(file, data);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first twelve characters of the case name make a separate directory per case, so no
        // state carries from one case into the next.
        const QString where = QDir(dir()).filePath(QString::fromUtf8(c.name).left(12));
        ASSERT_TRUE(QDir().mkpath(where));
        {
            ScriptedMessenger quiet;
            DataStore st(quiet, where);
            // The groups cycle through 1, 2 and 3, so FOO_KEYGROUP holds several entries per
            // value; the writable_schema case relies on its pages existing.
            for (int i = 0; i < 40; ++i)
                StoreTest::addFood(st, QStringLiteral("Food %1").arg(i), i % 3 + 1);
        }
        // This first helper run records the file as sound, so the damage below is the only change
        // the next run can find.
        EXPECT_EQ(runHelper({s("firstopen"), where}), QStringList{s("result|ok|full checks 0")});
        c.change(QDir(where).filePath(s("FOOD.TPS")));
        EXPECT_EQ(runHelper({s("firstopen"), where}),
                  (QStringList{invalid, QStringLiteral("result|ok|full checks %1").arg(c.fullChecks)}));
        // Repaired, the file is sound again and the run after opens it without the full check.
        EXPECT_EQ(runHelper({s("firstopen"), where}), QStringList{s("result|ok|full checks 0")});
    }
}

TEST_F(OpenPolicy, AChangeByAnotherProgramIsNotTakenForSoundByTheProgramsNextCommit) {
    makeFoods(30);
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    // The other program writes while this session holds the file open, and the addFood below
    // commits after that change.
    writeWithAnotherKeyOrder(path(s("FOOD.TPS")));
    // Ids continue after the other program's 1001 and 1002, so the store sees the foreign rows;
    // its own commit must still not mark the file sound.
    EXPECT_EQ(StoreTest::addFood(*st, s("After")), 1003);
    st.reset();
    EXPECT_EQ(runHelper({s("firstopen"), dir()}),
              (QStringList{s("notice|Invalid Key|FOOD.TPS key file is invalid. Key must be rebuilt."),
                           s("result|ok|full checks 1")}));
}

TEST_F(OpenPolicy, ReadOnlyFileOpensReadOnlyAfterTheNotice) {
    makeFoods(5);
    // The directory is opened to every user, so the other uid can create its own session and lock
    // files there; only the food file is read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path(s("FOOD.TPS"))).constData(), 0444), 0);
    const QStringList out = runHelperAsUser({s("open"), dir()});
    EXPECT_EQ(out, (QStringList{
                       s("notice|Access Denied|Could not get write access to FOOD.TPS so trying read-only."),
                       s("result|ok|read-only|")}));
    // The raw count is still 5, so the read-only open did not alter the file.
    EXPECT_EQ(countFoodsRaw(), 5);
}

TEST_F(OpenPolicy, ReadOnlyDirectoryCannotCreateAMissingFile) {
    // With no write on the directory the missing file cannot be created, so this is a fatal
    // creation error, not a fall back to read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0555), 0);
    const QStringList out = runHelperAsUser({s("open"), dir()});
    ASSERT_EQ(out.size(), 2) << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.at(0),
              s("fatal|File Creation Error|Error: (unable to open database file) creating FOOD.TPS."));
    EXPECT_TRUE(out.at(1).startsWith(s("result|failed|")));
    // A failed creation leaves no empty FOOD.TPS behind for a later run to take for an empty
    // table.
    EXPECT_FALSE(QFileInfo::exists(path(s("FOOD.TPS"))));
}

TEST_F(OpenPolicy, ReadOnlyDirectoryOpensAnExistingFileReadOnly) {
    makeFoods(5);
    // The file itself is writable; only the directory refuses new files, and this alone is enough
    // for the store to fall back to read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(path(s("FOOD.TPS"))).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0555), 0);
    const QStringList out = runHelperAsUser({s("open"), dir()});
    EXPECT_EQ(out, (QStringList{
                       s("notice|Access Denied|Could not get write access to FOOD.TPS so trying read-only."),
                       s("result|ok|read-only|")}));
    ::chmod(QFile::encodeName(dir()).constData(), 0755);
    EXPECT_EQ(countFoodsRaw(), 5);
}

TEST_F(OpenPolicy, FileHeldInAnExclusiveTransactionByAnotherProcess) {
    makeFoods(5);
    QProcess holder;
    // The helper holds an exclusive transaction on FOOD.TPS for the given time and prints "locked"
    // once it has the lock, so the open below is sure to meet it.
    holder.start(QString::fromUtf8(STORE_HELPER), {s("lock"), dir(), s("FOOD.TPS"), s("1500")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    auto st = session();
    // The 100 ms busy wait and 300 ms recovery time both end well before the 1500 ms hold, so both
    // the writable open and the read-only try hit the lock.
    st->setBusyTimeout(100);
    st->setLockRecoveryTime(300);
    EXPECT_FALSE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 2) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).title, s("Access Denied"));
    EXPECT_EQ(messenger.messages.at(0).text,
              s("Could not get write access to FOOD.TPS so trying read-only."));
    EXPECT_EQ(messenger.messages.at(1).title, s("File Access Error"));
    EXPECT_EQ(messenger.messages.at(1).text,
              s("File FOOD.TPS could not be opened.  Error: database is locked.") + QLatin1String(kPressOk));
    holder.waitForFinished(10000);
    // Once the holder has exited, all 5 foods are still there, so a failed open changed nothing.
    EXPECT_EQ(countFoodsRaw(), 5);
}

TEST_F(OpenPolicy, LockRecoveryWaitsOutALockThatIsReleased) {
    makeFoods(5);
    QProcess holder;
    // The 600 ms hold is far below the 10 s recovery time, so the store waits for the lock to go
    // and opens the file writable with no report, even though each busy wait is only 50 ms.
    holder.start(QString::fromUtf8(STORE_HELPER), {s("lock"), dir(), s("FOOD.TPS"), s("600")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    auto st = session();
    st->setBusyTimeout(50);
    st->setLockRecoveryTime(10000);
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    EXPECT_FALSE(st->table(TableId::Food).readOnly());
    holder.waitForFinished(10000);
    EXPECT_EQ(countFoodsByName(*st), 5);
}

TEST_F(OpenPolicy, AFileLeftInWalModeIsBroughtBackToARollbackJournal) {
    makeFoods(5);
    // The connection is closed, so nobody keeps the file in WAL mode, and the store is free to
    // switch it back.
    putInWalMode(s("FOOD.TPS"), false);
    ASSERT_EQ(journalFormat(s("FOOD.TPS")), 2);
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    EXPECT_FALSE(st->table(TableId::Food).readOnly());
    EXPECT_EQ(journalFormat(s("FOOD.TPS")), 1);
    EXPECT_EQ(StoreTest::addFood(*st, s("New")), 6);
    // Switching back to a rollback journal removes the log file as well, and the header byte reads
    // 1 again.
    EXPECT_FALSE(QFileInfo::exists(path(s("FOOD.TPS-wal"))));
}

TEST_F(OpenPolicy, AFileKeptInWalModeByAnotherProgramIsOnlyRead) {
    makeFoods(5);
    // Here the other connection stays open with the log in use, so the journal mode cannot be
    // changed back.
    sqlite3* other = putInWalMode(s("FOOD.TPS"), true);
    auto st = session();
    st->setBusyTimeout(50);
    st->setLockRecoveryTime(50);
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("notice"));
    EXPECT_EQ(messenger.messages.at(0).title, s("Access Denied"));
    EXPECT_EQ(messenger.messages.at(0).text,
              s("Could not get write access to FOOD.TPS so trying read-only."));
    // Written in WAL mode, a change across files could be kept in one file and lost in the other.
    EXPECT_TRUE(st->table(TableId::Food).readOnly());
    // Writes are refused with AccessDenied while reads still return all 5 foods.
    EXPECT_EQ(st->table(TableId::Food).insert().code, ErrorCode::AccessDenied);
    EXPECT_EQ(countFoodsByName(*st), 5);
    sqlite3_close(other);
}

TEST_F(OpenPolicy, ASessionFileKeptInWalModeByAnotherProgramEndsTheProgramBeforeATableOpens) {
    // The session file, not a table, is held in WAL mode. The store fails while setting up, before
    // any table file is created.
    sqlite3* other = putInWalMode(s(".nutrimap-session.db"), true);
    auto st = session();
    EXPECT_FALSE(st->table(TableId::Food).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("fatal"));
    EXPECT_EQ(messenger.messages.at(0).title, s("File Access Error"));
    EXPECT_EQ(
        messenger.messages.at(0).text,
        s("File FOOD.TPS could not be opened.  Error: the session file .nutrimap-session.db: database is "
          "locked.") +
            QLatin1String(kPressOk));
    EXPECT_FALSE(st->table(TableId::Group).open().ok());
    // After the fatal report the Group open fails without a second message, so only one fatal
    // report reaches the user per session.
    EXPECT_EQ(messenger.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(s("FOOD.TPS"))));
    sqlite3_close(other);
}

namespace {

// Sets only the modification time, so the cleanup below, which goes by age, sees the given order
// without any real wait.
void setAge(const QString& file, int secondsAgo) {
    const QDateTime t = QDateTime::currentDateTime().addSecs(-secondsAgo);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

} // namespace

TEST_F(OpenPolicy, ARepairKeepsTheNewestCopiesAndRemovesOlderOnesAndDamagedLeftovers) {
    makeFoods(20);
    // Left by earlier repairs and upgrades, oldest first; and a copy of another file.
    const QStringList older{s("FOOD.TPS.damaged"), s("FOOD.TPS.damaged2"),
                            s("FOOD.TPS.before-repair-2026-01-01-0900.bak"),
                            s("FOOD.TPS.before-upgrade-2026-02-01-0900.bak")};
    for (int i = 0; i < older.size(); ++i) {
        write(older.at(i), "copy");
        // Ages are 10, 9, 8 and 7 hours for i from 0 to 3, so the list order is oldest to newest.
        setAge(path(older.at(i)), 3600 * (10 - i));
    }
    // A journal left beside a damaged copy counts as a leftover of that copy and goes with it.
    write(s("FOOD.TPS.damaged2-journal"), "journal");
    write(s("GROUP.TPS.damaged"), "group");
    write(s("FOOD.TPS.notes"), "mine");
    // The keys stop matching their records.
    writeBehindTheKey(s("FOOD.TPS"), "FOO_KEYNAME",
                      "INSERT INTO Food (KEYIDFOOD, NAME) VALUES (1001, 'Zucchini')");
    auto st = session();
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_EQ(messenger.titles(), s("Invalid Key"));
    // Hidden files are listed too, then the session and lock files are dropped, so only table
    // files and their copies are compared.
    QStringList left = QDir(dir()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(s(".nutrimap-session.db"));
    left.removeAll(s(".nutrimap-tables.lock"));
    const QStringList fresh =
        QDir(dir()).entryList({s("FOOD.TPS.before-repair-*.bak")}, QDir::Files, QDir::Time);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh.at(1), s("FOOD.TPS.before-repair-2026-01-01-0900.bak"));
    // Three copies of the food file stay: the new one and the two newest before it.
    QStringList expected{s("FOOD.TPS"),
                         fresh.at(0),
                         s("FOOD.TPS.before-repair-2026-01-01-0900.bak"),
                         s("FOOD.TPS.before-upgrade-2026-02-01-0900.bak"),
                         s("FOOD.TPS.notes"),
                         s("GROUP.TPS.damaged")};
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(OpenPolicy, SuperJournalsAreRemovedOnlyWhenNoJournalNeedsThem) {
    // The three super-journals have different suffixes. Each lists FOOD.TPS-journal by full path
    // ending in a NUL, the way SQLite lists the journals of a super-journal.
    const QString orphan = s(".nutrimap-session.db-mj1A2B3C9D4");
    const QString named = s(".nutrimap-session.db-mj5E6F7A9B8");
    const QString recent = s(".nutrimap-session.db-mjC0D1E29F3");
    for (const QString& f : {orphan, named, recent})
        write(f, QFile::encodeName(path(s("FOOD.TPS-journal"))) + '\0');
    // Only orphan and named are made ten minutes old; recent keeps the current time and stays,
    // even though no journal names it.
    setAge(path(orphan), 600);
    setAge(path(named), 600);
    // A table's journal names its super-journal at its end: rolling it back needs that file.
    write(s("FOOD.TPS-journal"),
          QByteArray(512, '\0') + QFile::encodeName(path(named)) + QByteArray(16, '\0'));
    auto st = session();
    // Opening any table, here Group, runs the cleanup; only orphan, old and named by no journal,
    // is expected to go.
    ASSERT_TRUE(st->table(TableId::Group).open().ok());
    QStringList left = QDir(dir()).entryList({s(".nutrimap-session.db-mj*")}, QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{named, recent};
    expected.sort();
    EXPECT_EQ(left, expected);
}
