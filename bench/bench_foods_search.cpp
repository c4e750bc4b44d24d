// The food list's find field on 100 000 generated foods in 20 groups, with notes, one of them
// "Crème fraîche":
//  (a) a keystroke in the find field until the narrowed list is shown, for each letter of "fraiche"
//      typed in turn, against the bare read of the list's own view in the same run (goal: under 100 ms
//      and at most 1.5 times the bare read);
//  (b) for comparison, the store's own search: the view read with the search, the rows found read whole,
//      with the index and, where another tool took the index's triggers away, without it;
//  (c) making the index of a file that has none, as opening it does once.
//
// The notes of every generated food contain "fresh", so "f" and "fr" match every food.

#include "benchsize.h"
#include "benchsupport.h"
#include "foods/browsefood.h"
#include "foods/foodview.h"
#include "platform/findbar.h"
#include "platform/messages.h"
#include "platform/session.h"
#include "platform/updateform.h"
#include "store/datastore.h"
#include "store/relationmanager.h"
#include "store/search.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
const char* kTyped = "fraiche";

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

// The generated files, made once per run; storing them makes the index as the program keeps it.
QTemporaryDir& dataDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir;
    made = true;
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
    for (int i = 0; i < kFoods; ++i) {
        const auto u = static_cast<quint32>(i) * 2654435761u;
        store::Record& r = food.buffer();
        r.clear();
        r.setInteger(store::fields::Food::KEYIDFOOD, i + 1);
        r.setText(store::fields::Food::NAME,
                  i == kFoods / 2 ? QString::fromUtf8("Crème fraîche") : foodName(u));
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

std::unique_ptr<foods::BrowseFood> openList() {
    auto w = std::make_unique<foods::BrowseFood>(
        services(), std::make_unique<platform::Session>(messages(), dataDir().path()));
    w->show();
    QApplication::processEvents();
    w->showFind();
    return w;
}

void key(QWidget* w, int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

QString typed(int letters) {
    return QString::fromLatin1(kTyped).left(letters);
}

// The last of `letters` letters typed into the find field, until the list shows the foods found.
void Keystroke(benchmark::State& state) {
    const int letters = static_cast<int>(state.range(0));
    auto w = openList();
    QLineEdit* field = w->findBar()->field();
    QTableView* view = w->findChild<QTableView*>(QStringLiteral("LIST"));
    field->setText(typed(letters - 1));
    const QString last = typed(letters).right(1);
    for (auto _ : state) {
        key(field, Qt::Key_A + (last.at(0).unicode() - u'a'), last);
        view->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        key(field, Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    if (field->text() != typed(letters - 1))
        state.SkipWithError("the field did not take the keys");
    field->setText(typed(letters));
    state.counters["rows"] = static_cast<double>(w->list().rowCount());
    if (letters == int(std::strlen(kTyped)) && w->list().rowCount() != 1)
        state.SkipWithError("\"fraiche\" did not find just \"Crème fraîche\"");
}

// Loads the view whole at each iteration; the rows found are the counter.
void loadEachIteration(benchmark::State& state, store::View& view) {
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

// The bare read of the list's own view: what a refresh of the list reads.
void BareViewRead(benchmark::State& state) {
    auto w = openList();
    store::View& view = w->list().storeView();
    loadEachIteration(state, view);
}

// The list's view read with the search of `letters` letters as a condition: the rows found, read whole.
void SearchedViewRead(benchmark::State& state) {
    const int letters = static_cast<int>(state.range(0));
    auto w = openList();
    store::View& view = w->list().storeView();
    must(view.setSearch(foods::foodSearch(typed(letters))), "setSearch");
    loadEachIteration(state, view);
}

// Another tool has taken the index's triggers away: every food is compared directly.
void SearchedViewReadWithoutIndex(benchmark::State& state) {
    const int letters = static_cast<int>(state.range(0));
    QTemporaryDir copy;
    for (const char* file : {"FOOD.TPS", "GROUP.TPS"})
        QFile::copy(QDir(dataDir().path()).filePath(QLatin1String(file)), copy.filePath(QLatin1String(file)));
    platform::Session session(messages(), copy.path());
    must(session.store().relation(TableId::Food).open(), "open");
    sqlite3* other = nullptr;
    sqlite3_open(QFile::encodeName(copy.filePath(QStringLiteral("FOOD.TPS"))).constData(), &other);
    const int dropped = sqlite3_exec(other, "DROP TRIGGER FoodSearchUpdate", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    if (dropped != SQLITE_OK || store::search::ready(session.store().connection(), TableId::Food)) {
        state.SkipWithError("the index could not be taken away");
        return;
    }
    store::View view(session.store(), TableId::Food, store::keys::Food::KEYNAME);
    view.setJoin(store::fields::Food::KEYIDGROUP, store::fields::Group::KEYIDGROUP);
    must(view.setSearch(foods::foodSearch(typed(letters))), "setSearch");
    loadEachIteration(state, view);
}

// Opening a copy of the food file whose index another tool dropped: the open makes it afresh.
void IndexMadeAtOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<QTemporaryDir>();
        QFile::copy(QDir(dataDir().path()).filePath(QStringLiteral("FOOD.TPS")),
                    copy->filePath(QStringLiteral("FOOD.TPS")));
        sqlite3* other = nullptr;
        sqlite3_open(QFile::encodeName(copy->filePath(QStringLiteral("FOOD.TPS"))).constData(), &other);
        const int dropped = sqlite3_exec(other,
                                         "DROP TRIGGER FoodSearchInsert; DROP TRIGGER FoodSearchUpdate; "
                                         "DROP TRIGGER FoodSearchDelete; DROP TABLE FoodSearch; "
                                         "DROP TABLE FoodSearchText; DROP TABLE FoodSearchPending",
                                         nullptr, nullptr, nullptr);
        sqlite3_close(other);
        if (dropped != SQLITE_OK) {
            state.SkipWithError("the index could not be taken away");
            break;
        }
        state.ResumeTiming();
        platform::Session session(messages(), copy->path());
        must(session.store().table(TableId::Food).open(), "open");
        if (!store::search::ready(session.store().connection(), TableId::Food))
            state.SkipWithError("the open made no index");
    }
    state.counters["foods"] = static_cast<double>(kFoods);
}

} // namespace

BENCHMARK(BareViewRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchedViewRead)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchedViewReadWithoutIndex)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexMadeAtOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dataDir();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int letters = 1; letters <= int(std::strlen(kTyped)); ++letters) {
        const std::string n = std::to_string(letters);
        const auto k = reporter.real.find("Keystroke/" + n);
        if (k != reporter.real.end())
            std::printf("Keystroke/%s (\"%s\"): %.1f ms real, %.1f ms CPU (goal: under 100)\n", n.c_str(),
                        typed(letters).toLatin1().constData(), k->second, reporter.cpu["Keystroke/" + n]);
        ratio(reporter, "Keystroke/" + n, "BareViewRead", " (goal: at most 1.50)");
    }
    ratio(reporter, "SearchedViewRead/2", "BareViewRead", "");
    ratio(reporter, "SearchedViewRead/7", "BareViewRead", "");
    ratio(reporter, "SearchedViewReadWithoutIndex/2", "SearchedViewRead/2", "");
    ratio(reporter, "SearchedViewReadWithoutIndex/7", "SearchedViewRead/7", "");
    benchmark::Shutdown();
    return 0;
}
