// Several copies of the program on the same files, and a copy killed in the middle of a change.

#include "fixture.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Runs the store helper program (STORE_HELPER) as separate processes on this test's table files
// and checks from here what they left behind. Two helpers taking auto numbers at once must hand
// out distinct numbers that all end up stored. A helper's change to a record this session has
// already fetched must make this session's update fail with ChangedByAnother. A cascading helper
// killed at random moments must leave each group move either fully done or not done at all, with
// the files passing integrity_check. One cascading helper and two loading helpers run side by side
// must all finish rounds with no failures.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

class Processes : public StoreTest {
protected:
    // The path is fixed when the tests are built. Every call passes the helper a role word first
    // and this test's directory second, then the role's own arguments.
    static QString helper() { return QString::fromUtf8(STORE_HELPER); }

    // Loads every row of the key's table in that key's order and turns the integer field of each
    // row's primary record into a decimal string. Callers compare the list as it is, so the key
    // decides the order they expect.
    QStringList allFieldValues(DataStore& st, Key key, Field field) {
        View v(st, key.table, key);
        QVector<ViewRow> rows;
        EXPECT_TRUE(v.load(rows).ok());
        QStringList out;
        for (const ViewRow& r : rows)
            out << QString::number(r.primary.integer(field));
        return out;
    }

    // Opens the file with plain SQLite, outside the store, and runs integrity_check. The file
    // passes only when the first row comes back as exactly "ok".
    bool fileChecksOut(const QString& file) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path(file)).constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        const bool ok = sqlite3_step(st) == SQLITE_ROW &&
                        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        sqlite3_close(db);
        return ok;
    }
};

} // namespace

// Opening the food table in a session that ends at once readies the file before either helper
// starts. The two helpers then meet only over auto numbers.
TEST_F(Processes, TwoCopiesTakingAutoNumbersAtOnceNeverShareOne) {
    {
        auto st = session();
        ASSERT_TRUE(st->table(TableId::Food).open().ok());
    }
    const int perCopy = 40;
    QProcess a, b;
    // Both are started before either is waited for, so their work overlaps.
    a.start(helper(), {s("autonumber"), dir(), QString::number(perCopy)});
    b.start(helper(), {s("autonumber"), dir(), QString::number(perCopy)});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    // Each output line is "id|<number>", and mid(3) keeps the number. Counting lines and set
    // entries apart catches a repeat: if the helpers both got 41, there would be 80 lines but only
    // 79 entries.
    QSet<QString> given;
    int lines = 0;
    for (QProcess* p : {&a, &b}) {
        for (const QString& line :
             QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            ASSERT_TRUE(line.startsWith(s("id|"))) << line.toStdString();
            given.insert(line.mid(3));
            ++lines;
        }
    }
    EXPECT_EQ(lines, 2 * perCopy);
    EXPECT_EQ(given.size(), 2 * perCopy); // no number given twice

    auto st = session();
    // The stored ids must match the handed-out numbers as a set. Every number given became a
    // record, and no record exists that was not reported.
    const QStringList stored = allFieldValues(*st, keys::Food::KEYID, fields::Food::KEYIDFOOD);
    EXPECT_EQ(stored.size(), 2 * perCopy);
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), given);
}

TEST_F(Processes, ChangeByAnotherCopyIsDetectedAtUpdate) {
    // Food 1 is fetched into this session's buffer before the helper changes its notes, so the
    // buffer now holds an outdated copy.
    auto st = session();
    StoreTest::addFood(*st, s("Apple"));
    TableManager& food = st->table(TableId::Food);
    ASSERT_TRUE(food.fetch(keys::Food::KEYID, {1}).ok());

    QProcess other;
    other.start(helper(), {s("setnotes"), dir(), s("1"), s("from the other copy")});
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(other.readAllStandardOutput().trimmed(), QByteArray("result|ok"));

    // The failed update leaves the buffer holding the other copy's record. Its notes appear, and
    // the BloodO of 4 set here is gone in favour of the stored 0.
    food.buffer().setInteger(fields::Food::BLOODO, 4);
    EXPECT_EQ(food.update().code, ErrorCode::ChangedByAnother);
    EXPECT_EQ(food.buffer().text(fields::Food::NOTES), s("from the other copy"));
    EXPECT_EQ(food.buffer().integer(fields::Food::BLOODO), 0);
}

TEST_F(Processes, CascadeKilledMidwayLeavesNothingHalfChanged) {
    // Setup makes group "Moving" with id 1, 30 foods in group 1 and 5 time-sheet entries whose
    // KEYIDTYPE is 1. Each cascade round moves all of them to a new group id.
    const int foods = 30;
    const int entries = 5;
    {
        auto st = session();
        TableManager& g = st->table(TableId::Group);
        ASSERT_TRUE(g.primeAutoInc().ok());
        g.buffer().setText(fields::Group::TYPE, s("Moving"));
        ASSERT_TRUE(g.insert().ok());
        for (int i = 0; i < foods; ++i)
            StoreTest::addFood(*st, QStringLiteral("Food %1").arg(i), 1);
        TableManager& ts = st->table(TableId::TimeSheet);
        for (int i = 0; i < entries; ++i) {
            ASSERT_TRUE(ts.primeAutoInc().ok());
            ts.buffer().setInteger(fields::TimeSheet::KEYIDTYPE, 1);
            ASSERT_TRUE(ts.insert().ok());
        }
    }

    // Starts at the setup group's id. Every round waits for "changed" before the kill, so at least
    // one move has committed and the id must be larger than the last round's.
    int lastGroup = 1;
    int interrupted = 0;
    const int kills = 50;
    for (int round = 0; round < kills; ++round) {
        QProcess p;
        p.start(helper(), {s("cascade"), dir()});
        ASSERT_TRUE(p.waitForReadyRead(30000));
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("running"));
        // Once the first change is through, the copy changes on without pause: kill it at a random moment.
        while (!p.canReadLine())
            ASSERT_TRUE(p.waitForReadyRead(30000));
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("changed"));
        // Sleeps between 0 and 79 ms before the kill.
        QThread::msleep(QRandomGenerator::global()->bounded(80));
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
        // A journal left behind shows that the kill hit a change in the middle.
        for (const char* f : {"GROUP.TPS-journal", "FOOD.TPS-journal", "TIMESHEE.TPS-journal"}) {
            if (QFile::exists(path(QString::fromUtf8(f)))) {
                ++interrupted;
                break;
            }
        }

        // The session after a kill has to recover without raising any message; quiet collects the
        // messages so they can be checked.
        ScriptedMessenger quiet;
        auto st = session(&quiet);
        TableManager& g = st->table(TableId::Group);
        ASSERT_TRUE(g.fetch(keys::Group::KEYNAME, {s("Moving")}).ok());
        EXPECT_TRUE(quiet.messages.isEmpty()) << quiet.titles().toStdString();
        const int group = g.buffer().integer(fields::Group::KEYIDGROUP);
        EXPECT_GT(group, lastGroup);
        lastGroup = group;
        const QString id = QString::number(group);
        // All 30 foods and all 5 entries must carry the group's current id, and the group table
        // must hold that one id only. A half-applied move would show a mix of ids.
        EXPECT_EQ(allFieldValues(*st, keys::Food::KEYID, fields::Food::KEYIDGROUP), QStringList(foods, id))
            << "round " << round;
        EXPECT_EQ(allFieldValues(*st, keys::TimeSheet::KEYIDTIMESHEET, fields::TimeSheet::KEYIDTYPE),
                  QStringList(entries, id))
            << "round " << round;
        EXPECT_EQ(allFieldValues(*st, keys::Group::KEYID, fields::Group::KEYIDGROUP), QStringList{id});
        // Stops at the first failing round so that one fault is not reported fifty times.
        if (HasFailure())
            break;
    }
    for (const char* f : {"GROUP.TPS", "FOOD.TPS", "TIMESHEE.TPS"})
        EXPECT_TRUE(fileChecksOut(QString::fromUtf8(f))) << f;
    // Unless at least one kill landed mid-change, no round ever needed a rollback.
    EXPECT_GT(interrupted, 0);
    // Every journal the kills left was rolled back by the sessions that followed, so the super-journals
    // left beside the session file are needed by nobody: once they are old enough that no commit can still
    // be writing them, the next session removes them.
    const QStringList supers =
        QDir(dir()).entryList({s(".nutrimap-session.db-mj*")}, QDir::Files | QDir::Hidden);
    // Moving each modification time back a minute makes these files old enough for the next
    // session to remove.
    for (const QString& f : supers) {
        QFile file(path(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    qsizetype kept = 0;
    {
        ScriptedMessenger quiet;
        auto st = session(&quiet);
        ASSERT_TRUE(st->table(TableId::Group).open().ok());
        // What stays is only what a journal left by a kill still names: rolling that back needs it.
        QByteArray journals;
        // Joins the raw bytes of every journal left. A super-journal that remains must have its
        // file name appear somewhere in them.
        for (const QString& j : QDir(dir()).entryList({s("*-journal")}, QDir::Files | QDir::Hidden)) {
            QFile f(path(j));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            journals += f.readAll();
        }
        for (const QString& f :
             QDir(dir()).entryList({s(".nutrimap-session.db-mj*")}, QDir::Files | QDir::Hidden))
            EXPECT_TRUE(journals.contains(QFile::encodeName(f)))
                << f.toStdString() << " is named by no journal";
        kept = QDir(dir()).entryList({s(".nutrimap-session.db-mj*")}, QDir::Files | QDir::Hidden).size();
    }
    for (const char* f : {"GROUP.TPS", "FOOD.TPS", "TIMESHEE.TPS"})
        EXPECT_TRUE(fileChecksOut(QString::fromUtf8(f))) << f;
    // Reported for reading only; nothing here is asserted.
    std::fprintf(stderr,
                 "cascade: %d kills, %d in the middle of a change, group id moved to %d, %lld "
                 "super-journals left over, %lld of them still named by a journal\n",
                 kills, interrupted, lastGroup, static_cast<long long>(supers.size()),
                 static_cast<long long>(kept));
}

TEST_F(Processes, OneCopyCascadingWhileTwoReloadTheirFoodListsAllMakeProgress) {
    {
        auto st = session();
        TableManager& g = st->table(TableId::Group);
        ASSERT_TRUE(g.primeAutoInc().ok());
        g.buffer().setText(fields::Group::TYPE, s("Moving"));
        ASSERT_TRUE(g.insert().ok());
        for (int i = 0; i < 100; ++i)
            StoreTest::addFood(*st, QStringLiteral("Food %1").arg(i), 1);
        TableManager& ts = st->table(TableId::TimeSheet);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(ts.primeAutoInc().ok());
            ts.buffer().setInteger(fields::TimeSheet::KEYIDTYPE, 1);
            ASSERT_TRUE(ts.insert().ok());
        }
    }
    // The measured run lasts a minute; the test's own is shorter.
    const QString seconds =
        qEnvironmentVariableIsSet("NM_SHARED_SECONDS") ? qEnvironmentVariable("NM_SHARED_SECONDS") : s("8");
    // The roles line up with the processes by index, which the report below relies on.
    const QStringList roles{s("cascadefor"), s("loadfor"), s("loadfor")};
    std::vector<std::unique_ptr<QProcess>> copies;
    for (const QString& role : roles) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->start(helper(), {role, dir(), seconds});
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        QProcess& p = *copies[i];
        // Allows the run time plus a minute: the default 8 seconds gives 68000 ms.
        ASSERT_TRUE(p.waitForFinished(seconds.toInt() * 1000 + 60000));
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // The final line has four '|' fields: rounds done at index 1, failures at 2 and the
        // failure text at 3. Each copy must finish at least one round and fail none.
        const QStringList done = lines.last().split(QLatin1Char('|'));
        ASSERT_EQ(done.size(), 4) << lines.join(s(" / ")).toStdString();
        std::fprintf(stderr, "%s: %s rounds done, %s failed %s\n",
                     roles.at(static_cast<int>(i)).toUtf8().constData(), done.at(1).toUtf8().constData(),
                     done.at(2).toUtf8().constData(), done.at(3).toUtf8().constData());
        EXPECT_GT(done.at(1).toInt(), 0) << roles.at(static_cast<int>(i)).toStdString();
        EXPECT_EQ(done.at(2).toInt(), 0) << done.at(3).toStdString();
    }
    EXPECT_TRUE(fileChecksOut(s("FOOD.TPS")));
    EXPECT_TRUE(fileChecksOut(s("GROUP.TPS")));
}
