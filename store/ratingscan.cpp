#include "ratingscan.h"

#include "sqlutil.h"
#include "tablemanager.h"

#include <sqlite3.h>

#include <QHash>
#include <vector>

namespace nm::store {

namespace {

// The foods' ratings by food ID: a plain array while the IDs are dense, as auto-numbering keeps them.
class FoodRatings {
public:
    void add(qint32 id, const BloodCodes& codes) {
        if (id > 0 && id <= kDenseLimit) {
            if (static_cast<std::size_t>(id) >= m_dense.size())
                m_dense.resize(std::max<std::size_t>(static_cast<std::size_t>(id) + 1, m_dense.size() * 2));
            m_dense[static_cast<std::size_t>(id)] = {codes, true};
        } else {
            m_sparse.insert(id, codes);
        }
    }
    const BloodCodes* find(qint32 id) const {
        if (id > 0 && static_cast<std::size_t>(id) < m_dense.size()) {
            const Entry& e = m_dense[static_cast<std::size_t>(id)];
            return e.found ? &e.codes : nullptr;
        }
        const auto it = m_sparse.constFind(id);
        return it == m_sparse.constEnd() ? nullptr : &it.value();
    }

private:
    static constexpr qint32 kDenseLimit = 1 << 22;
    struct Entry {
        BloodCodes codes{};
        bool found = false;
    };
    std::vector<Entry> m_dense;
    QHash<qint32, BloodCodes> m_sparse;
};

// What the scan's SQL functions work on while their statement runs.
struct ScanState {
    FoodRatings foods;
    const std::function<void(const IngredientRating&)>* each = nullptr;
    IngredientRating line;
};

// Byte fields keep the low byte of whatever another tool may have stored, as a record buffer does.
std::uint8_t byteOf(sqlite3_value* v) {
    return static_cast<std::uint8_t>(sqlite3_value_int64(v) & 0xFF);
}

void foodStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    auto* state = static_cast<ScanState*>(sqlite3_user_data(ctx));
    state->foods.add(static_cast<qint32>(sqlite3_value_int64(v[0])),
                     {byteOf(v[1]), byteOf(v[2]), byteOf(v[3]), byteOf(v[4])});
}

void lineStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    auto* state = static_cast<ScanState*>(sqlite3_user_data(ctx));
    IngredientRating& line = state->line;
    line.recipe = static_cast<qint32>(sqlite3_value_int64(v[0]));
    line.food = static_cast<qint32>(sqlite3_value_int64(v[1]));
    line.copied = {byteOf(v[2]), byteOf(v[3]), byteOf(v[4]), byteOf(v[5])};
    // A line without a food (ID 0) finds none, as the ingredient list's lookup does: no food has ID 0.
    const BloodCodes* current = state->foods.find(line.food);
    line.foodFound = current != nullptr;
    line.current = current ? *current : BloodCodes{};
    (*state->each)(line);
}

void noResult(sqlite3_context* ctx) {
    sqlite3_result_null(ctx);
}

// Runs `select`, whose one column is the aggregate `function` (taking `args` arguments) over a whole
// file: every row goes to `step` inside SQLite, so no row travels back through the statement, which
// makes the pass several times quicker than stepping through the rows. The function exists only
// while the statement runs.
Result aggregate(sqlite3* db, const char* function, int args,
                 void (*step)(sqlite3_context*, int, sqlite3_value**), ScanState& state,
                 const QString& select) {
    int rc = sqlite3_create_function_v2(db, function, args, SQLITE_UTF8 | SQLITE_DIRECTONLY, &state, nullptr,
                                        step, noResult, nullptr);
    if (rc != SQLITE_OK)
        return sql::failure(db, rc);
    {
        sql::Statement st(db, select);
        rc = st.ok() ? st.step() : st.prepareCode();
    }
    // Gone again before `state` goes; with its statement finished, nothing uses it.
    (void)sqlite3_create_function_v2(db, function, args, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
    return rc == SQLITE_ROW ? Result::success() : sql::failure(db, rc);
}

// Keeps the pages of a file that is read whole in memory between reads, as long as nobody changes it.
// Only a matter of speed: when it cannot be set, the reads go on with the cache as it is.
void cacheWhole(sqlite3* db, TableId id) {
    (void)sql::exec(db,
                    QLatin1String("PRAGMA ") + sql::schemaName(id) + QLatin1String(".cache_size = -16384"));
}

QString columns(std::initializer_list<Field> fields) {
    QStringList out;
    for (const Field f : fields)
        out << sql::quoted(f.def().column());
    return out.join(QLatin1String(", "));
}

} // namespace

Result readIngredientRatings(DataStore& store, const std::function<void(const IngredientRating&)>& each) {
    Result r = store.table(TableId::Food).open();
    if (r.ok())
        r = store.table(TableId::RecepieIng).open();
    if (!r.ok())
        return r;
    sqlite3* db = store.connection();
    cacheWhole(db, TableId::Food);
    cacheWhole(db, TableId::RecepieIng);

    // Both files are read straight through (NOT INDEXED): walking a key would look every row up again.
    // A food rated again between the two reads is simply met as it is now.
    ScanState state;
    state.each = &each;
    namespace food = fields::Food;
    namespace line = fields::RecepieIng;
    r = aggregate(db, "nm_food_ratings", 5, foodStep, state,
                  QLatin1String("SELECT nm_food_ratings(") +
                      columns({food::KEYIDFOOD, food::BLOODO, food::BLOODA, food::BLOODB, food::BLOODAB}) +
                      QLatin1String(") FROM ") + sql::tableRef(TableId::Food) +
                      QLatin1String(" NOT INDEXED WHERE ") + columns({food::KEYIDFOOD}) +
                      QLatin1String(" <> 0"));
    if (r.ok())
        r = aggregate(db, "nm_line_ratings", 6, lineStep, state,
                      QLatin1String("SELECT nm_line_ratings(") +
                          columns({line::KEYIDRECEPIE, line::KEYIDFOOD, line::BLOODO, line::BLOODA,
                                   line::BLOODB, line::BLOODAB}) +
                          QLatin1String(") FROM ") + sql::tableRef(TableId::RecepieIng) +
                          QLatin1String(" NOT INDEXED WHERE ") + columns({line::KEYIDRECEPIE}) +
                          QLatin1String(" <> 0"));
    return r;
}

} // namespace nm::store
