#include "householddata.h"

#include "recipes/ingredienttexts.h"
#include "recipes/recipefold.h"
#include "store/ratingscan.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <chrono>
#include <thread>

namespace nm::household {

using store::Field;
using store::Record;
using store::Result;
using store::TableId;
namespace fields = store::fields;
namespace keys = store::keys;

namespace {

// The per-type fields of food and ingredient records and the recipe's words, in BloodType order (O, A,
// B, AB).
constexpr std::array<Field, 4> kFoodCodes = {fields::Food::BLOODO, fields::Food::BLOODA, fields::Food::BLOODB,
                                             fields::Food::BLOODAB};
constexpr std::array<Field, 4> kLineCodes = {fields::RecepieIng::BLOODO, fields::RecepieIng::BLOODA,
                                             fields::RecepieIng::BLOODB, fields::RecepieIng::BLOODAB};
constexpr std::array<Field, 4> kRecipeWords = {fields::Recepie::ORATE, fields::Recepie::ARATE,
                                               fields::Recepie::BRATE, fields::Recepie::ABRATE};

BloodCodes codesOf(const Record& r, const std::array<Field, 4>& codes) {
    BloodCodes c{};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<std::uint8_t>(r.integer(codes[i]));
    return c;
}

store::View recipeLinesView(store::DataStore& store, qint32 recipe) {
    store::View view(store, TableId::RecepieIng, keys::RecepieIng::KEYRECEPIE);
    view.setJoin(fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD);
    view.setRange(fields::RecepieIng::KEYIDRECEPIE, recipe);
    return view;
}

} // namespace

Result readMembers(store::DataStore& store, QVector<Member>& out) {
    out.clear();
    store::View view(store, TableId::Member, keys::Member::KEYNAME);
    QVector<store::ViewRow> rows;
    const Result r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        const Record& m = row.primary;
        out.append({m.integer(fields::Member::KEYIDMEMBER), m.text(fields::Member::NAME),
                    bloodTypeFromName(m.text(fields::Member::BLOODTYPE))});
    }
    return r;
}

Result RecipeRatings::refresh(store::DataStore& store, bool linesWritten) {
    Result r = refreshFoods(store);
    if (r.ok())
        r = refreshLines(store, linesWritten);
    if (!r.ok())
        clear();
    return r;
}

void RecipeRatings::clear() {
    m_foods.clear();
    m_lines.clear();
    m_foodsSeen.reset();
    m_linesSeen.reset();
}

// In both halves, the change count is taken before reading: a change made while the file is read shows
// at the next refresh, which then reads it again.

Result RecipeRatings::refreshFoods(store::DataStore& store) {
    const Result opened = store.table(TableId::Food).open();
    return readFoods(
        opened, {&store, store.changeCount(TableId::Food)},
        [&](std::vector<store::FoodRating>& foods) { return store::readFoodRatings(store, foods); });
}

Result RecipeRatings::refreshFoods(store::ReadOnlyFile& file) {
    const Result opened = file.open();
    return readFoods(opened, {&file, file.changeCount()}, [&](std::vector<store::FoodRating>& foods) {
        return store::readFoodRatings(file, foods);
    });
}

Result RecipeRatings::readFoods(const Result& opened, const Seen& seen,
                                const std::function<Result(std::vector<store::FoodRating>&)>& read) {
    if (opened.ok() && m_foodsSeen == seen)
        return opened;
    m_foods.clear();
    m_foodsSeen.reset();
    std::vector<store::FoodRating> foods;
    const Result r = opened.ok() ? read(foods) : opened;
    if (!r.ok())
        return r;
    qint32 highest = 0;
    for (const store::FoodRating& f : foods)
        highest = std::max(highest, f.food);
    m_foods.reserveIds(highest);
    for (const store::FoodRating& f : foods)
        m_foods[f.food] = f.codes;
    m_foodsSeen = seen;
    return r;
}

Result RecipeRatings::refreshLines(store::DataStore& store, bool linesWritten) {
    const Result opened = store.table(TableId::RecepieIng).open();
    return readLines(opened, {&store, store.changeCount(TableId::RecepieIng)}, linesWritten,
                     [&] { return store::readLineRatings(store, m_lines); });
}

Result RecipeRatings::refreshLines(store::ReadOnlyFile& file, bool linesWritten) {
    const Result opened = file.open();
    return readLines(opened, {&file, file.changeCount()}, linesWritten,
                     [&] { return store::readLineRatings(file, m_lines); });
}

Result RecipeRatings::readLines(const Result& opened, const Seen& seen, bool linesWritten,
                                const std::function<Result()>& read) {
    if (opened.ok() && !linesWritten && m_linesSeen == seen)
        return opened;
    m_lines.clear();
    m_linesSeen.reset();
    const Result r = opened.ok() ? read() : opened;
    if (!r.ok()) {
        m_lines.clear();
        return r;
    }
    m_linesSeen = seen;
    return r;
}

// A lock held for longer is waited for by the window's own read, which lets the user give up.
VerdictReader::VerdictReader(const QString& directory)
    : m_lines(directory, TableId::RecepieIng, 250), m_foods(directory, TableId::Food, 250) {}

VerdictReader::~VerdictReader() {
    (void)finish();
    if (m_thread.joinable())
        m_thread.join();
}

void VerdictReader::start(RecipeRatings& ratings, bool linesWritten, std::function<void()> done,
                          bool foodsOpenedLater) {
    (void)finish();
    if (m_thread.joinable())
        m_thread.join();
    std::promise<Outcome> result;
    m_running = result.get_future();
    m_foodsOpened = {};
    m_foodsToldOpened = !foodsOpenedLater;
    std::future<bool> foodsOpened = m_foodsOpened.get_future();
    if (!foodsOpenedLater)
        m_foodsOpened.set_value(true);
    // The result is handed over as the thread's last act but one: the window need not wait for the
    // thread to end, which it does on its own meanwhile, and is joined at the next read or when the
    // reader goes.
    m_thread = std::thread([this, &ratings, linesWritten, result = std::move(result), done = std::move(done),
                            foodsOpened = std::move(foodsOpened)]() mutable {
        try {
            Outcome o;
            o.linesRead = ratings.refreshLines(m_lines, linesWritten).ok();
            o.foodsRead = foodsOpened.get() && ratings.refreshFoods(m_foods).ok();
            if (o.linesRead && o.foodsRead)
                ratings.verdicts(m_verdicts);
            result.set_value(o);
        } catch (...) {
            result.set_exception(std::current_exception());
        }
        if (done)
            done();
    });
}

void VerdictReader::foodsOpened(bool opened) {
    if (m_foodsToldOpened)
        return;
    m_foodsToldOpened = true;
    m_foodsOpened.set_value(opened);
}

VerdictReader::Outcome VerdictReader::finish(VerdictTable* verdicts) {
    if (!m_running.valid())
        return {};
    // Never told: the window reads the foods itself.
    foodsOpened(false);
    // By the time the window has done everything else the read is nearly done. Asleep, this thread
    // would wait for the system to wake it as well, which can take longer than the rest of the read;
    // so it looks again and again for a short while first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (m_running.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    Outcome o;
    try {
        o = m_running.get();
    } catch (const std::exception&) {
        // Out of memory on the side: the window's own read meets it again.
    }
    // The window's own read meets the trouble again and tells the user; the next read here connects
    // afresh.
    if (!o.linesRead)
        m_lines.close();
    if (!o.foodsRead)
        m_foods.close();
    if (o.linesRead && o.foodsRead && verdicts)
        std::swap(*verdicts, m_verdicts);
    return o;
}

void RecipeRatings::verdicts(VerdictTable& out) const {
    out.clear();
    qint32 highest = 0;
    for (const Line& line : m_lines)
        highest = std::max(highest, line.recipe);
    out.reserveIds(highest);
    const BloodCodes none{};
    // A recipe's lines mostly follow each other in the file: its verdict is looked up once for them.
    qint32 recipe = 0;
    RecipeVerdict* verdict = nullptr;
    for (const Line& line : m_lines) {
        // A line without a food (ID 0) finds none, as the ingredient list's lookup does.
        const BloodCodes* current = line.food != 0 ? m_foods.find(line.food) : nullptr;
        if (!verdict || line.recipe != recipe) {
            recipe = line.recipe;
            verdict = &out[recipe];
        }
        foldLine(*verdict, current ? *current : none, line.copied, current != nullptr);
    }
}

Result readVerdicts(store::DataStore& store, VerdictTable& out) {
    RecipeRatings ratings;
    const Result r = ratings.refresh(store);
    ratings.verdicts(out);
    return r;
}

Result readSomeVerdicts(store::DataStore& store, const std::vector<qint32>& recipes, VerdictTable& out) {
    out.clear();
    std::vector<store::RecipeLineRating> lines;
    const Result r = store::readRecipeLineRatings(store, recipes, lines);
    if (!r.ok())
        return r;
    const BloodCodes none{};
    for (const store::RecipeLineRating& line : lines)
        foldLine(out[line.recipe], line.foodFound ? line.current : none, line.copied, line.foodFound);
    return r;
}

Result readRecipeLines(store::DataStore& store, qint32 recipe, QVector<IngredientLine>& out) {
    out.clear();
    store::View view = recipeLinesView(store, recipe);
    QVector<store::ViewRow> rows;
    const Result r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        IngredientLine line;
        line.copied = codesOf(row.primary, kLineCodes);
        line.foodFound = row.joined.has_value();
        if (row.joined) {
            line.foodName = row.joined->text(fields::Food::NAME);
            line.current = codesOf(*row.joined, kFoodCodes);
        }
        out.append(line);
    }
    return r;
}

Result readCardFoods(store::DataStore& store, BloodType type, QVector<CardFood>& out) {
    out.clear();
    store::View view(store, TableId::Food, keys::Food::KEYNAME);
    view.setJoin(fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP);
    // The filter language names the fields in the mixed case of "FOO:BloodO".
    const QString field = QStringLiteral("FOO:Blood%1").arg(bloodTypeName(type));
    Result r = view.setFilter(
        QStringLiteral("(%1 = %2 OR %1 = %3)").arg(field).arg(rating::Benefit).arg(rating::Avoid));
    if (!r.ok())
        return r;
    QVector<store::ViewRow> rows;
    r = view.load(rows);
    if (!r.ok())
        return r;
    for (const store::ViewRow& row : rows) {
        // The group's name as the food list shows it; the name kept with the food when the group is gone.
        const QString group =
            row.joined ? row.joined->text(fields::Group::TYPE) : row.primary.text(fields::Food::GROUPNAME);
        out.append({group, row.primary.text(fields::Food::NAME), codesOf(row.primary, kFoodCodes)});
    }
    return r;
}

Result updateFromFoods(store::DataStore& store, qint32 recipe) {
    // Tables open outside the transaction, which cannot open files.
    Result r = store.relation(TableId::Recepie).open();
    if (r.ok())
        r = store.table(TableId::RecepieIng).open();
    if (r.ok())
        r = store.table(TableId::Food).open();
    if (!r.ok())
        return r;
    store::Transaction tx(store, {TableId::Recepie, TableId::RecepieIng});
    if (!tx.begun().ok())
        return tx.begun();

    // Read inside the transaction, so what is written follows from what is stored.
    store::View view = recipeLinesView(store, recipe);
    QVector<store::ViewRow> rows;
    r = view.load(rows);
    if (!r.ok())
        return r;
    store::TableManager& lines = store.table(TableId::RecepieIng);
    recipes::RecipeRatingFold fold;
    for (const store::ViewRow& row : rows) {
        BloodCodes copies = codesOf(row.primary, kLineCodes);
        if (row.joined) {
            const BloodCodes current = codesOf(*row.joined, kFoodCodes);
            if (current != copies) {
                lines.setBuffer(row.primary);
                Record& line = lines.buffer();
                for (std::size_t i = 0; i < current.size(); ++i)
                    line.setInteger(kLineCodes[i], current[i]);
                const recipes::IngredientTexts texts = recipes::ingredientTexts(current);
                line.setText(fields::RecepieIng::BENEFIT, texts.benefit);
                line.setText(fields::RecepieIng::NEUTRAL, texts.neutral);
                line.setText(fields::RecepieIng::AVOID, texts.avoid);
                r = store.relation(TableId::RecepieIng).update();
                if (!r.ok())
                    return r; // the guard rolls everything back
                copies = current;
            }
        }
        fold.fold(copies);
    }

    store::TableManager& recipes = store.table(TableId::Recepie);
    r = recipes.fetch(keys::Recepie::KEYID, {recipe});
    if (!r.ok())
        return r;
    Record& rec = recipes.buffer();
    const Record before = rec;
    for (BloodType t : kBloodTypes)
        rec.setText(kRecipeWords[std::size_t(index(t))], fold.word(t));
    if (rec != before) {
        r = store.relation(TableId::Recepie).update();
        if (!r.ok())
            return r;
    }
    return tx.commit();
}

} // namespace nm::household
