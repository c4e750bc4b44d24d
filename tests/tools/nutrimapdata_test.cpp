// nutrimap-data driven as a process in a temporary directory, as a user drives it from a terminal.

#include "recipes/recipejson.h"
#include "store/datastore.h"
#include "store/messenger.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "support/files.h"
#include "support/seed.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>

using namespace nm;
using store::TableId;
namespace fields = nm::store::fields;

namespace {

// Turns UTF-8 literals into QString, so names with accents such as "Crème fraîche" reach the tool
// and the stores intact. Every string the tests pass or look for goes through it.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Messenger for the stores the tests open themselves. It records each title in heard and answers
// every question no, so a test never blocks on a prompt and can look afterwards at what the store
// said.
class QuietMessenger : public store::Messenger {
public:
    QStringList heard;
    void notice(const QString& title, const QString&) override { heard << title; }
    bool askYesNo(const QString& title, const QString&) override {
        heard << title;
        return false;
    }
    void fatal(const QString& title, const QString&) override { heard << title; }
};

// A status of -1 stays when the process did not exit normally (killed or crashed), so it can never
// equal an expected exit status.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Each test gets a fresh temporary directory. The tool runs there unless a test names another, and
// the helpers open the table files of that same directory directly, as the program itself would.
class DataTool : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QuietMessenger messenger;

    // Absolute path inside the test directory, for tool runs whose working directory is elsewhere
    // but which must still find a file written here.
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }

    // Writes input to standard input and then closes it, so a prompt that reads a line sees end of
    // input instead of waiting forever. The wait allows 120000 ms, and output is read only once
    // the process has ended.
    Outcome tool(const QStringList& args, const QByteArray& input = {}, const QString& dir = QString()) {
        QProcess p;
        p.setWorkingDirectory(dir.isEmpty() ? tmp.path() : dir);
        p.start(QStringLiteral(NUTRIMAP_DATA), args);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        Outcome r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Opens a store of its own on each call, so it sees exactly what the tool left in the files.
    // Names come in ID order, which is the order they were stored.
    QStringList foodNames(const QString& dir = QString()) {
        store::DataStore st(messenger, dir.isEmpty() ? tmp.path() : dir);
        QStringList names;
        for (const store::Record& r : nm::testing::storedRecords(st, TableId::Food, store::keys::Food::KEYID))
            names << r.text(fields::Food::NAME);
        return names;
    }

    // All names go in under one transaction, and a failed commit stops the test here. Every food
    // gets the same rating codes and no group.
    void addFoods(const QStringList& names) {
        store::DataStore st(messenger, tmp.path());
        ASSERT_TRUE(st.openTable(TableId::Food));
        store::Transaction tx(st);
        for (const QString& n : names)
            nm::testing::storeFood(st, {n, 4, 2, 1, 0, 0, QString(), QString()});
        ASSERT_TRUE(tx.commit().ok());
    }
};

} // namespace

// The help text must list each command and the exit status table. Then each wrong command line
// must give its status and the expected phrase on standard error.
TEST_F(DataTool, HelpAndWrongCommandLinesSayWhatIsWrongWithTheirDocumentedStatus) {
    const Outcome help = tool({s("--help")});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"backup [FILE]", "restore FILE", "check", "export recipes FILE", "import FILE",
                             "Exit status:", "4  the tables are open"})
        EXPECT_TRUE(help.out.contains(s(part))) << part;

    struct Case {
        QStringList args;
        int status;
        const char* says;
    };
    // "export groups g.csv" matches no command, because no command's word list is a prefix of it.
    // "import foods.csv --add-foods" gets past run, since import allows that option, but is
    // refused by the foods importer. An empty line prints the help on standard error with status
    // 2.
    const QList<Case> cases = {
        {{}, 2, "Usage: nutrimap-data"},
        {{s("frobnicate")}, 2, "nutrimap-data: frobnicate: no such command"},
        {{s("export"), s("groups"), s("g.csv")}, 2, "no such command"},
        {{s("import"), s("foods.txt")}, 2, "files of type .txt are not supported by this build"},
        {{s("import"), s("foods.csv"), s("--add-foods")}, 2, "--add-foods is not an option for foods"},
        {{s("import"), s("r.json"), s("--skip-same")}, 2, "--skip-same is not an option for recipes"},
        {{s("import"), s("missing.csv")}, 3, "missing.csv"},
        {{s("backup"), s("a"), s("b")}, 2, "nutrimap-data: backup: expects [FILE]"},
        {{s("check"), s("--yes")}, 2, "--yes is not an option of this command"},
        {{s("restore"), s("missing.sqlite")}, 3, "missing.sqlite does not exist"},
        {{s("import"), s("missing.json")}, 3, "missing.json could not be read"},
    };
    for (const Case& c : cases) {
        const Outcome r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(s(c.says)))
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.err.toStdString();
    }
    // None of them left a file behind or touched the tables.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The backup must report FOOD.TPS with 2 records, and writing it again to the same name is
// refused. Okra is added after the backup, so whether a restore took place shows in the food list.
TEST_F(DataTool, BackupAndRestoreAskBeforeReplacingAndRefuseWhileTheTablesAreOpen) {
    addFoods({s("Rice"), s("Lentils")});
    const Outcome backup = tool({s("backup"), s("b.sqlite")});
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
    // The name is padded to 14 columns and the count right-aligned in 8. "FOOD.TPS" therefore gets
    // 6 spaces, plus one separator, plus 7 spaces before "2", and " +" accepts any such run.
    EXPECT_TRUE(backup.out.contains(QRegularExpression(s("FOOD.TPS +2 records"))))
        << backup.out.toStdString();
    const Outcome again = tool({s("backup"), s("b.sqlite")});
    EXPECT_EQ(again.status, 3);
    EXPECT_TRUE(again.err.contains(s("already exists"))) << again.err.toStdString();

    addFoods({s("Okra")});
    // "n\n" answers the confirmation prompt; the backup's description is printed before the
    // question is asked.
    const Outcome declined = tool({s("restore"), s("b.sqlite")}, "n\n");
    EXPECT_EQ(declined.status, 3);
    EXPECT_TRUE(declined.out.contains(s("by Nutrimap 1.0.0 (backup format 1)")))
        << declined.out.toStdString();
    EXPECT_TRUE(declined.err.contains(s("nothing was changed"))) << declined.err.toStdString();
    EXPECT_EQ(foodNames(), (QStringList{s("Rice"), s("Lentils"), s("Okra")}));

    {
        // The store opened here holds the food table open while the tool runs, which gives status
        // 4. The braces end it, so the restore answered "y" below is not refused as well.
        store::DataStore open(messenger, tmp.path());
        ASSERT_TRUE(open.openTable(TableId::Food));
        const Outcome refused = tool({s("restore"), s("b.sqlite"), s("--yes")});
        EXPECT_EQ(refused.status, 4);
        EXPECT_TRUE(
            refused.err.contains(s("The tables are open in other windows of Nutrimap or in another copy")))
            << refused.err.toStdString();
    }
    EXPECT_EQ(foodNames(), (QStringList{s("Rice"), s("Lentils"), s("Okra")}));

    const Outcome restored = tool({s("restore"), s("b.sqlite")}, "y\n");
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(foodNames(), (QStringList{s("Rice"), s("Lentils")}));
    const QStringList kept = QDir(tmp.path()).entryList({s("nutrimap-before-restore-*.sqlite")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(restored.out.contains(kept.at(0)));

    // Without a name the backup is named after the date and time.
    const Outcome named = tool({s("backup")});
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(QDir(tmp.path()).entryList({s("nutrimap-backup-\?\?\?\?-\?\?-\?\?-\?\?\?\?.sqlite")}).size(),
              1);
}

// 300 foods are named "food 0000" to "food 0299"; the zero padding keeps every name the same
// length.
TEST_F(DataTool, CheckTellsADamagedKeyWithANonZeroStatusAndChangesNothing) {
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("food %1").arg(i, 4, 10, QLatin1Char('0'));
    addFoods(names);
    const Outcome sound = tool({s("check")});
    EXPECT_EQ(sound.status, 0) << sound.out.toStdString() << sound.err.toStdString();
    EXPECT_TRUE(sound.out.contains(QRegularExpression(s("FOOD.TPS +ok")))) << sound.out.toStdString();

    // A page of one of the food file's keys overwritten.
    qint64 page = 0;
    {
        // The table file is opened read-only as a SQLite database to find the root page of a
        // declared index on Food. Automatic indexes have NULL sql in sqlite_master, so they are
        // left out.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Food' "
                           "AND sql IS NOT NULL ORDER BY rootpage DESC LIMIT 1",
                           -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        page = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Page 1 holds the database header and the schema, so it must not be the page overwritten. The
    // loop takes pages as 4096 bytes each: for root page 5 it overwrites bytes 16384 to 20479.
    ASSERT_GT(page, 1);
    QByteArray data = nm::testing::readFile(path(s("FOOD.TPS")));
    for (qsizetype i = (page - 1) * 4096; i < page * 4096; ++i)
        data[i] = static_cast<char>(0xA5);
    nm::testing::writeFile(path(s("FOOD.TPS")), data);

    // Status 1 means damage was found. GROUP.TPS was never seeded, so it shows as missing, and the
    // check must leave the damaged file byte for byte as it was.
    const Outcome damaged = tool({s("check")});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.out.contains(QRegularExpression(s("FOOD.TPS +damaged"))))
        << damaged.out.toStdString();
    EXPECT_TRUE(damaged.out.contains(QRegularExpression(s("GROUP.TPS +missing"))))
        << damaged.out.toStdString();
    EXPECT_TRUE(damaged.err.contains(s("damage found")));
    EXPECT_EQ(nm::testing::readFile(path(s("FOOD.TPS"))), data);
}

TEST_F(DataTool, RecipesExportedAndImportedIntoAnotherDirectory) {
    {
        // One food, and one recipe with one ingredient line, are stored through the table
        // managers. primeAutoInc before each insert gives the record its next number.
        store::DataStore st(messenger, tmp.path());
        const qint32 rice = nm::testing::storeFood(st, {s("Rice"), 2, 1, 4, 4, 0, QString(), QString()});
        store::TableManager& rec = st.table(TableId::Recepie);
        ASSERT_TRUE(rec.primeAutoInc().ok());
        rec.buffer().setText(fields::Recepie::NAME, s("Plain rice"));
        rec.buffer().setText(fields::Recepie::METHOD, s("Boil."));
        ASSERT_TRUE(rec.insert().ok());
        store::TableManager& ing = st.table(TableId::RecepieIng);
        ASSERT_TRUE(ing.primeAutoInc().ok());
        // The recipe buffer still holds the number given to the recipe, which links the ingredient
        // line to it.
        ing.buffer().setInteger(fields::RecepieIng::KEYIDRECEPIE,
                                rec.buffer().integer(fields::Recepie::KEYIDRECEPIE));
        ing.buffer().setInteger(fields::RecepieIng::KEYIDFOOD, rice);
        ing.buffer().setText(fields::RecepieIng::QUANTITY, s("1 cup"));
        ing.buffer().setInteger(fields::RecepieIng::BLOODO, 4);
        ing.buffer().setInteger(fields::RecepieIng::BLOODA, 2);
        ing.buffer().setInteger(fields::RecepieIng::BLOODB, 1);
        ing.buffer().setInteger(fields::RecepieIng::BLOODAB, 4);
        ASSERT_TRUE(ing.insert().ok());
    }
    const Outcome exported = tool({s("export"), s("recipes"), s("r.json")});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(s("1 recipe written to r.json")));

    QTemporaryDir other;
    const QStringList file{s("import"), path(s("r.json"))};
    // In an empty directory Rice names no food. Without an option the tool lists it with its line
    // count, exits with status 2 and stores nothing.
    const Outcome asks = tool(file, {}, other.path());
    EXPECT_EQ(asks.status, 2);
    EXPECT_TRUE(asks.err.contains(s("  Rice (1 line)"))) << asks.err.toStdString();
    EXPECT_TRUE(foodNames(other.path()).isEmpty());

    QTemporaryDir kept;
    // A third directory, so that keeping lines without a food is checked on tables that no earlier
    // run has touched.
    const Outcome keeps = tool(file + QStringList{s("--keep-lines")}, {}, kept.path());
    ASSERT_EQ(keeps.status, 0) << keeps.err.toStdString();
    EXPECT_TRUE(keeps.out.contains(s("1 recipe imported, 1 ingredient name kept without a food")))
        << keeps.out.toStdString();
    EXPECT_TRUE(foodNames(kept.path()).isEmpty());

    const Outcome imported = tool(file + QStringList{s("--add-foods")}, {}, other.path());
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(s("1 recipe imported, 1 food added"))) << imported.out.toStdString();

    // Recipes read back from both directories must be equal. The source recipe was stored without
    // BRATE, yet the copy must hold Avoid.
    store::DataStore a(messenger, tmp.path()), b(messenger, other.path());
    QList<recipes::exchange::Recipe> ra, rb;
    ASSERT_TRUE(recipes::exchange::readRecipes(a, ra).ok());
    ASSERT_TRUE(recipes::exchange::readRecipes(b, rb).ok());
    EXPECT_EQ(rb, ra);
    ASSERT_EQ(rb.size(), 1);
    EXPECT_EQ(nm::testing::storedRecords(b, TableId::Recepie, store::keys::Recepie::KEYID)
                  .at(0)
                  .text(fields::Recepie::BRATE),
              s("Avoid"));
}

// Each of 12 rounds seeds fresh old data, starts a confirmed restore and kills it after round × 40
// ms (0 to 440 ms). The tables must then hold exactly the old set or the new one.
TEST_F(DataTool, RestoreKilledAtAnyMomentLeavesTheOldDataOrTheNewNeverAMix) {
    // The new data, backed up in a folder of its own.
    QTemporaryDir newer;
    {
        store::DataStore st(messenger, newer.path());
        nm::testing::storeGroup(st, s("New group"));
        for (const char* name : {"New 1", "New 2", "New 3", "New 4"})
            nm::testing::storeFood(st, {s(name), 4, 2, 1, 0, 1, s("New group"), QString()});
    }
    const QString backupFile = QDir(newer.path()).filePath(s("new.sqlite"));
    ASSERT_EQ(tool({s("backup"), backupFile}, {}, newer.path()).status, 0);

    const QString oldSet = s("Old group|Old 1,Old 2");
    const QString newSet = s("New group|New 1,New 2,New 3,New 4");
    // Gives "groups|foods" in ID order, such as "Old group|Old 1,Old 2", so one string comparison
    // covers both tables.
    auto what = [this](const QString& dir) {
        store::DataStore st(messenger, dir);
        QStringList groups, foods;
        for (const store::Record& r :
             nm::testing::storedRecords(st, TableId::Group, store::keys::Group::KEYID))
            groups << r.text(fields::Group::TYPE);
        for (const store::Record& r : nm::testing::storedRecords(st, TableId::Food, store::keys::Food::KEYID))
            foods << r.text(fields::Food::NAME);
        return groups.join(QLatin1Char(',')) + QLatin1Char('|') + foods.join(QLatin1Char(','));
    };

    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 12; ++round) {
        QTemporaryDir dir;
        {
            store::DataStore st(messenger, dir.path());
            nm::testing::storeGroup(st, s("Old group"));
            nm::testing::storeFood(st, {s("Old 1"), 1, 1, 1, 1, 1, s("Old group"), QString()});
            nm::testing::storeFood(st, {s("Old 2"), 1, 1, 1, 1, 1, s("Old group"), QString()});
        }
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(NUTRIMAP_DATA), {s("restore"), backupFile, s("--yes")});
        ASSERT_TRUE(p.waitForStarted());
        // From before the tool has read anything to after it has finished.
        QThread::msleep(static_cast<unsigned long>(round * 40));
        p.kill();
        p.waitForFinished();
        const QString found = what(dir.path());
        EXPECT_TRUE(found == oldSet || found == newSet) << "round " << round << ": " << found.toStdString();
        sawOld += found == oldSet;
        sawNew += found == newSet;
    }
    // The kills fell both before and after the restore took effect.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

// Foods out to a file and into another directory, as a script moves them: same-named foods are only
// touched when the command line says how, and a file with a row in error imports nothing.
TEST_F(DataTool, FoodsTravelThroughExportAndImport) {
    // "Crème fraîche" checks that a non-ASCII name survives both the CSV and the XLSX round trip.
    addFoods({s("Rice"), s("Crème fraîche")});
    for (const char* file : {"f.csv", "f.xlsx"}) {
        const Outcome exported = tool({s("export"), s("foods"), s(file)});
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        QTemporaryDir other;
        const QStringList import{s("import"), path(s(file))};
        const Outcome first = tool(import, {}, other.path());
        ASSERT_EQ(first.status, 0) << file << first.err.toStdString();
        EXPECT_TRUE(first.out.contains(s("2 foods added, 0 updated"))) << first.out.toStdString();
        EXPECT_EQ(foodNames(other.path()), foodNames()) << file;

        // The second import finds both names already there. Without an option it must stop with
        // status 2 and name --update-same; with --skip-same it must leave the food count at 2.
        const Outcome asks = tool(import, {}, other.path());
        EXPECT_EQ(asks.status, 2) << file;
        EXPECT_TRUE(asks.err.contains(s("--update-same"))) << asks.err.toStdString();
        const Outcome kept = tool(import + QStringList{s("--skip-same")}, {}, other.path());
        ASSERT_EQ(kept.status, 0) << kept.err.toStdString();
        EXPECT_TRUE(kept.out.contains(s("0 foods added, 0 updated, 2 kept as they were")))
            << kept.out.toStdString();
        EXPECT_EQ(foodNames(other.path()).size(), 2);
    }

    nm::testing::writeFile(path(s("bad.csv")), "Name,A\nBean,Benefit\nPea,Sometimes\n");
    const Outcome bad = tool({s("import"), s("bad.csv")});
    EXPECT_EQ(bad.status, 3);
    EXPECT_TRUE(bad.err.contains(s("line 3"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(s("nothing was imported"))) << bad.err.toStdString();
    EXPECT_FALSE(foodNames().contains(s("Bean")));
}
