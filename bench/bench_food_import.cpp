// Food import speed and memory: foods read from a CSV file and from an .xlsx workbook into an empty
// directory (read, checked, and stored in one transaction), against the food list's export of the same
// rows as a file of the same kind, in the same run. Two sizes, so that how the memory grows with the
// number of rows shows. Counters: rows per second, the peak of heap in use above the level at the start
// (every malloc of the process is counted, SQLite's and libxlsxwriter's included), the process's peak
// resident size, and the import's time as a multiple of the export's.
//
// Beside them, the floor under any import into the food file: the same rows put in by SQLite alone (see
// BM_KeysFloor), also as a multiple of the CSV export.

#include "benchsize.h"
#include "foods/foodimport.h"
#include "platform/export/tablewriter.h"
#include "platform/messages.h"
#include "store/datastore.h"
#include "store/sortkey.h"
#include "store/tablemanager.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>

#include "countingheap.h"

using namespace nm;
using namespace nm::platform;

namespace {

const long kSmall = nm::bench::sized(10000L, 200L);
const long kLarge = nm::bench::sized(100000L, 2000L);

const char* kSyllables[] = {"ba", "ko",  "ri", "men", "sa", "tu", "le",
                            "vo", "qui", "na", "dö",  "pé", "zi", "mä"};
const char* kWords[] = {"Benefit", "Neutral", "Avoid", ""};
const char* kGroups[] = {"Vegetables", "Fruit", "Fish, seafood", "Meat \"lean\"", "Grains", "Nuts & seeds"};

// Nobody answers: the benchmark stores into a fresh directory, where nothing asks.
class QuietMessages : public MessageService {
public:
    void notice(const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&, Answer answer) override { return answer; }
    void fatal(const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::abort();
    }
};

QString foodName(long i) {
    std::string name;
    unsigned long n = static_cast<unsigned long>(i) * 2654435761u;
    for (int s = 0; s < 4; ++s) {
        name += kSyllables[n % 14];
        n /= 14;
    }
    return QString::fromStdString(name) + QLatin1Char(' ') + QString::number(i);
}

const char* word(long i, int b) {
    return kWords[(i >> (2 * b)) % 4];
}

// The food list's export of the rows: ten columns, rating words and stars, the two title lines.
struct ListExport {
    ExportTable table;
    QVector<QStringList> rows;
};

ListExport listExport(long count) {
    ListExport x;
    x.table.name = QStringLiteral("BrowseFood");
    x.table.titles = {QStringLiteral("Nutrimap food list"), QStringLiteral("All")};
    const QStringList headers = {QStringLiteral("Name"), {},
                                 QStringLiteral("A"),    {},
                                 QStringLiteral("B"),    {},
                                 QStringLiteral("AB"),   {},
                                 QStringLiteral("O"),    QStringLiteral("Food Group")};
    for (const QString& h : headers)
        x.table.columns << ExportColumn{h, 10, Qt::AlignCenter};
    x.rows.reserve(count);
    for (long i = 0; i < count; ++i) {
        QStringList cells{foodName(i)};
        for (int b = 0; b < 4; ++b) {
            const QString w = QString::fromLatin1(word(i, b));
            cells << (w == u"Benefit" ? QStringLiteral(" * ") : QString()) << w;
        }
        cells << QString::fromLatin1(kGroups[i % 6]);
        x.rows << cells;
    }
    return x;
}

// The file the import reads: the columns of the full export, with a line of notes per food.
void writeImportFile(ExportKind kind, const QString& path, long count) {
    ExportTable table;
    table.name = QStringLiteral("Foods");
    for (const QString& h : foods::foodTransferHeaders())
        table.columns << ExportColumn{h, 10, Qt::AlignLeft};
    CallbackRowSource rows(count, [](qsizetype i) {
        return QStringList{foodName(long(i)),
                           QString::fromLatin1(kGroups[i % 6]),
                           QString::fromLatin1(word(long(i), 0)),
                           QString::fromLatin1(word(long(i), 1)),
                           QString::fromLatin1(word(long(i), 2)),
                           QString::fromLatin1(word(long(i), 3)),
                           QStringLiteral("Notes on food %1, kept with it.").arg(i)};
    });
    const ExportResult r = exportToFile(kind, table, rows, path);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
        std::abort();
    }
}

// Mean seconds of the list export per kind and size, for the import's ratio.
std::map<std::pair<int, long>, double> g_exportSeconds;

void report(benchmark::State& state, const Measure& m, long count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_heap_MB"] = double(m.heapPeak) / 1e6;
    state.counters["heap_bytes_per_row"] = double(m.heapPeak) / double(count);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["process_maxrss_MB"] = double(u.ru_maxrss) / 1e3;
}

void listExportBenchmark(benchmark::State& state, ExportKind kind) {
    const long count = long(state.range(0));
    const ListExport x = listExport(count);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.") + exportFileSuffix(kind));
    Measure m;
    for (auto _ : state) {
        timed(state, m, [&] {
            VectorRowSource rows(x.rows);
            const ExportResult r = exportToFile(kind, x.table, rows, path);
            if (!r)
                state.SkipWithError(r.text.toUtf8().constData());
        });
    }
    g_exportSeconds[{int(kind), count}] = m.runs ? m.seconds / m.runs : 0;
    report(state, m, count);
}

void importBenchmark(benchmark::State& state, ExportKind kind) {
    const long count = long(state.range(0));
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("foods.") + exportFileSuffix(kind));
    writeImportFile(kind, path, count);
    QuietMessages messages;
    Measure m;
    for (auto _ : state) {
        QTemporaryDir target; // an empty directory each time: every food is added
        timed(state, m, [&] {
            store::DataStore store(messages, target.path());
            const foods::FoodImportPlan plan = foods::planFoodImport(store, path);
            if (!plan.ok() || plan.rows.size() != count || !plan.errors.isEmpty()) {
                state.SkipWithError("the file did not read back whole");
                return;
            }
            const foods::FoodImportResult r = foods::applyFoodImport(store, plan, foods::SameName::Update);
            if (!r.ok || r.added != count)
                state.SkipWithError(r.failure.toUtf8().constData());
        });
    }
    report(state, m, count);
    const double exportSeconds = g_exportSeconds[{int(kind), count}];
    if (exportSeconds > 0 && m.runs > 0)
        state.counters["x_list_export"] = m.seconds / m.runs / exportSeconds;
}

void BM_ListExportCsv(benchmark::State& state) {
    listExportBenchmark(state, ExportKind::Csv);
}
void BM_ImportCsv(benchmark::State& state) {
    importBenchmark(state, ExportKind::Csv);
}
void BM_ListExportXlsx(benchmark::State& state) {
    listExportBenchmark(state, ExportKind::Excel);
}
void BM_ImportXlsx(benchmark::State& state) {
    importBenchmark(state, ExportKind::Excel);
}

// The least any import into the food file can take, whatever its code: the rows go in by SQLite alone,
// through one prepared statement in one transaction, into the file's Food table with the indexes of its
// five keys, their sort keys worked out before the timing. Nothing else is done: the file's triggers are
// dropped, no search index is made, no file is read, nothing is checked, no group is looked up.
void BM_KeysFloor(benchmark::State& state) {
    const long count = long(state.range(0));
    struct Row {
        QByteArray name, nameKey, group, groupKey, notes;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (long i = 0; i < count; ++i) {
        const QString name = foodName(i);
        const QString group = QString::fromLatin1(kGroups[i % 6]);
        rows.push_back({name.toUtf8(), store::sortKey(name).toUtf8(), group.toUtf8(),
                        store::sortKey(group).toUtf8(),
                        QStringLiteral("Notes on food %1, kept with it.").arg(i).toUtf8()});
    }
    QuietMessages messages;
    Measure m;
    auto run = [&](sqlite3* db, const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    };
    for (auto _ : state) {
        QTemporaryDir target;
        {
            store::DataStore made(messages, target.path());
            if (!made.table(store::TableId::Food).open().ok()) {
                state.SkipWithError("the food file could not be made");
                break;
            }
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(QDir(target.path()).filePath(QStringLiteral("FOOD.TPS"))).constData(),
                     &db);
        run(db, "PRAGMA synchronous = FULL; PRAGMA cache_size = -262144");
        for (const char* t : {"FoodSortKeyInsert", "FoodSortKeyUpdate", "FoodSearchInsert",
                              "FoodSearchUpdate", "FoodSearchDelete"})
            run(db, (QByteArray("DROP TRIGGER IF EXISTS \"") + t + "\"").constData());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Food (KEYIDFOOD, KEYIDGROUP, NAME, BLOODO, BLOODA, BLOODB, BLOODAB, "
                           "GROUPNAME, NOTES, NAME_SORTKEY, GROUPNAME_SORTKEY) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                           -1, &st, nullptr);
        timed(state, m, [&] {
            run(db, "BEGIN IMMEDIATE");
            for (long i = 0; i < count; ++i) {
                const Row& r = rows[std::size_t(i)];
                sqlite3_bind_int64(st, 1, i + 1);
                sqlite3_bind_int64(st, 2, i % 6 + 1);
                sqlite3_bind_text(st, 3, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
                for (int b = 0; b < 4; ++b)
                    sqlite3_bind_int64(st, 4 + b, (i >> (2 * b)) % 4 == 3 ? 0 : 4 >> ((i >> (2 * b)) % 4));
                sqlite3_bind_text(st, 8, r.group.constData(), int(r.group.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, 9, r.notes.constData(), int(r.notes.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, 10, r.nameKey.constData(), int(r.nameKey.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, 11, r.groupKey.constData(), int(r.groupKey.size()), SQLITE_STATIC);
                if (sqlite3_step(st) != SQLITE_DONE) {
                    state.SkipWithError(sqlite3_errmsg(db));
                    break;
                }
                sqlite3_reset(st);
            }
            run(db, "COMMIT");
        });
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    report(state, m, count);
    const double exportSeconds = g_exportSeconds[{int(ExportKind::Csv), count}];
    if (exportSeconds > 0 && m.runs > 0)
        state.counters["x_list_export"] = m.seconds / m.runs / exportSeconds;
}

} // namespace

// Each export runs before the import it is compared with.
BENCHMARK(BM_ListExportCsv)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ImportCsv)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_KeysFloor)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ListExportXlsx)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ImportXlsx)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
