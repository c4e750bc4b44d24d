// Backups of the table files and their restore.

#include "fixture.h"
#include "store/backup.h"

#include <QFileInfo>

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Shorthand turning a UTF-8 literal into a QString.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Passed as the program version to write and restore. Read gives it back as programVersion.
const QString kVersion = s("1.0.0");

class Backup : public StoreTest {
protected:
    // Every table of the program holds something.
    void seed(DataStore& st, const QString& tag) {
        // One record in each of five tables: group, food, recipe, recipe ingredient and member.
        // That is why before has 5 lines and the counts show 0 for RECEPIEG and TIMESHEE.
        const qint32 group = addGroup(st, tag + s(" group"));
        const qint32 food = addFood(st, tag + s(" rice"), group, 4, 2, 1, 0, tag + s(" group"));
        TableManager& rec = st.table(TableId::Recepie);
        ASSERT_TRUE(rec.primeAutoInc().ok());
        rec.buffer().setText(fields::Recepie::NAME, tag + s(" pilaf"));
        rec.buffer().setText(fields::Recepie::METHOD, s("Boil.\nServe."));
        ASSERT_TRUE(rec.insert().ok());
        TableManager& ing = st.table(TableId::RecepieIng);
        ASSERT_TRUE(ing.primeAutoInc().ok());
        // The ingredient points at the recipe ID read back from the recipe buffer after its
        // insert, and at the new food's ID.
        ing.buffer().setInteger(fields::RecepieIng::KEYIDRECEPIE,
                                rec.buffer().integer(fields::Recepie::KEYIDRECEPIE));
        ing.buffer().setInteger(fields::RecepieIng::KEYIDFOOD, food);
        ing.buffer().setText(fields::RecepieIng::QUANTITY, s("2 cups"));
        ASSERT_TRUE(ing.insert().ok());
        TableManager& mem = st.table(TableId::Member);
        ASSERT_TRUE(mem.primeAutoInc().ok());
        mem.buffer().setText(fields::Member::NAME, tag + s(" Ann"));
        mem.buffer().setText(fields::Member::BLOODTYPE, s("AB"));
        ASSERT_TRUE(mem.insert().ok());
    }

    // Every record of every table, in ID order, as text.
    QStringList everything(const QString& directory) {
        // Opens its own DataStore on the directory, so it reads what is on disk. Being a local, it
        // is gone before the test's next restore.
        DataStore st(messenger, directory);
        QStringList out;
        for (TableId id : allTables()) {
            View v(st, id, std::nullopt);
            QVector<ViewRow> rows;
            EXPECT_TRUE(v.load(rows).ok()) << tableDef(id).label.toStdString();
            for (const ViewRow& row : rows) {
                QStringList fieldsText;
                // Each row becomes "label:v1|v2|…", so two lists are equal only when every field
                // of every record matches.
                for (int i = 0; i < row.primary.def().fields.size(); ++i)
                    fieldsText << row.primary.value(i).toString();
                out << tableDef(id).label + QLatin1Char(':') + fieldsText.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

} // namespace

TEST_F(Backup, RestoreOverChangedDataGivesBackTheBackupAndKeepsWhatItReplaced) {
    {
        auto st = session();
        seed(*st, s("first"));
    }
    const QStringList before = everything(dir());
    ASSERT_EQ(before.size(), 5);
    // The default name is built from the date and from the time as hours and minutes, HHMM.
    const QString file = path(backup::defaultFileName(QDateTime(QDate(2026, 12, 13), QTime(8, 15))));
    EXPECT_EQ(QFileInfo(file).fileName(), s("nutrimap-backup-2026-12-13-0815.sqlite"));
    backup::Contents made;
    ASSERT_TRUE(backup::write(dir(), file, kVersion, &made).ok());

    // What it holds, as a restore shows it before asking.
    backup::Contents info;
    // The third argument is false here; it is true below, where each table's content is written
    // out to files.
    ASSERT_TRUE(backup::read(file, info, false).ok());
    EXPECT_EQ(info.formatVersion, backup::kFormatVersion);
    EXPECT_EQ(info.programVersion, kVersion);
    // The time the backup was made must be within a minute of now.
    EXPECT_LE(qAbs(info.made.secsTo(QDateTime::currentDateTime())), 60);
    ASSERT_EQ(info.tables.size(), kTableCount);
    QStringList counts;
    for (const backup::TableImage& t : info.tables)
        counts << QStringLiteral("%1=%2").arg(t.fileName).arg(t.rows);
    // One entry per table in a fixed order, so index 0 is FOOD.TPS and index 6 is MEMBER.TPS in
    // the checks below.
    EXPECT_EQ(
        counts.join(QLatin1Char(' ')),
        s("FOOD.TPS=1 GROUP.TPS=1 RECEPIE.TPS=1 RECEPIEI.TPS=1 RECEPIEG.TPS=0 TIMESHEE.TPS=0 MEMBER.TPS=1"));

    {
        // A second seed plus a renamed food 1 give data that restore must undo.
        auto st = session();
        seed(*st, s("second"));
        ASSERT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYID, {1}).ok());
        st->buffer(TableId::Food).setText(fields::Food::NAME, s("renamed"));
        ASSERT_TRUE(st->table(TableId::Food).update().ok());
    }
    const QStringList changed = everything(dir());
    ASSERT_NE(changed, before);

    backup::RestoreOutcome outcome;
    const Result r = backup::restore(file, dir(), kVersion, messenger, outcome);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    EXPECT_EQ(everything(dir()), before);
    // answers is empty, so any question during restore would also fail the test.
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    EXPECT_EQ(outcome.restored.tables.at(0).rows, 1);
    // No note or half-written file is left behind.
    for (const QString& name : nm::testing::filesIn(dir()))
        EXPECT_FALSE(name.endsWith(s(".restoring")) || name.endsWith(s(".pending"))) << name.toStdString();

    // The replaced data was kept as a backup of its own, and restoring that brings it back.
    ASSERT_FALSE(outcome.previousData.isEmpty());
    EXPECT_TRUE(QFileInfo(outcome.previousData).fileName().startsWith(s("nutrimap-before-restore-")));
    // Restoring the kept copy brings back the changed data, proving it held exactly what the
    // restore replaced.
    backup::RestoreOutcome again;
    ASSERT_TRUE(backup::restore(outcome.previousData, dir(), kVersion, messenger, again).ok());
    EXPECT_EQ(everything(dir()), changed);
}

TEST_F(Backup, RestoreIsRefusedWhileAnotherSessionHasTheTablesOpen) {
    {
        auto st = session();
        seed(*st, s("first"));
    }
    const QString file = path(s("b.sqlite"));
    ASSERT_TRUE(backup::write(dir(), file, kVersion).ok());
    const QStringList before = everything(dir());

    // This session holds Food open through the first restore attempt.
    auto other = session();
    ASSERT_TRUE(other->openTable(TableId::Food));
    addFood(*other, s("added meanwhile"));
    const QStringList now = everything(dir());
    backup::RestoreOutcome outcome;
    const Result r = backup::restore(file, dir(), kVersion, messenger, outcome);
    // Refused with AccessDenied and the in-use text. previousData stays empty, and the tables
    // still hold the food added meanwhile.
    EXPECT_EQ(r.code, ErrorCode::AccessDenied);
    EXPECT_EQ(r.text, backup::inUseText());
    EXPECT_TRUE(outcome.previousData.isEmpty());
    EXPECT_EQ(everything(dir()), now);

    // Once the other session is destroyed, the same restore goes through.
    other.reset();
    EXPECT_TRUE(backup::restore(file, dir(), kVersion, messenger, outcome).ok());
    EXPECT_EQ(everything(dir()), before);
}

TEST_F(Backup, ABackupIsNeverWrittenOverAnExistingFile) {
    const QString file = path(s("taken.sqlite"));
    // The name is taken by a four-byte file that is not a backup.
    nm::testing::writeFile(file, "mine");
    EXPECT_FALSE(backup::write(dir(), file, kVersion).ok());
    EXPECT_EQ(nm::testing::readFile(file), QByteArray("mine"));
    // And a file that is not a backup is refused before anything changes.
    backup::RestoreOutcome outcome;
    const Result r = backup::restore(file, dir(), kVersion, messenger, outcome);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(outcome.previousData.isEmpty());
}

TEST_F(Backup, RestoreKilledBetweenItsRenamesIsFinishedBeforeTheTablesAreRead) {
    {
        auto st = session();
        seed(*st, s("first"));
    }
    const QStringList before = everything(dir());
    const QString file = path(s("b.sqlite"));
    ASSERT_TRUE(backup::write(dir(), file, kVersion).ok());
    {
        auto st = session();
        seed(*st, s("second"));
    }
    // What a restore killed after its third rename leaves: the note, three files in place, four waiting.
    backup::Contents held;
    // Passing true fills each table's content, used below to build what a killed restore leaves.
    ASSERT_TRUE(backup::read(file, held, true).ok());
    QStringList names;
    for (const backup::TableImage& t : held.tables) {
        nm::testing::writeFile(path(t.fileName + s(".restoring")), t.content);
        names << t.fileName;
    }
    nm::testing::writeFile(path(backup::pendingNoteName()), names.join(QLatin1Char('\n')).toUtf8());
    // QFile::rename does not overwrite an existing file. Because the seeded tables exist, the
    // second branch removes the old file and renames again.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::rename(path(names.at(i) + s(".restoring")), path(names.at(i))) ||
                    (QFile::remove(path(names.at(i))) &&
                     QFile::rename(path(names.at(i) + s(".restoring")), path(names.at(i)))));

    // A fresh DataStore must finish the pending moves before it reads. Otherwise the last four
    // tables would still hold the second seed, and the note would remain.
    EXPECT_EQ(everything(dir()), before);
    EXPECT_FALSE(QFileInfo::exists(path(backup::pendingNoteName())));
}

TEST_F(Backup, BackupOfAnOlderStructureRestoresAndIsBroughtUpToDate) {
    // A food file as an older version wrote it, with no group name.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db), SQLITE_OK);
        // user_version 3 marks the older structure. The table lacks the group-name column that
        // addFood fills.
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "PRAGMA user_version = 3;"
                      "CREATE TABLE Food (KEYIDFOOD INTEGER, KEYIDGROUP INTEGER, NAME TEXT, BLOODO INTEGER,"
                      " BLOODA INTEGER, BLOODB INTEGER, BLOODAB INTEGER, NOTES TEXT);"
                      "INSERT INTO Food VALUES (7, 0, 'Old lentils', 4, 2, 1, 0, 'kept');",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QString file = path(s("old.sqlite"));
    ASSERT_TRUE(backup::write(dir(), file, s("0.9.0")).ok());
    backup::Contents info;
    ASSERT_TRUE(backup::read(file, info, false).ok());
    // The structure version is read from the food file's user_version; the file has one row.
    EXPECT_EQ(info.tables.at(0).structureVersion, 3);
    EXPECT_EQ(info.tables.at(0).rows, 1);

    // A separate directory whose current-structure food file holds one record for the restore to
    // replace.
    QTemporaryDir target;
    {
        DataStore st(messenger, target.path());
        addFood(st, s("to be replaced"));
    }
    backup::RestoreOutcome outcome;
    const Result r = backup::restore(file, target.path(), kVersion, messenger, outcome);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    // Brought to the current structure by the restore itself, before any session opens it.
    {
        sqlite3* raw = nullptr;
        // Opened with sqlite directly, not through DataStore, so no session can upgrade it. The
        // user_version must already equal the current Food definition's version.
        ASSERT_EQ(
            sqlite3_open(QFile::encodeName(QDir(target.path()).filePath(s("FOOD.TPS"))).constData(), &raw),
            SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &q, nullptr);
        EXPECT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(q, 0), tableDef(TableId::Food).version);
        sqlite3_finalize(q);
        sqlite3_close(raw);
    }
    // Record 7 keeps its name and notes through the upgrade.
    DataStore st(messenger, target.path());
    ASSERT_TRUE(st.table(TableId::Food).fetch(keys::Food::KEYID, {7}).ok());
    EXPECT_EQ(st.buffer(TableId::Food).text(fields::Food::NAME), s("Old lentils"));
    EXPECT_EQ(st.buffer(TableId::Food).text(fields::Food::NOTES), s("kept"));
}

TEST_F(Backup, CheckFindsADamagedKeyAndLeavesTheFileAlone) {
    {
        auto st = session();
        // Fifty foods, with names zero-padded to four digits such as "food 0007", so name order
        // matches number order.
        for (int i = 0; i < 50; ++i)
            addFood(*st, QStringLiteral("food %1").arg(i, 4, 10, QLatin1Char('0')));
    }
    QList<backup::FileCheck> results;
    // One result per table. Food is undamaged and reports "ok", and member is absent because
    // nothing wrote it.
    ASSERT_TRUE(backup::check(dir(), results).ok());
    ASSERT_EQ(results.size(), kTableCount);
    EXPECT_FALSE(results.at(0).damaged) << results.at(0).state.toStdString();
    EXPECT_EQ(results.at(0).state, s("ok"));
    EXPECT_FALSE(results.at(6).present);

    // Another program wrote two records behind the name key's back.
    writeBehindTheKey(s("FOOD.TPS"), "FOO_KEYNAME",
                      "INSERT INTO Food (KEYIDFOOD, NAME) VALUES (1001, 'Zz'), (1002, 'Aa')");
    // The damaged bytes are kept to prove check neither repairs nor rewrites the file.
    const QByteArray damaged = nm::testing::readFile(path(s("FOOD.TPS")));
    ASSERT_TRUE(backup::check(dir(), results).ok());
    EXPECT_TRUE(results.at(0).damaged);
    EXPECT_TRUE(results.at(0).state.startsWith(s("damaged"))) << results.at(0).state.toStdString();
    // Group's file, at index 1, is untouched by the food damage.
    EXPECT_FALSE(results.at(1).damaged);
    EXPECT_EQ(nm::testing::readFile(path(s("FOOD.TPS"))), damaged);
}

TEST_F(Backup, BackupOfANewerFormatIsRefusedBeforeAnythingChanges) {
    {
        auto st = session();
        addFood(*st, s("Rice"));
    }
    const QString file = path(s("b.sqlite"));
    ASSERT_TRUE(backup::write(dir(), file, kVersion).ok());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        // The info table is edited directly: a format version the program cannot read, and a
        // program version that the refusal text quotes.
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE backup_info SET value = '2' WHERE key = 'format_version';"
                               "UPDATE backup_info SET value = '9.0' WHERE key = 'program_version'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray food = nm::testing::readFile(path(s("FOOD.TPS")));
    backup::RestoreOutcome outcome;
    const Result r = backup::restore(file, dir(), kVersion, messenger, outcome);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.text,
              file + s(" was made by a newer version of Nutrimap (9.0), which this version cannot read"));
    // The food file is unchanged and no before-restore copy was made, so the refusal came before
    // any file was touched.
    EXPECT_EQ(nm::testing::readFile(path(s("FOOD.TPS"))), food);
    EXPECT_TRUE(QDir(dir()).entryList({s("nutrimap-before-restore-*")}).isEmpty());
}
