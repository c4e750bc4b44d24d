// Recipe form speed on a recipe of 500 ingredient lines, among 10 such recipes and 2 000 foods:
//  (a) the bare read of the ingredient view (RecepieIng outer-joined to Food, ranged on the recipe);
//  (b) the ingredient list's fill on opening: ratings reset, the same view read, every row folded into
//      the ratings and the model reset;
//  (c) the whole recipe form opened on the recipe (built, record prepared, list filled, shown);
//  (d) the return from the ingredient form: Cancel on an unchanged line until the ratings are reset, the
//      list read and folded again and the line highlighted.
// (b), (c) and (d) are given against (a) measured in the same run.

#include "benchsize.h"
#include "benchsupport.h"
#include "platform/messages.h"
#include "platform/session.h"
#include "platform/updateform.h"
#include "recipes/ingredienttexts.h"
#include "recipes/updingedients.h"
#include "recipes/uprecepies.h"
#include "store/datastore.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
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

const int kFoods = nm::bench::sized(2000, 50);
constexpr int kRecipes = 10;
const int kLines = nm::bench::sized(500, 20);
constexpr int kTargetRecipe = 5; // the recipe opened, in the middle of the file
const int kRatings[] = {4, 2, 1, 0};

BloodCodes codesOf(quint32 u) {
    return {
        static_cast<std::uint8_t>(kRatings[(u >> 3) % 4]), static_cast<std::uint8_t>(kRatings[(u >> 5) % 4]),
        static_cast<std::uint8_t>(kRatings[(u >> 7) % 4]), static_cast<std::uint8_t>(kRatings[(u >> 9) % 4])};
}

// The generated files, made once per run. The stored rating words are the ones the lines give, so an
// unchanged recipe closes without a question.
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
    must(food.open(), "open");
    must(recipe.open(), "open");
    must(line.open(), "open");
    store::Transaction tx(st);
    for (int i = 0; i < kFoods; ++i) {
        const auto u = static_cast<quint32>(i) * 2654435761u;
        const BloodCodes c = codesOf(u);
        store::Record& r = food.buffer();
        r.clear();
        r.setInteger(store::fields::Food::KEYIDFOOD, i + 1);
        r.setText(store::fields::Food::NAME,
                  QStringLiteral("Food %1").arg(u % 100000, 5, 10, QLatin1Char('0')));
        r.setInteger(store::fields::Food::BLOODO, c[0]);
        r.setInteger(store::fields::Food::BLOODA, c[1]);
        r.setInteger(store::fields::Food::BLOODB, c[2]);
        r.setInteger(store::fields::Food::BLOODAB, c[3]);
        must(food.insert(), "insert");
    }
    int lineId = 0;
    for (int rec = 1; rec <= kRecipes; ++rec) {
        recipes::RecipeRatingFold fold;
        for (int n = 0; n < kLines; ++n) {
            const int foodId = (rec * 7919 + n * 31) % kFoods + 1;
            const BloodCodes c = codesOf(static_cast<quint32>(foodId - 1) * 2654435761u);
            const recipes::IngredientTexts t = recipes::ingredientTexts(c);
            fold.fold(c);
            store::Record& r = line.buffer();
            r.clear();
            r.setInteger(store::fields::RecepieIng::KEYIDING, ++lineId);
            r.setInteger(store::fields::RecepieIng::KEYIDRECEPIE, rec);
            r.setInteger(store::fields::RecepieIng::KEYIDFOOD, foodId);
            r.setText(store::fields::RecepieIng::QUANTITY, QStringLiteral("%1 g").arg(n * 5));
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
        r.setText(store::fields::Recepie::NAME, QStringLiteral("Recipe %1").arg(rec));
        r.setText(store::fields::Recepie::ORATE, fold.word(BloodType::O));
        r.setText(store::fields::Recepie::ARATE, fold.word(BloodType::A));
        r.setText(store::fields::Recepie::BRATE, fold.word(BloodType::B));
        r.setText(store::fields::Recepie::ABRATE, fold.word(BloodType::AB));
        r.setText(store::fields::Recepie::METHOD, QStringLiteral("Mix everything."));
        must(recipe.insert(), "insert");
    }
    must(tx.commit(), "commit");
    return dir;
}

// (a) The ingredient list's view, read bare.
void BareViewRead(benchmark::State& state) {
    platform::Session session(messages(), dataDir().path());
    must(session.store().relation(TableId::RecepieIng).open(), "open");
    store::View view(session.store(), TableId::RecepieIng, store::keys::RecepieIng::KEYRECEPIE);
    view.setJoin(store::fields::RecepieIng::KEYIDFOOD, store::fields::Food::KEYIDFOOD);
    view.setRange(store::fields::RecepieIng::KEYIDRECEPIE, kTargetRecipe);
    QVector<store::ViewRow> rows;
    for (auto _ : state) {
        if (!view.load(rows).ok()) {
            state.SkipWithError("the view could not be read");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

// The recipe form opened for a change on the target recipe, in a session of its own.
struct OpenForm {
    platform::Session session{messages(), dataDir().path()};
    std::shared_ptr<platform::UpdateCall> call;
    recipes::UpRecepies* form = nullptr;

    bool open() {
        must(session.store().relation(TableId::Recepie).open(), "open");
        if (!session.store().table(TableId::Recepie).fetch(store::keys::Recepie::KEYID, {kTargetRecipe}).ok())
            return false;
        call = platform::UpdateCall::start(session, platform::Request::Change,
                                           platform::UpdateForm::procedure<recipes::UpRecepies>(services()),
                                           nullptr, [](platform::Response) {});
        form = qobject_cast<recipes::UpRecepies*>(call->form());
        return form != nullptr;
    }
    void close() {
        if (call)
            call->abandon();
        call.reset();
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ~OpenForm() { close(); }
};

// (b) What the form does with its list on opening, again and again on one open form.
void ListFillOnOpening(benchmark::State& state) {
    OpenForm f;
    if (!f.open()) {
        state.SkipWithError("the recipe form did not open");
        return;
    }
    for (auto _ : state)
        f.form->recomputeRatings();
    state.counters["rows"] = static_cast<double>(f.form->ingredients().rowCount());
}

// (c) The whole form: built, started, list filled and folded, shown; closed outside the timing.
void FormOpen(benchmark::State& state) {
    for (auto _ : state) {
        OpenForm f;
        if (!f.open()) {
            state.SkipWithError("the recipe form did not open");
            return;
        }
        state.PauseTiming();
        f.close();
        state.ResumeTiming();
    }
}

// (d) Cancel on an unchanged ingredient until the recipe form has reset, refilled and refolded.
void ReturnFromIngredientForm(benchmark::State& state) {
    OpenForm f;
    if (!f.open()) {
        state.SkipWithError("the recipe form did not open");
        return;
    }
    platform::ListControl& list = f.form->ingredients();
    const QStringList before = {f.form->ratingLabel(BloodType::A)->text(),
                                f.form->ratingLabel(BloodType::O)->text()};
    for (auto _ : state) {
        state.PauseTiming();
        list.setCurrentRow(kLines / 2);
        f.form->changeButton()->click();
        auto* g = qobject_cast<recipes::UpdIngedients*>(list.openForm());
        if (!g) {
            state.SkipWithError("the ingredient form did not open");
            return;
        }
        state.ResumeTiming();
        g->pressCancel();
        state.PauseTiming();
        if (list.formOpen() || list.currentRow() != kLines / 2) {
            state.SkipWithError("the ingredient form did not return to its line");
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const QStringList after = {f.form->ratingLabel(BloodType::A)->text(),
                               f.form->ratingLabel(BloodType::O)->text()};
    if (after != before)
        state.SkipWithError("the ratings changed on a return without changes");
    state.counters["rows"] = static_cast<double>(list.rowCount());
}

} // namespace

BENCHMARK(BareViewRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFillOnOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(FormOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(ReturnFromIngredientForm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dataDir();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio(reporter, "ListFillOnOpening", "BareViewRead");
    ratio(reporter, "FormOpen", "BareViewRead");
    ratio(reporter, "ReturnFromIngredientForm", "BareViewRead");
    benchmark::Shutdown();
    return 0;
}
