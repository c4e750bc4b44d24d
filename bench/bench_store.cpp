// Data store speed on 100 000 generated foods with notes:
//  (a) the food list's view loaded whole in name order under a two-rating filter, against the same rows
//      read straight through the SQLite C API in the same run;
//  (b) 100 000 inserts in one transaction;
//  (c) 1 000 prime-and-store cycles, one record at a time, as a batch-insert form does;
//  (d) the disk syncs one stored new food costs, counted (not timed) under a layer that counts them,
//      beside those of one row committed by SQLite alone;
//  (e) the first open of the food file in a fresh process, once after the program itself last wrote it
//      and once after another program changed it (which calls for the full check of the file).
//      NUTRIMAP_BENCH_MILLION=1 measures (e) on 1 000 000 foods too.

#include "benchsize.h"
#include "store/datastore.h"
#include "store/sortkey.h"
#include "store/sqlutil.h"
#include "store/synccount.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace nm::store;

namespace {

const int kFoods = nm::bench::sized(100000, 200);
const int kCycles = nm::bench::sized(1000, 20);
const char* kFilter = "(FOO:BloodO = 4 OR FOO:BloodO = 2)";

class Quiet : public Messenger {
public:
    void notice(const QString& t, const QString& x) override { report("notice", t, x); }
    bool askYesNo(const QString& t, const QString& x) override {
        report("question", t, x);
        return false;
    }
    void fatal(const QString& t, const QString& x) override { report("fatal", t, x); }

private:
    static void report(const char* kind, const QString& t, const QString& x) {
        std::fprintf(stderr, "%s: %s: %s\n", kind, t.toUtf8().constData(), x.toUtf8().constData());
    }
};

Quiet& messenger() {
    static Quiet q;
    return q;
}

// A benchmark whose set-up failed would measure nothing: stop at once and say why.
void must(const Result& r, const char* what) {
    if (r.ok())
        return;
    std::fprintf(stderr, "%s failed: %s\n", what, r.text.toUtf8().constData());
    std::exit(1);
}

const char* kSyllables[] = {"ba", "ko",  "ri", "men", "sa", "tu", "le",
                            "vo", "qui", "na", "do",  "pe", "zi", "ma"};

QString foodName(quint32 n) {
    QString s;
    for (int i = 0; i < 4; ++i) {
        s += QLatin1String(kSyllables[n % 14]);
        n /= 14;
    }
    s[0] = s.at(0).toUpper();
    return s + QLatin1Char(' ') + QString::number(n);
}

const int kRatings[] = {4, 2, 1, 0};

void fillFood(Record& r, int i) {
    const auto u = static_cast<quint32>(i) * 2654435761u;
    r.setText(fields::Food::NAME, foodName(u));
    r.setInteger(fields::Food::KEYIDGROUP, static_cast<int>(u % 20) + 1);
    r.setInteger(fields::Food::BLOODO, kRatings[(u >> 3) % 4]);
    r.setInteger(fields::Food::BLOODA, kRatings[(u >> 5) % 4]);
    r.setInteger(fields::Food::BLOODB, kRatings[(u >> 7) % 4]);
    r.setInteger(fields::Food::BLOODAB, kRatings[(u >> 9) % 4]);
    r.setText(fields::Food::GROUPNAME, QStringLiteral("Group %1").arg(u % 20 + 1));
    r.setText(fields::Food::NOTES,
              QStringLiteral("Notes on food %1: keep cool and dry, best eaten fresh; pairs well with rice.")
                  .arg(i));
}

void makeFoods(const QString& dir, int count) {
    DataStore st(messenger(), dir);
    TableManager& food = st.table(TableId::Food);
    must(food.open(), "open");
    Transaction tx(st);
    for (int i = 0; i < count; ++i) {
        food.buffer().clear();
        fillFood(food.buffer(), i);
        must(food.insert(), "insert");
    }
    must(tx.commit(), "commit");
}

// The generated food file, made once per run.
QTemporaryDir& foodDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        makeFoods(dir.path(), kFoods);
    }
    return dir;
}

QTemporaryDir& millionDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        makeFoods(dir.path(), 1000000);
    }
    return dir;
}

void FoodViewLoad(benchmark::State& state) {
    DataStore st(messenger(), foodDir().path());
    must(st.table(TableId::Food).open(), "open");
    View view(st, TableId::Food, keys::Food::KEYNAME);
    must(view.setFilter(QString::fromUtf8(kFilter)), "setFilter");
    QVector<ViewRow> rows;
    for (auto _ : state) {
        if (!view.load(rows).ok()) {
            state.SkipWithError("the view could not be read");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

struct PlainFood {
    qint64 rowId;
    int id, group, o, a, b, ab;
    QString name, groupName, notes;
};

// The same query the view runs (a table scan and a sort, the quicker plan), with plain C++ values per row.
void StraightRead(benchmark::State& state) {
    foodDir();
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const bool ready =
        sqlite3_open_v2(
            QFile::encodeName(QDir(foodDir().path()).filePath(QStringLiteral("FOOD.TPS"))).constData(), &db,
            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sortkeys::registerFunction(db) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT rowid, KEYIDFOOD, KEYIDGROUP, NAME, BLOODO, BLOODA, BLOODB, BLOODAB, "
                           "GROUPNAME, NOTES "
                           "FROM Food WHERE +NAME <> '' AND (BLOODO = ?1 OR BLOODO = ?2) "
                           "ORDER BY ifnull(NAME_SORTKEY, nm_sortkey(NAME)), rowid",
                           -1, &stmt, nullptr) == SQLITE_OK;
    if (!ready) {
        std::fprintf(stderr, "straight read failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    auto text = [&](int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    };
    std::vector<PlainFood> rows;
    for (auto _ : state) {
        rows.clear();
        if (sqlite3_bind_int(stmt, 1, 4) != SQLITE_OK || sqlite3_bind_int(stmt, 2, 2) != SQLITE_OK) {
            state.SkipWithError("the values could not be bound");
            break;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            rows.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int(stmt, 1),
                            sqlite3_column_int(stmt, 2), sqlite3_column_int(stmt, 4),
                            sqlite3_column_int(stmt, 5), sqlite3_column_int(stmt, 6),
                            sqlite3_column_int(stmt, 7), text(3), text(8), text(9)});
        }
        if (sqlite3_reset(stmt) != SQLITE_OK || rc != SQLITE_DONE) {
            state.SkipWithError("the rows could not be read");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    // Both only repeat errors the loop has already looked at.
    (void)sqlite3_finalize(stmt);
    (void)sqlite3_close(db);
}

void Insert100kInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto st = std::make_unique<DataStore>(messenger(), dir->path());
        TableManager& food = st->table(TableId::Food);
        must(food.open(), "open");
        state.ResumeTiming();
        {
            Transaction tx(*st);
            for (int i = 0; i < kFoods; ++i) {
                food.buffer().clear();
                fillFood(food.buffer(), i);
                must(food.insert(), "insert");
            }
            must(tx.commit(), "commit");
        }
        state.PauseTiming();
        st.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(kFoods, benchmark::Counter::kIsIterationInvariantRate);
}

void PrimeAndStore1000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto st = std::make_unique<DataStore>(messenger(), dir->path());
        TableManager& food = st->table(TableId::Food);
        must(food.open(), "open");
        state.ResumeTiming();
        for (int i = 0; i < kCycles; ++i) {
            must(food.primeAutoInc(), "primeAutoInc");
            fillFood(food.buffer(), i);
            must(food.insert(), "insert");
        }
        state.PauseTiming();
        st.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["cycles/s"] = benchmark::Counter(kCycles, benchmark::Counter::kIsIterationInvariantRate);
}

// Syncs are counted, not timed: the figure is the same on any disk. "batch" adds foods as the food form
// does, each stored with the next one's number reserved, from the list's Insert to the closing Cancel;
// "single" is one prime and one store per food, as a form that returns after each new record does.
void SyncsPerStoredFood(benchmark::State& state) {
    if (!synccount::install()) {
        state.SkipWithError("the counting layer could not be installed");
        return;
    }
    const int foods = 20;
    double batch = 0;
    double single = 0;
    double floor = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        DataStore st(messenger(), dir.path());
        TableManager& food = st.table(TableId::Food);
        must(food.open(), "open");
        std::int64_t before = synccount::syncs();
        must(food.primeAutoInc(), "primeAutoInc");
        for (int i = 0; i < foods; ++i) {
            fillFood(food.buffer(), i);
            must(food.insertReservingNext(), "insertReservingNext");
            must(food.primeAutoInc(), "primeAutoInc");
        }
        must(food.cancelAutoInc(), "cancelAutoInc");
        batch = double(synccount::syncs() - before) / foods;
        before = synccount::syncs();
        for (int i = 0; i < foods; ++i) {
            must(food.primeAutoInc(), "primeAutoInc");
            fillFood(food.buffer(), i);
            must(food.insert(), "insert");
        }
        single = double(synccount::syncs() - before) / foods;

        // The floor: one row committed by SQLite alone, in the journal mode and sync level the tables
        // use. A new food takes two such commits, the number's reservation and the store.
        sqlite3* bare = nullptr;
        const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("bare.db")));
        const bool opened = sqlite3_open(path.constData(), &bare) == SQLITE_OK &&
                            sqlite3_exec(bare,
                                         "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                                         "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
        before = synccount::syncs();
        bool stored = opened;
        for (int i = 0; stored && i < foods; ++i)
            stored = sqlite3_exec(bare, "INSERT INTO t(name) VALUES('Food')", nullptr, nullptr, nullptr) ==
                     SQLITE_OK;
        floor = double(synccount::syncs() - before) / foods;
        sqlite3_close(bare);
        if (!stored) {
            state.SkipWithError("the bare database could not be written");
            return;
        }
    }
    state.counters["batch syncs/food"] = batch;
    state.counters["single syncs/food"] = single;
    state.counters["bare commit syncs"] = floor;
}

// A child process opens the food file of `dir` and prints how long the open took, in nanoseconds.
int childOpen(const char* dir) {
    DataStore st(messenger(), QString::fromLocal8Bit(dir));
    QElapsedTimer timer;
    timer.start();
    must(st.table(TableId::Food).open(), "open");
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}

QString gSelf;

double timeOpenInChild(const QString& dir) {
    QProcess child;
    child.start(gSelf, {QStringLiteral("--child-open"), dir});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ns = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ns / 1e9 : -1;
}

// Another program commits a change that leaves every record as it was.
bool changeByAnotherProgram(const QString& dir) {
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(QDir(dir).filePath(QStringLiteral("FOOD.TPS")));
    // The structure version is written back as it is, so the open that follows upgrades nothing.
    int version = -1;
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(
                  db, "PRAGMA user_version",
                  [](void* out, int, char** values, char**) {
                      *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
                      return 0;
                  },
                  &version, nullptr) == SQLITE_OK &&
              version >= 0 &&
              sqlite3_exec(db, QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData(),
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    return ok;
}

void firstOpen(benchmark::State& state, const QString& dir, bool changedByAnother) {
    // Opened once by the program first, so the file is as the program leaves it.
    if (timeOpenInChild(dir) < 0) {
        state.SkipWithError("the child could not open the file");
        return;
    }
    for (auto _ : state) {
        if (changedByAnother && !changeByAnotherProgram(dir)) {
            state.SkipWithError("the file could not be changed");
            return;
        }
        const double seconds = timeOpenInChild(dir);
        if (seconds < 0) {
            state.SkipWithError("the child could not open the file");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void FirstOpenAfterOwnWrite(benchmark::State& state) {
    firstOpen(state, foodDir().path(), false);
}
void FirstOpenAfterAnotherProgramsChange(benchmark::State& state) {
    firstOpen(state, foodDir().path(), true);
}
void FirstOpenAfterOwnWrite1M(benchmark::State& state) {
    firstOpen(state, millionDir().path(), false);
}
void FirstOpenAfterAnotherProgramsChange1M(benchmark::State& state) {
    firstOpen(state, millionDir().path(), true);
}

// Remembers each benchmark's time, so the closing line can give the view's ratio to the straight read.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(StraightRead)->Unit(benchmark::kMillisecond);
BENCHMARK(FoodViewLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(Insert100kInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PrimeAndStore1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(SyncsPerStoredFood)->Iterations(1);
BENCHMARK(FirstOpenAfterOwnWrite)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstOpenAfterAnotherProgramsChange)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--child-open") == 0)
        return childOpen(argv[2]);
    gSelf = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const char* million = std::getenv("NUTRIMAP_BENCH_MILLION");
    if (million && *million && std::strcmp(million, "0") != 0 && !nm::bench::tinyRun()) {
        benchmark::RegisterBenchmark("FirstOpenAfterOwnWrite1M", FirstOpenAfterOwnWrite1M)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FirstOpenAfterAnotherProgramsChange1M",
                                     FirstOpenAfterAnotherProgramsChange1M)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto view = reporter.times.find("FoodViewLoad");
    const auto straight = reporter.times.find("StraightRead");
    if (view != reporter.times.end() && straight != reporter.times.end() && straight->second > 0)
        std::printf("Food view / straight read: %.2f (goal: at most 1.50)\n",
                    view->second / straight->second);
    benchmark::Shutdown();
    return 0;
}
