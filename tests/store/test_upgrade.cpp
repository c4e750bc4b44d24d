// Files of an older record layout are converted before use.

#include "fixture.h"
#include "store/sqlutil.h"
#include "store/upgrade.h"

#include <QFileInfo>

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Same UTF-8 helper as in the table tests, used for file names and accented food names.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Fixture on StoreTest that adds a writer for old-layout food files and a raw byte reader. Byte
// comparisons are how these tests prove a file was left untouched or copied exactly.
class Upgrade : public StoreTest {
protected:
    // A food file as an older version wrote it: no group name, an extra flag, a text rating and its own
    // index.
    void writeOldFoodFile(int rows, bool duplicateId = false) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db);
        // Stored version 3 lies below Food's current 5. BLOODA as TEXT, the extra OLDFLAG column,
        // the missing GROUPNAME and the index OLD_NAME are each differences the conversion has to
        // map away.
        sqlite3_exec(db,
                     "PRAGMA user_version = 3;"
                     "CREATE TABLE Food (KEYIDFOOD INTEGER, KEYIDGROUP INTEGER, NAME TEXT, BLOODO INTEGER,"
                     " BLOODA TEXT, BLOODB INTEGER, BLOODAB INTEGER, OLDFLAG INTEGER, NOTES TEXT);"
                     "CREATE INDEX OLD_NAME ON Food (NAME COLLATE NOCASE);",
                     nullptr, nullptr, nullptr);
        // One transaction around all inserts keeps writing 2000 rows quick.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Food VALUES (?1, 2, ?2, 4, '1', 2, 0, 1, ?3)", -1, &st, nullptr);
        for (int i = 1; i <= rows; ++i) {
            // With duplicateId the last row reuses ID 1, so the unique KEYID index cannot be built
            // during conversion.
            sqlite3_bind_int(st, 1, duplicateId && i == rows ? 1 : i);
            const QByteArray name =
                (i == 1 ? QString(70, QLatin1Char('L')) : QStringLiteral("Old food %1").arg(i)).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray is destroyed at
            // the end of the iteration.
            sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
            const QByteArray notes = QStringLiteral("notes %1").arg(i).toUtf8();
            sqlite3_bind_text(st, 3, notes.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            // Resetting lets the same prepared insert be rebound for the next row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QByteArray bytes(const QString& name) { return nm::testing::readFile(path(name)); }
};

} // namespace

TEST_F(Upgrade, OlderFoodFileIsConvertedKeepingEveryRecordAndField) {
    writeOldFoodFile(2000);
    const QByteArray old = bytes(s("FOOD.TPS"));
    auto st = session();
    QList<std::pair<QString, double>> progress;
    // Every progress report is recorded, to check that it starts at 0, ends at 1 and never goes
    // backwards.
    st->setUpgradeProgress([&](const QString& file, double fraction) { progress.append({file, fraction}); });
    // Opening the table is what starts the conversion, and no message may be shown for it.
    ASSERT_TRUE(st->table(TableId::Food).open().ok());
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();

    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), (std::pair<QString, double>{s("FOOD.TPS"), 0.0}));
    EXPECT_EQ(progress.last(), (std::pair<QString, double>{s("FOOD.TPS"), 1.0}));
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress.at(i).second, progress.at(i - 1).second);

    View v(*st, TableId::Food, keys::Food::KEYID);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    // Rows come in KEYID order and the IDs were 1 to 2000, so row index 41 holds ID 42.
    ASSERT_EQ(rows.size(), 2000);
    const Record& first = rows.at(0).primary;
    EXPECT_EQ(first.text(fields::Food::NAME), QString(60, QLatin1Char('L'))); // cut to the current width
    const Record& r = rows.at(41).primary;
    EXPECT_EQ(r.integer(fields::Food::KEYIDFOOD), 42);
    EXPECT_EQ(r.integer(fields::Food::KEYIDGROUP), 2);
    EXPECT_EQ(r.text(fields::Food::NAME), s("Old food 42"));
    EXPECT_EQ(r.integer(fields::Food::BLOODO), 4);
    EXPECT_EQ(r.integer(fields::Food::BLOODA), 1); // stored as text before
    EXPECT_EQ(r.integer(fields::Food::BLOODB), 2);
    EXPECT_EQ(r.text(fields::Food::GROUPNAME), QString()); // a new field starts blank
    EXPECT_EQ(r.text(fields::Food::NOTES), s("notes 42"));
    // The name key matches regardless of case, so OLD FOOD 7 finds Old food 7.
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("OLD FOOD 7")}).ok());
    // Auto-numbering carries on after the highest converted ID, 2000, giving 2001.
    EXPECT_EQ(StoreTest::addFood(*st, s("New")), 2001);
    // The file as the older version left it is kept beside it.
    const QStringList copies = QDir(dir()).entryList({s("FOOD.TPS.before-upgrade-*.bak")});
    // There is exactly one backup, and it is byte-identical to the file before conversion.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(bytes(copies.at(0)), old);
    st.reset();

    // Converted once: the next session opens it as it is.
    auto again = session();
    bool called = false;
    again->setUpgradeProgress([&](const QString&, double) { called = true; });
    ASSERT_TRUE(again->table(TableId::Food).open().ok());
    // No progress call means no conversion ran: the file now carries the current version.
    EXPECT_FALSE(called);
}

TEST_F(Upgrade, FailedConversionLeavesTheFileUntouchedAndIsReported) {
    writeOldFoodFile(50, /*duplicateId=*/true); // two records with ID 1 cannot both go into the unique key
    const QByteArray before = bytes(s("FOOD.TPS"));
    auto st = session();
    // The unique KEYID index rejects the second ID 1, so the conversion fails as a whole and the
    // open fails with it.
    EXPECT_FALSE(st->table(TableId::Food).open().ok());
    // A failed conversion is reported once, as fatal, with SQLite's own error text at the end of
    // the message.
    ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
    EXPECT_EQ(messenger.messages.at(0).kind, s("fatal"));
    EXPECT_EQ(messenger.messages.at(0).title, s("File Access Error"));
    EXPECT_TRUE(
        messenger.messages.at(0).text.startsWith(s("File FOOD.TPS could not be opened.  Error: conversion to "
                                                   "the current record layout failed, the file is "
                                                   "unchanged: UNIQUE constraint failed")))
        << messenger.messages.at(0).text.toStdString();
    st.reset();
    // The bytes are unchanged and no journal is left behind, so the failed conversion was rolled
    // back completely.
    EXPECT_EQ(bytes(s("FOOD.TPS")), before);
    EXPECT_FALSE(QFileInfo::exists(path(s("FOOD.TPS-journal"))));
    // Nothing changed, so no copy is left over either.
    EXPECT_EQ(QDir(dir()).entryList({s("FOOD.TPS.*")}), QStringList());
}

TEST_F(Upgrade, FileOfANewerVersionIsRefusedAndLeftByteForByte) {
    {
        // The first session creates both files at their current versions. The raw edits after it
        // then mark them as written by a newer program.
        auto st = session();
        StoreTest::addFood(*st, s("Apple"));
        StoreTest::addGroup(*st, s("Fruit"));
    }
    // A newer program added a column to the foods and raised both versions.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db);
    // Food gets an extra column and version 6, one above its current 5. Group only gets version 5
    // over its 4, which shows that a higher version alone is enough for refusal.
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE Food ADD COLUMN ORIGIN TEXT; UPDATE Food SET ORIGIN = 'Spain';"
                           "PRAGMA user_version = 6",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    sqlite3_open(QFile::encodeName(path(s("GROUP.TPS"))).constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 5", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    for (const auto& [id, file] :
         {std::pair{TableId::Food, s("FOOD.TPS")}, std::pair{TableId::Group, s("GROUP.TPS")}}) {
        SCOPED_TRACE(file.toStdString());
        // Each file is tried in its own session with cleared messages, so exactly one message per
        // file is expected.
        messenger.messages.clear();
        const QByteArray before = bytes(file);
        auto st = session();
        bool converted = false;
        st->setUpgradeProgress([&](const QString&, double) { converted = true; });
        EXPECT_FALSE(st->table(id).open().ok());
        // A newer file is refused before any conversion starts, so no progress is reported.
        EXPECT_FALSE(converted);
        ASSERT_EQ(messenger.messages.size(), 1) << messenger.titles().toStdString();
        EXPECT_EQ(messenger.messages.at(0).kind, s("fatal"));
        EXPECT_EQ(messenger.messages.at(0).title, s("File Access Error"));
        EXPECT_EQ(
            messenger.messages.at(0).text,
            s("File %1 could not be opened.  Error: the file comes from a newer version of Nutrimap and "
              "cannot be used by this one.  Press OK to end this application")
                .arg(file));
        st.reset();
        // Refusal writes nothing: the bytes are unchanged and no journal exists.
        EXPECT_EQ(bytes(file), before);
        EXPECT_FALSE(QFileInfo::exists(path(file + s("-journal"))));
    }
}

TEST_F(Upgrade, SameFieldsUnderAnOlderVersionNumberAreBroughtToTheCurrentVersion) {
    {
        auto st = session();
        StoreTest::addGroup(*st, s("Fruit"));
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(s("GROUP.TPS"))).constData(), &db);
    // Group's fields stay as they are; only the stored version is lowered from 4 to 3.
    sqlite3_exec(db, "PRAGMA user_version = 3", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto st = session();
    int calls = 0;
    st->setUpgradeProgress([&](const QString&, double) { ++calls; });
    // The fetch opens the table implicitly, and the lowercase search still finds Fruit after
    // conversion.
    ASSERT_TRUE(st->table(TableId::Group).fetch(keys::Group::KEYNAME, {s("fruit")}).ok());
    // At least two reports, the start at 0 and the end at 1, show a conversion ran even though no
    // field differs.
    EXPECT_GE(calls, 2);
    st.reset();
    sqlite3_open(QFile::encodeName(path(s("GROUP.TPS"))).constData(), &db);
    sqlite3_stmt* v = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &v, nullptr);
    ASSERT_EQ(sqlite3_step(v), SQLITE_ROW);
    // Once the session is closed, the stored version reads the current 4.
    EXPECT_EQ(sqlite3_column_int(v, 0), 4);
    sqlite3_finalize(v);
    sqlite3_close(db);
}

// RecepieGroup has version 0 and is not registered for upgrade, so a file holding only KEYIDRGROUP
// and NAME columns is refused and its bytes stay the same.
TEST_F(Upgrade, RecepieGroupIsNotRegisteredSoAForeignLayoutIsRefused) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(s("RECEPIEG.TPS"))).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE RecepieGroup (KEYIDRGROUP INTEGER, NAME TEXT); INSERT INTO RecepieGroup "
                 "VALUES (1, 'x')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const QByteArray before = bytes(s("RECEPIEG.TPS"));
    auto st = session();
    EXPECT_FALSE(st->table(TableId::RecepieGroup).open().ok());
    ASSERT_EQ(messenger.messages.size(), 1);
    EXPECT_EQ(messenger.messages.at(0).title, s("File Access Error"));
    EXPECT_EQ(bytes(s("RECEPIEG.TPS")), before);
}

TEST(UpgradeRegistration, EveryTableButRecepieGroupRegisteredWithItsVersionOncePerRun) {
    // The service is guarded to register once per process. The first call's result is not checked,
    // because another test in the same run may already have registered.
    registerUpgradeService();
    EXPECT_FALSE(registerUpgradeService()); // the guard: a second call does nothing
    // The registered list follows the table definitions in order, files, labels, prefixes and
    // versions, with RecepieGroup left out.
    const UpgradeRegistration& r = upgradeRegistration();
    QStringList got;
    for (const UpgradeTable& t : r.tables)
        got << QStringLiteral("%1 %2 %3 %4").arg(t.fileName, t.label, t.prefix).arg(t.version);
    EXPECT_EQ(got, (QStringList{s("FOOD.TPS Food FOO 5"), s("GROUP.TPS Group GRP 4"),
                                s("RECEPIE.TPS Recepie REC 4"), s("RECEPIEI.TPS RecepieIng REI 3"),
                                s("TIMESHEE.TPS TimeSheet TIM 5"), s("MEMBER.TPS Member MEM 2")}));
    EXPECT_FALSE(isRegisteredForUpgrade(TableId::RecepieGroup));
}

namespace {

// Turns a file this version wrote into one as the previous version wrote it: text keys in the program's
// own collation, no sort-key columns, no triggers for them.
void makePreviousVersion(const QString& file, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // The index definitions below use UNICODE_NOCASE, so the program's collation must be
    // registered on this connection before SQLite accepts them.
    ASSERT_EQ(nm::store::sql::registerCollation(db), SQLITE_OK);
    char* error = nullptr;
    // SQLite's error text is streamed on failure and freed either way; sqlite3_free does nothing
    // on null.
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

QString checked(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        out = QString::fromUtf8(sqlite3_errmsg(db));
    // Finalize and close also run when prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

TEST_F(Upgrade, FilesOfThePreviousVersionGetSortKeysAndKeepACopy) {
    {
        auto st = session();
        // Mixed case and accents check that the new sort keys order names the way the old
        // collation did.
        for (const char* name : {"zucchini", "Éclair", "Açaí berry", "banana"})
            StoreTest::addFood(*st, s(name));
        TableManager& rg = st->table(TableId::RecepieGroup);
        for (const char* name : {"Ölkuchen", "apfel"}) {
            ASSERT_TRUE(rg.primeAutoInc().ok());
            rg.buffer().setText(fields::RecepieGroup::NAME, s(name));
            ASSERT_TRUE(rg.insert().ok());
        }
    }
    // Food goes back to version 4: sort-key triggers, columns and their indexes are removed, and
    // the name indexes are rebuilt on the program's collation.
    makePreviousVersion(
        path(s("FOOD.TPS")),
        "DROP TRIGGER FoodSortKeyInsert; DROP TRIGGER FoodSortKeyUpdate;"
        "DROP INDEX FOO_SORTKEY_WAITING; DROP INDEX FOO_KEYNAME; DROP INDEX FOO_KEYGROUPNAME;"
        "ALTER TABLE Food DROP COLUMN NAME_SORTKEY; ALTER TABLE Food DROP COLUMN GROUPNAME_SORTKEY;"
        "CREATE INDEX \"FOO_KEYNAME\" ON \"Food\" (\"NAME\" COLLATE UNICODE_NOCASE) "
        "WHERE (\"NAME\" <> '');"
        "CREATE INDEX \"FOO_KEYGROUPNAME\" ON \"Food\" (\"GROUPNAME\" COLLATE UNICODE_NOCASE, "
        "\"NAME\" COLLATE UNICODE_NOCASE) WHERE (\"GROUPNAME\" <> '' OR \"NAME\" <> '');"
        "PRAGMA user_version = 4");
    // RecepieGroup is changed the same way, but its version number is left as it was. Its
    // conversion is therefore driven by the file's layout and not by a lowered version.
    makePreviousVersion(
        path(s("RECEPIEG.TPS")),
        "DROP TRIGGER RecepieGroupSortKeyInsert; DROP TRIGGER RecepieGroupSortKeyUpdate;"
        "DROP INDEX REG_SORTKEY_WAITING; DROP INDEX REG_KEYGROUPNAME;"
        "ALTER TABLE RecepieGroup DROP COLUMN NAME_SORTKEY;"
        "ALTER TABLE RecepieGroup DROP COLUMN DESCRIPTION_SORTKEY;"
        "CREATE INDEX \"REG_KEYGROUPNAME\" ON \"RecepieGroup\" (\"NAME\" COLLATE UNICODE_NOCASE, "
        "\"DESCRIPTION\" COLLATE UNICODE_NOCASE) WHERE (\"NAME\" <> '' OR \"DESCRIPTION\" <> '')");
    // Which SQLite alone cannot check.
    EXPECT_EQ(checked(path(s("FOOD.TPS"))), s("no such collation sequence: UNICODE_NOCASE"));
    // Both files are read after the edits, so each backup can be compared against exactly this
    // state.
    const QByteArray oldFood = bytes(s("FOOD.TPS"));
    const QByteArray oldGroups = bytes(s("RECEPIEG.TPS"));

    auto st = session();
    QStringList converted;
    // Only each file's final report is kept, giving the converted files in the order they were
    // opened.
    st->setUpgradeProgress([&](const QString& file, double fraction) {
        if (fraction == 1.0)
            converted << file;
    });
    View foods(*st, TableId::Food, keys::Food::KEYNAME);
    QVector<ViewRow> rows;
    ASSERT_TRUE(foods.load(rows).ok());
    // Case and accents are ignored by the sort keys, so Açaí berry and Éclair sort under A and E.
    EXPECT_EQ(names(rows), (QStringList{s("Açaí berry"), s("banana"), s("Éclair"), s("zucchini")}));
    View groups(*st, TableId::RecepieGroup, keys::RecepieGroup::KEYGROUPNAME);
    ASSERT_TRUE(groups.load(rows).ok());
    EXPECT_EQ(names(rows, fields::RecepieGroup::NAME), (QStringList{s("apfel"), s("Ölkuchen")}));
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    EXPECT_EQ(converted, (QStringList{s("FOOD.TPS"), s("RECEPIEG.TPS")}));
    // The search index is made again with the table.
    QSet<qint64> found;
    ASSERT_TRUE(foods.matching({s("clair"), {{{fields::Food::NAME}, {}}}}, found).ok());
    EXPECT_EQ(found.size(), 1);

    // Each file as it was is kept beside it.
    for (const auto& [file, old] :
         {std::pair{s("FOOD.TPS"), oldFood}, std::pair{s("RECEPIEG.TPS"), oldGroups}}) {
        SCOPED_TRACE(file.toStdString());
        // Backups are named FILE.before-upgrade-*.bak, one per converted file, holding its bytes
        // from before conversion.
        const QStringList copies = QDir(dir()).entryList({file + s(".before-upgrade-*.bak")});
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(bytes(copies.at(0)), old);
    }
    st.reset();
    // With no custom collation registered, integrity_check now passes, which it did not before
    // conversion.
    EXPECT_EQ(checked(path(s("FOOD.TPS"))), s("ok"));
    EXPECT_EQ(checked(path(s("RECEPIEG.TPS"))), s("ok"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db);
    sqlite3_stmt* v = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &v, nullptr);
    ASSERT_EQ(sqlite3_step(v), SQLITE_ROW);
    // Food is back at its current version 5.
    EXPECT_EQ(sqlite3_column_int(v, 0), 5);
    sqlite3_finalize(v);
    sqlite3_close(db);

    // Converted once.
    auto again = session();
    bool called = false;
    again->setUpgradeProgress([&](const QString&, double) { called = true; });
    // A second session opens the converted file without any progress report, so it is not
    // converted again.
    ASSERT_TRUE(again->openTable(TableId::Food));
    EXPECT_FALSE(called);
}
