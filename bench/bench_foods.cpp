// Food list speed on 100 000 generated foods in 20 groups, with notes:
//  (a) the list's refresh (its filtered view read, the row formatting of every row and the model reset),
//      against the bare read of what the list reads of its own view (same order and filter, the list's
//      fields stepped through and nothing kept) while the list is open,
//      and, for comparison, against the same read with no list open and against the read without the join;
//  (b) a click on a filter box until the list has been read again and painted, with all 100 000 foods
//      listed (the window's opening state, where the filter lets every food through);
//  (c) at 1 000, 100 000 and (with NUTRIMAP_BENCH_MILLION=1) 1 000 000 foods: opening the list, a filter
//      click until shown (goal at 100 000: under 200 ms; at 1 000 000: under 2 s), a locator key, and the
//      heap bytes the open list holds per row (goal: at most 300) and the memory given back once it closes.

#include "benchsize.h"
#include "benchsupport.h"
#include "foods/browsefood.h"
#include "foods/foodlistrows.h"
#include "platform/messages.h"
#include "platform/session.h"
#include "platform/updateform.h"
#include "store/datastore.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace nm;
using store::TableId;

namespace {

using nm::bench::messages;
using nm::bench::must;
using nm::bench::ratio;
using nm::bench::RatioReporter;
using nm::bench::services;

const int kFoods = nm::bench::sized(100000, 200);
constexpr int kGroups = 20;
// Benefit and Neutral for O: what the filter builder writes for those three boxes.
const char* kFilter = "(FOO:BloodO = 4 OR FOO:BloodO = 2)";

const char* kSyllables[] = {"ba", "ko",  "ri", "men", "sa", "tu", "le",
                            "vo", "qui", "na", "do",  "pe", "zi", "ma"};
const int kRatings[] = {4, 2, 1, 0};

QString foodName(quint32 n) {
    QString s;
    for (int i = 0; i < 4; ++i) {
        s += QLatin1String(kSyllables[n % 14]);
        n /= 14;
    }
    s[0] = s.at(0).toUpper();
    return s + QLatin1Char(' ') + QString::number(n);
}

// The generated files, made once per run and size.
QTemporaryDir& dataDir(int foods = kFoods) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    std::unique_ptr<QTemporaryDir>& slot = dirs[foods];
    if (slot)
        return *slot;
    slot = std::make_unique<QTemporaryDir>();
    QTemporaryDir& dir = *slot;
    store::DataStore st(messages(), dir.path());
    store::TableManager& groups = st.table(TableId::Group);
    store::TableManager& food = st.table(TableId::Food);
    must(groups.open(), "open");
    must(food.open(), "open");
    store::Transaction tx(st);
    for (int g = 1; g <= kGroups; ++g) {
        groups.buffer().clear();
        groups.buffer().setInteger(store::fields::Group::KEYIDGROUP, g);
        groups.buffer().setText(store::fields::Group::TYPE, QStringLiteral("Group %1").arg(g));
        must(groups.insert(), "insert");
    }
    for (int i = 0; i < foods; ++i) {
        const auto u = static_cast<quint32>(i) * 2654435761u;
        store::Record& r = food.buffer();
        r.clear();
        r.setInteger(store::fields::Food::KEYIDFOOD, i + 1);
        r.setText(store::fields::Food::NAME, foodName(u));
        // One food in forty has no group: the outer join keeps it.
        const int group = (u >> 11) % 40 == 0 ? 0 : static_cast<int>(u % kGroups) + 1;
        r.setInteger(store::fields::Food::KEYIDGROUP, group);
        r.setText(store::fields::Food::GROUPNAME, group ? QStringLiteral("Group %1").arg(group) : QString());
        r.setInteger(store::fields::Food::BLOODO, kRatings[(u >> 3) % 4]);
        r.setInteger(store::fields::Food::BLOODA, kRatings[(u >> 5) % 4]);
        r.setInteger(store::fields::Food::BLOODB, kRatings[(u >> 7) % 4]);
        r.setInteger(store::fields::Food::BLOODAB, kRatings[(u >> 9) % 4]);
        r.setText(
            store::fields::Food::NOTES,
            QStringLiteral("Type A: keep cool and dry\r\nType O: best eaten fresh; pairs well with rice %1")
                .arg(i));
        must(food.insert(), "insert");
    }
    must(tx.commit(), "commit");
    return dir;
}

std::unique_ptr<foods::BrowseFood> openList(int foods = kFoods) {
    auto w = std::make_unique<foods::BrowseFood>(
        services(), std::make_unique<platform::Session>(messages(), dataDir(foods).path()));
    w->show();
    QApplication::processEvents();
    return w;
}

template <class W> W* child(QWidget& w, const char* name) {
    return w.findChild<W*>(QLatin1String(name));
}

// What the list reads of its view, and nothing else: every row of the list's fields stepped through,
// each value taken as the list takes it.
qsizetype bareScan(store::View& view) {
    qsizetype count = 0;
    const QList<store::Field>& fields = foods::FoodListRows::fields();
    const store::Result r = view.scan(fields, [&](const store::ViewCursor& c) {
        qint64 sum = c.rowId();
        for (int i = 0; i < fields.size(); ++i)
            sum += fields.at(i).def().isText() ? c.text(i).size() : c.integer(i);
        benchmark::DoNotOptimize(sum);
        ++count;
    });
    return r.ok() ? count : -1;
}

// Scans the view bare at each iteration; the rows read are the counter.
void scanEachIteration(benchmark::State& state, store::View& view) {
    qsizetype count = 0;
    for (auto _ : state) {
        count = bareScan(view);
        if (count < 0) {
            state.SkipWithError("the view could not be read");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(count);
}

// Ticks Benefit, Neutral and O after "Clear filter": the filter of the bare read.
void tickBenefitNeutralO(foods::BrowseFood& w) {
    child<QPushButton>(w, "BUTTONCLEARFILTER")->click();
    for (const char* box : {"LOC:FBENEFIT", "LOC:FNEUTRAL", "LOC:FO"})
        child<QCheckBox>(w, box)->click();
}

// The bare read: the list's own view (Food in name order, outer-joined to Group, with the filter the
// boxes gave) loaded whole, and nothing else.
void BareViewRead(benchmark::State& state, bool filtered) {
    auto w = openList();
    if (filtered)
        tickBenefitNeutralO(*w);
    store::View& view = w->list().storeView();
    scanEachIteration(state, view);
}

// The same rows without the join, as the store's own benchmark reads them.
void BareViewReadNoJoin(benchmark::State& state) {
    platform::Session session(messages(), dataDir().path());
    must(session.store().relation(TableId::Food).open(), "open");
    store::View view(session.store(), TableId::Food, store::keys::Food::KEYNAME);
    must(view.setFilter(QString::fromUtf8(kFilter)), "setFilter");
    qsizetype count = 0;
    for (auto _ : state) {
        QVector<store::ViewRow> rows;
        if (!view.load(rows).ok()) {
            state.SkipWithError("the view could not be read");
            break;
        }
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

// The list's view read in a session of its own, with no list open: no other rows are held meanwhile.
void BareViewReadAlone(benchmark::State& state) {
    platform::Session session(messages(), dataDir().path());
    must(session.store().relation(TableId::Food).open(), "open");
    store::View view(session.store(), TableId::Food, store::keys::Food::KEYNAME);
    view.setJoin(store::fields::Food::KEYIDGROUP, store::fields::Group::KEYIDGROUP);
    qsizetype count = 0;
    for (auto _ : state) {
        QVector<store::ViewRow> rows;
        if (!view.load(rows).ok()) {
            state.SkipWithError("the view could not be read");
            break;
        }
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

void ListRefresh(benchmark::State& state, bool filtered) {
    auto w = openList();
    if (filtered)
        tickBenefitNeutralO(*w);
    if (filtered && w->filterExpression() != QString::fromUtf8(kFilter))
        state.SkipWithError("the boxes did not give the benchmark's filter");
    for (auto _ : state)
        w->list().refresh();
    state.counters["rows"] = static_cast<double>(w->list().rowCount());
}

// A click on the OR box with every food listed: the filter is built again, the list read whole and
// formatted, and the list painted.
void clickUntilShown(benchmark::State& state, foods::BrowseFood& w) {
    auto* orBox = child<QCheckBox>(w, "LOC:OR");
    QTableView* view = child<QTableView>(w, "LIST");
    for (auto _ : state) {
        orBox->click();
        view->viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(w.list().rowCount());
}

void FilterClickToShown(benchmark::State& state) {
    clickUntilShown(state, *openList());
}

// --- at several sizes ---------------------------------------------------------------------------------

bool millionRun() {
    const char* value = std::getenv("NUTRIMAP_BENCH_MILLION");
    return value && *value && std::strcmp(value, "0") != 0;
}

int sizeArg(const benchmark::State& state) {
    return nm::bench::tinyRun() ? 200 : static_cast<int>(state.range(0));
}

// Resident set size in bytes, from /proc.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0;
}

double heapInUse() {
    // Blocks in use on the heap and the large ones mapped on their own.
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// Opening the list: the window built, the filter built, every food read and formatted, shown.
void ListOpen(benchmark::State& state) {
    const int foods = sizeArg(state);
    dataDir(foods);
    int rows = 0;
    for (auto _ : state) {
        auto w = openList(foods);
        rows = w->list().rowCount();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void FilterClick(benchmark::State& state) {
    clickUntilShown(state, *openList(sizeArg(state)));
}

// The refresh with every food listed, and the bare read of what the list reads, at each size.
void Refresh(benchmark::State& state) {
    auto w = openList(sizeArg(state));
    for (auto _ : state)
        w->list().refresh();
    state.counters["rows"] = static_cast<double>(w->list().rowCount());
}

void BareRead(benchmark::State& state) {
    auto w = openList(sizeArg(state));
    store::View& view = w->list().storeView();
    scanEachIteration(state, view);
}

// One key typed on the list after a first one ("m", then "e" and Backspace in turn): the locator finds
// the first food at or after the search text.
void LocatorKey(benchmark::State& state) {
    const int foods = sizeArg(state);
    auto w = openList(foods);
    QTableView* view = child<QTableView>(*w, "LIST");
    view->setFocus();
    auto type = [view](Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
    };
    type(Qt::Key_M, QStringLiteral("m"));
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            type(Qt::Key_Backspace, QString());
        else
            type(Qt::Key_E, QStringLiteral("e"));
        typed = !typed;
    }
    state.counters["rows"] = static_cast<double>(w->list().rowCount());
}

// Heap and resident bytes the open list holds per listed food (counted, not timed), and what closing it
// gives back: the resident set after closing less the one before opening.
void MemoryPerRow(benchmark::State& state) {
    const int foods = sizeArg(state);
    dataDir(foods);
    double heapPerRow = 0, rssPerRow = 0, keptMb = 0, rows = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double heap0 = heapInUse();
        const double rss0 = residentBytes();
        auto w = openList(foods);
        rows = w->list().rowCount();
        const double heap1 = heapInUse();
        const double rss1 = residentBytes();
        w.reset();
        QApplication::processEvents();
        const double rss2 = residentBytes();
        heapPerRow = rows > 0 ? (heap1 - heap0) / rows : 0;
        rssPerRow = rows > 0 ? (rss1 - rss0) / rows : 0;
        keptMb = (rss2 - rss0) / (1024.0 * 1024.0);
    }
    state.counters["rows"] = rows;
    state.counters["heap_bytes_per_row"] = heapPerRow;
    state.counters["rss_bytes_per_row"] = rssPerRow;
    state.counters["rss_MB_kept_after_close"] = keptMb;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000);
    if (millionRun())
        b->Arg(1000000);
}

} // namespace

BENCHMARK_CAPTURE(BareViewRead, Filtered, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BareViewReadNoJoin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListRefresh, Filtered, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareViewRead, All, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BareViewReadAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListRefresh, All, false)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterClickToShown)->Unit(benchmark::kMillisecond);
BENCHMARK(ListOpen)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FilterClick)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BareRead)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(LocatorKey)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemoryPerRow)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // The windows need an application object; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dataDir();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "ListRefresh/Filtered", "BareViewRead/Filtered", " (goal: at most 1.15)");
    ratio(reporter, "ListRefresh/All", "BareViewRead/All", " (goal: at most 1.15)");
    for (const char* n : {"1000", "100000", "1000000"})
        ratio(reporter, std::string("Refresh/") + n, std::string("BareRead/") + n, " (goal: at most 1.15)");
    ratio(reporter, "ListRefresh/Filtered", "BareViewReadNoJoin", "");
    ratio(reporter, "ListRefresh/All", "BareViewReadAlone", "");
    benchmark::Shutdown();
    return 0;
}
