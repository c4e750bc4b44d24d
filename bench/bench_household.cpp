// Household Meals speed with 5 members, 2 000 recipes of 20 ingredient lines each and 10 000 foods:
//  (a) the bare read of the recipe view (Recepie in name order, every field), as the recipe list reads it;
//  (b) the window opened: built, members read, the recipes read and formatted, shown, and every recipe's
//      verdict worked out and taken in;
//  (c) its refresh when the user comes back after another window rated a food again: members, foods and
//      recipes read again, every verdict folded again, the list formatted, the highlight kept;
//  (d) the same refresh after another window changed an ingredient line: every line read again too;
//  (e) the switch "only recipes no member must avoid" clicked: the recipes read again and left out.
// (b) to (e) are given against (a) measured in the same run; the goal is at most 2. The open and the
// refresh after a changed line, the two nearest their goal, are also timed in turn with the bare read,
// each iteration one of each in alternating order, so that a machine that slows down or speeds up
// between benchmarks weighs on both alike; those ratios compare the medians of all runs timed. Also
// shown: the verdicts read afresh from both files, and the list's own read and formatting, and the
// floor under any open: the rating columns of the lines and the foods read by SQLite alone through a
// fresh connection.

#include "benchsize.h"
#include "benchsupport.h"
#include "household/householddata.h"
#include "household/householdmeals.h"
#include "platform/messages.h"
#include "platform/session.h"
#include "platform/updateform.h"
#include "recipes/brrecepies.h"
#include "recipes/ingredienttexts.h"
#include "recipes/recipefold.h"
#include "store/datastore.h"
#include "store/relationmanager.h"
#include "store/sqlutil.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace nm;
using store::TableId;

namespace {

using nm::bench::median;
using nm::bench::messages;
using nm::bench::must;
using nm::bench::ratio;
using nm::bench::RatioReporter;
using nm::bench::services;

const int kFoods = nm::bench::sized(10000, 50);
const int kRecipes = nm::bench::sized(2000, 20);
const int kLines = nm::bench::sized(20, 5);
const int kRatings[] = {4, 2, 1, 0};
const char* kMembers[][2] = {{"Anna", "O"}, {"Ben", "A"}, {"Cleo", "AB"}, {"Dan", "O"}, {"Eva", "B"}};

// Mostly Benefit and Neutral, so that a fair share of the recipes suits everyone.
BloodCodes codesOf(quint32 u) {
    auto pick = [](quint32 v) {
        return static_cast<std::uint8_t>(kRatings[(v % 64) == 0 ? 2 : (v % 64) == 1 ? 3 : v % 2]);
    };
    return {pick(u >> 3), pick(u >> 8), pick(u >> 13), pick(u >> 18)};
}

// The generated files, made once per run. One food in fifty was rated again after the recipes were
// written, so some recipes are out of date, as in a household's own files.
QTemporaryDir& dataDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir;
    made = true;
    store::DataStore st(messages(), dir.path());
    store::TableManager& food = st.table(TableId::Food);
    store::TableManager& recipe = st.table(TableId::Recepie);
    store::TableManager& line = st.table(TableId::RecepieIng);
    store::TableManager& member = st.table(TableId::Member);
    for (TableId id : {TableId::Food, TableId::Recepie, TableId::RecepieIng, TableId::Member})
        must(st.table(id).open(), "open");
    store::Transaction tx(st);
    auto hashOf = [](int i) { return static_cast<quint32>(i) * 2654435761u; };
    for (int i = 0; i < kFoods; ++i) {
        BloodCodes c = codesOf(hashOf(i));
        if (i % 50 == 0)
            c[0] = c[0] == 1 ? 4 : 1;
        store::Record& r = food.buffer();
        r.clear();
        r.setInteger(store::fields::Food::KEYIDFOOD, i + 1);
        r.setText(store::fields::Food::NAME,
                  QStringLiteral("Food %1").arg(hashOf(i) % 100000, 5, 10, QLatin1Char('0')));
        r.setInteger(store::fields::Food::BLOODO, c[0]);
        r.setInteger(store::fields::Food::BLOODA, c[1]);
        r.setInteger(store::fields::Food::BLOODB, c[2]);
        r.setInteger(store::fields::Food::BLOODAB, c[3]);
        r.setText(store::fields::Food::GROUPNAME, QStringLiteral("Group %1").arg(i % 20));
        must(food.insert(), "insert");
    }
    int lineId = 0;
    for (int rec = 1; rec <= kRecipes; ++rec) {
        recipes::RecipeRatingFold fold;
        for (int n = 0; n < kLines; ++n) {
            const int foodId = int((hashOf(rec * 31 + n) >> 4) % kFoods) + 1;
            const BloodCodes c = codesOf(hashOf(foodId - 1));
            const recipes::IngredientTexts t = recipes::ingredientTexts(c);
            fold.fold(c);
            store::Record& r = line.buffer();
            r.clear();
            r.setInteger(store::fields::RecepieIng::KEYIDING, ++lineId);
            r.setInteger(store::fields::RecepieIng::KEYIDRECEPIE, rec);
            r.setInteger(store::fields::RecepieIng::KEYIDFOOD, foodId);
            r.setText(store::fields::RecepieIng::QUANTITY, QStringLiteral("%1 g").arg(n * 5 + 10));
            r.setText(store::fields::RecepieIng::NOTES, QStringLiteral("finely chopped"));
            r.setText(store::fields::RecepieIng::BENEFIT, t.benefit);
            r.setText(store::fields::RecepieIng::NEUTRAL, t.neutral);
            r.setText(store::fields::RecepieIng::AVOID, t.avoid);
            r.setInteger(store::fields::RecepieIng::BLOODO, c[0]);
            r.setInteger(store::fields::RecepieIng::BLOODA, c[1]);
            r.setInteger(store::fields::RecepieIng::BLOODB, c[2]);
            r.setInteger(store::fields::RecepieIng::BLOODAB, c[3]);
            must(line.insert(), "insert");
        }
        store::Record& r = recipe.buffer();
        r.clear();
        r.setInteger(store::fields::Recepie::KEYIDRECEPIE, rec);
        r.setText(store::fields::Recepie::NAME,
                  QStringLiteral("Recipe %1").arg(hashOf(rec) % 100000, 5, 10, QLatin1Char('0')));
        r.setText(store::fields::Recepie::SUMMARY, QStringLiteral("A dish for a weekday evening"));
        r.setText(store::fields::Recepie::ORATE, fold.word(BloodType::O));
        r.setText(store::fields::Recepie::ARATE, fold.word(BloodType::A));
        r.setText(store::fields::Recepie::BRATE, fold.word(BloodType::B));
        r.setText(store::fields::Recepie::ABRATE, fold.word(BloodType::AB));
        r.setText(store::fields::Recepie::METHOD,
                  QStringLiteral("Chop everything, fry the onions until golden, add the rest and simmer for "
                                 "twenty minutes. Season to taste and serve hot."));
        must(recipe.insert(), "insert");
    }
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        store::Record& r = member.buffer();
        r.clear();
        r.setInteger(store::fields::Member::KEYIDMEMBER, int(i) + 1);
        r.setText(store::fields::Member::NAME, QString::fromUtf8(kMembers[i][0]));
        r.setText(store::fields::Member::BLOODTYPE, QString::fromUtf8(kMembers[i][1]));
        must(member.insert(), "insert");
    }
    must(tx.commit(), "commit");
    return dir;
}

// The window shows the recipes in sight first; it is open when every recipe's verdict is in as well.
void waitForVerdicts(household::HouseholdMeals& w) {
    while (!w.verdictsComplete())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<household::HouseholdMeals> openWindow() {
    auto session = std::make_unique<platform::Session>(messages(), dataDir().path());
    auto w = std::make_unique<household::HouseholdMeals>(services(), std::move(session));
    w->show();
    QApplication::processEvents();
    waitForVerdicts(*w);
    return w;
}

void reloadWindow(household::HouseholdMeals& w) {
    w.reload();
    waitForVerdicts(w);
}

// (a) The recipe view, read bare in a session of its own.
void BareRecipeView(benchmark::State& state) {
    platform::Session session(messages(), dataDir().path());
    must(session.store().relation(TableId::Recepie).open(), "open");
    store::View view(session.store(), TableId::Recepie, store::keys::Recepie::KEYNAME);
    qsizetype count = 0;
    for (auto _ : state) {
        QVector<store::ViewRow> rows;
        must(view.load(rows), "read");
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

// The parts of a refresh: the verdicts' grouped read alone, and the list's own read and formatting.
void VerdictRead(benchmark::State& state) {
    platform::Session session(messages(), dataDir().path());
    household::VerdictTable verdicts;
    for (auto _ : state)
        must(household::readVerdicts(session.store(), verdicts), "read");
    state.counters["recipes"] = static_cast<double>(verdicts.size());
}

// The least any open must do for its verdicts, whatever the window: a connection of its own opened
// afresh on each of the two files, as a new window's session is, and one pass of SQLite alone over the
// columns the verdicts come from, handed to an aggregate function inside SQLite (the quickest pass
// known here, quicker than stepping through the rows). Nothing is kept, folded, listed or shown.
void addUp(sqlite3_context* ctx, int n, sqlite3_value** v) {
    auto* sum = static_cast<std::int64_t*>(sqlite3_user_data(ctx));
    for (int c = 0; c < n; ++c)
        *sum += sqlite3_value_int64(v[c]);
}

void noResult(sqlite3_context* ctx) {
    sqlite3_result_null(ctx);
}

std::int64_t readBare(const QString& file, TableId table, std::initializer_list<store::Field> fields) {
    QStringList columns;
    for (const store::Field f : fields)
        columns << store::sql::quoted(f.def().column());
    const QByteArray select =
        (QLatin1String("SELECT add_up(") + columns.join(QLatin1String(", ")) + QLatin1String(") FROM ") +
         store::sql::quoted(store::tableDef(table).label) + QLatin1String(" NOT INDEXED"))
            .toUtf8();
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::int64_t sum = 0;
    if (sqlite3_open_v2(QFile::encodeName(QDir(dataDir().path()).filePath(file)).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_create_function_v2(db, "add_up", int(columns.size()), SQLITE_UTF8, &sum, nullptr, addUp,
                                   noResult, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr) == SQLITE_OK)
        (void)sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sum;
}

void LinesReadFloor(benchmark::State& state) {
    namespace line = store::fields::RecepieIng;
    for (auto _ : state) {
        const std::int64_t sum = readBare(
            QStringLiteral("RECEPIEI.TPS"), TableId::RecepieIng,
            {line::KEYIDRECEPIE, line::KEYIDFOOD, line::BLOODO, line::BLOODA, line::BLOODB, line::BLOODAB});
        if (sum == 0)
            state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(sum);
    }
}

void FoodsReadFloor(benchmark::State& state) {
    namespace food = store::fields::Food;
    for (auto _ : state) {
        const std::int64_t sum =
            readBare(QStringLiteral("FOOD.TPS"), TableId::Food,
                     {food::KEYIDFOOD, food::BLOODO, food::BLOODA, food::BLOODB, food::BLOODAB});
        if (sum == 0)
            state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(sum);
    }
}

// The last part of an open, which comes after the verdicts are known: a window already built and read
// is shown and painted once.
void MealsShowAndPaint(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<platform::Session>(messages(), dataDir().path());
        auto w = std::make_unique<household::HouseholdMeals>(services(), std::move(session));
        waitForVerdicts(*w);
        state.ResumeTiming();
        w->show();
        QApplication::processEvents();
        state.PauseTiming();
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void ListRead(benchmark::State& state) {
    auto w = openWindow();
    for (auto _ : state)
        w->list().refresh();
    state.counters["rows"] = w->list().rowCount();
}

// (b) The window opened and shown; closed outside the timing.
void MealsOpen(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        auto w = openWindow();
        rows = w->list().rowCount();
        state.PauseTiming();
        if (rows != kRecipes || w->members().size() != int(std::size(kMembers)))
            state.SkipWithError("the window did not list every recipe for every member");
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// Another window's change, made outside the timing in a session of its own, as the food list or the
// recipe form would make it.
void changeElsewhere(TableId table, int round) {
    platform::Session other(messages(), dataDir().path());
    store::TableManager& t = other.store().table(table);
    if (table == TableId::Food) {
        must(t.fetch(store::keys::Food::KEYID, {1}), "fetch");
        t.buffer().setInteger(store::fields::Food::BLOODA, round % 2 == 0 ? 1 : 4);
    } else {
        must(t.fetch(store::keys::RecepieIng::KEYID, {1}), "fetch");
        t.buffer().setText(store::fields::RecepieIng::QUANTITY, QStringLiteral("%1 g").arg(round));
    }
    must(other.store().relation(table).update(), "update");
}

// The seconds of every run the in-turn benchmarks timed, by what was timed.
std::map<std::string, std::vector<double>> gInTurn;

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare read as BareRecipeView times it, on a session and view of its own made once.
class BareRead {
public:
    BareRead() : m_session(messages(), dataDir().path()) {
        must(m_session.store().relation(TableId::Recepie).open(), "open");
        m_view.emplace(m_session.store(), TableId::Recepie, store::keys::Recepie::KEYNAME);
    }
    double seconds() {
        QVector<store::ViewRow> rows;
        const double s = secondsOf([&] { must(m_view->load(rows), "read"); });
        benchmark::DoNotOptimize(rows.data());
        return s;
    }

private:
    platform::Session m_session;
    std::optional<store::View> m_view;
};

// The median of what was timed under `name` over the median of the bare reads timed in turn with it;
// 0 when nothing was.
double inTurnRatio(const std::string& name) {
    const auto& timed = gInTurn[name];
    const double bare = median(gInTurn[name + "/bare"]);
    return timed.empty() || bare <= 0 ? 0 : median(timed) / bare;
}

// Runs `timed` and the bare read once each per iteration, in alternating order; `timed` gives the
// seconds of what it timed. The iteration's time is that of `timed`.
void inTurn(benchmark::State& state, const std::string& name, const std::function<double()>& timed) {
    BareRead bare;
    bool bareFirst = false;
    for (auto _ : state) {
        bareFirst = !bareFirst;
        if (bareFirst)
            gInTurn[name + "/bare"].push_back(bare.seconds());
        const double s = timed();
        if (!bareFirst)
            gInTurn[name + "/bare"].push_back(bare.seconds());
        gInTurn[name].push_back(s);
        state.SetIterationTime(s);
    }
}

// For comparison, the program's own recipe list opened on the same recipes: its session and files,
// every recipe read through the bare view, shown and drawn, and nothing about ingredients or members.
// It is what showing these recipes in a window costs at all.
std::unique_ptr<recipes::BrRecepies> openRecipeList() {
    auto session = std::make_unique<platform::Session>(messages(), dataDir().path());
    auto w = std::make_unique<recipes::BrRecepies>(services(), std::move(session));
    w->show();
    QApplication::processEvents();
    return w;
}

// The seconds `open` takes to open its window, which must list every recipe; closed outside the timing.
template <typename Open> double openSeconds(benchmark::State& state, Open open, const char* error) {
    decltype(open()) w;
    const double s = secondsOf([&] { w = open(); });
    if (w->list().rowCount() != kRecipes)
        state.SkipWithError(error);
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return s;
}

double recipeListOpenSeconds(benchmark::State& state) {
    return openSeconds(state, openRecipeList, "the recipe list did not list every recipe");
}

void RecipeListOpen(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(recipeListOpenSeconds(state));
}

void RecipeListOpenInTurn(benchmark::State& state) {
    inTurn(state, "recipe list open", [&] { return recipeListOpenSeconds(state); });
}

void MealsOpenInTurn(benchmark::State& state) {
    inTurn(state, "open",
           [&] { return openSeconds(state, openWindow, "the window did not list every recipe"); });
}

// (c) and (d) The refresh of an open window after another window's change.
void MealsRefresh(benchmark::State& state, TableId changed) {
    auto w = openWindow();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeElsewhere(changed, ++round);
        state.ResumeTiming();
        reloadWindow(*w);
    }
    state.counters["rows"] = w->list().rowCount();
}

void MealsRefreshInTurn(benchmark::State& state) {
    auto w = openWindow();
    int round = 0;
    inTurn(state, "refresh after a changed line", [&] {
        changeElsewhere(TableId::RecepieIng, ++round);
        return secondsOf([&] { reloadWindow(*w); });
    });
}

// (d) The switch clicked, on and off in turn.
void MealsSwitch(benchmark::State& state) {
    auto w = openWindow();
    int shown = 0;
    for (auto _ : state) {
        w->noAvoidSwitch()->click();
        if (w->noAvoidSwitch()->isChecked())
            shown = w->list().rowCount();
    }
    if (!nm::bench::tinyRun() && (shown == 0 || shown == kRecipes))
        state.SkipWithError("the switch left out no recipe or every recipe");
    state.counters["kept"] = shown;
}

} // namespace

BENCHMARK(BareRecipeView)->Unit(benchmark::kMillisecond);
BENCHMARK(VerdictRead)->Unit(benchmark::kMillisecond);
BENCHMARK(LinesReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(FoodsReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(MealsShowAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(ListRead)->Unit(benchmark::kMillisecond);
BENCHMARK(MealsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MealsRefresh, FoodRated, TableId::Food)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MealsRefresh, LineChanged, TableId::RecepieIng)->Unit(benchmark::kMillisecond);
BENCHMARK(MealsSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(RecipeListOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MealsOpenInTurn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RecipeListOpenInTurn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MealsRefreshInTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dataDir();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "MealsOpen", "BareRecipeView", " (goal: at most 2)");
    ratio(reporter, "MealsRefresh/FoodRated", "BareRecipeView", " (goal: at most 2)");
    ratio(reporter, "MealsRefresh/LineChanged", "BareRecipeView", " (goal: at most 2)");
    ratio(reporter, "MealsSwitch", "BareRecipeView", " (goal: at most 2)");
    ratio(reporter, "RecipeListOpen", "BareRecipeView", " (the recipe list, for comparison)");
    ratio(reporter, "MealsOpen", "RecipeListOpen", " (Household Meals against the recipe list)");
    for (const char* name : {"open", "refresh after a changed line"}) {
        if (const double r = inTurnRatio(name); r > 0)
            std::printf("Household Meals %s / bare recipe view read, in turn, medians of %zu runs each: %.2f "
                        "(goal: at most 2)\n",
                        name, gInTurn[name].size(), r);
    }
    if (const double list = inTurnRatio("recipe list open"); list > 0) {
        std::printf("Recipe list open / bare recipe view read, in turn, medians of %zu runs each: %.2f (for "
                    "comparison)\n",
                    gInTurn["recipe list open"].size(), list);
        if (const double meals = inTurnRatio("open"); meals > 0)
            std::printf(
                "Household Meals open / recipe list open, each against its bare reads in turn: %.2f\n",
                meals / list);
    }
    // Every verdict needs both passes, which the side makes while the window shows the recipes in sight:
    // no open ends sooner than SQLite alone reads the two files.
    const auto& t = reporter.real;
    if (t.count("LinesReadFloor") && t.count("FoodsReadFloor") && t.count("BareRecipeView") &&
        t.at("BareRecipeView") > 0)
        std::printf("(LinesReadFloor + FoodsReadFloor) / BareRecipeView: %.2f\n",
                    (t.at("LinesReadFloor") + t.at("FoodsReadFloor")) / t.at("BareRecipeView"));
    benchmark::Shutdown();
    return 0;
}
