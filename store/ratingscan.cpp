#include "ratingscan.h"

#include "sqlutil.h"
#include "tablemanager.h"

#include <QVariant>
#include <sqlite3.h>

#include <algorithm>
#include <new>

namespace nm::store {

namespace {

// What the reads' SQL functions hand their rows to while their statement runs.
struct ScanState {
    const std::function<void(qint32, const BloodCodes&)>* food = nullptr;
    const std::function<void(qint32, qint32, const BloodCodes&)>* line = nullptr;
    std::vector<LineRating>* lines = nullptr;
    std::vector<FoodRating>* foods = nullptr;
    std::vector<RecipeLineRating>* joined = nullptr;
};

// Byte fields keep the low byte of whatever another tool may have stored, as a record buffer does.
std::uint8_t byteOf(sqlite3_value* v) {
    return static_cast<std::uint8_t>(sqlite3_value_int64(v) & 0xFF);
}

qint32 longOf(sqlite3_value* v) {
    return static_cast<qint32>(sqlite3_value_int64(v));
}

// Nothing may be thrown through SQLite's own frames: memory that runs out ends the read as SQLite's own
// shortage would, and the read reports it.
template <typename Keep> void keeping(sqlite3_context* ctx, Keep keep) {
    try {
        keep();
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

// The rows without an ID of their own (0) are left out here rather than by a condition in the
// statement: SQLite would read the ID twice for every row, and the condition costs as much again.
void foodStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (longOf(v[0]) == 0)
        return;
    const auto* state = static_cast<const ScanState*>(sqlite3_user_data(ctx));
    keeping(ctx, [&] {
        (*state->food)(longOf(v[0]), {byteOf(v[1]), byteOf(v[2]), byteOf(v[3]), byteOf(v[4])});
    });
}

void foodIntoStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (longOf(v[0]) == 0)
        return;
    auto* state = static_cast<ScanState*>(sqlite3_user_data(ctx));
    keeping(ctx, [&] {
        state->foods->push_back({longOf(v[0]), {byteOf(v[1]), byteOf(v[2]), byteOf(v[3]), byteOf(v[4])}});
    });
}

void lineStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (longOf(v[0]) == 0)
        return;
    const auto* state = static_cast<const ScanState*>(sqlite3_user_data(ctx));
    keeping(ctx, [&] {
        (*state->line)(longOf(v[0]), longOf(v[1]), {byteOf(v[2]), byteOf(v[3]), byteOf(v[4]), byteOf(v[5])});
    });
}

// Straight into the caller's vector: a call through a std::function for each of many thousand lines
// costs more than keeping the line.
void lineIntoStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (longOf(v[0]) == 0)
        return;
    auto* state = static_cast<ScanState*>(sqlite3_user_data(ctx));
    keeping(ctx, [&] {
        state->lines->push_back(
            {longOf(v[0]), longOf(v[1]), {byteOf(v[2]), byteOf(v[3]), byteOf(v[4]), byteOf(v[5])}});
    });
}

// A line with its food's ratings; the food's ID is NULL when the line found no food.
void joinedStep(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (longOf(v[0]) == 0)
        return;
    auto* state = static_cast<ScanState*>(sqlite3_user_data(ctx));
    keeping(ctx, [&] {
        state->joined->push_back({longOf(v[0]),
                                  sqlite3_value_type(v[1]) != SQLITE_NULL,
                                  {byteOf(v[2]), byteOf(v[3]), byteOf(v[4]), byteOf(v[5])},
                                  {byteOf(v[6]), byteOf(v[7]), byteOf(v[8]), byteOf(v[9])}});
    });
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

QString columns(std::initializer_list<Field> fields) {
    QStringList out;
    for (const Field f : fields)
        out << sql::quoted(f.def().column());
    return out.join(QLatin1String(", "));
}

// A field of the lines (alias l) or of the foods (alias f) in the reads that join the two.
const QString kLine = QStringLiteral("l");
const QString kFood = QStringLiteral("f");
QString in(const QString& alias, Field field) {
    return alias + QLatin1Char('.') + sql::quoted(field.def().column());
}

// Where a table is found: the schema its file is attached as, and the table in it.
struct Place {
    QString schema;
    QString table;
};

// A session's table, attached under its schema name.
Place attached(TableId table) {
    return {sql::schemaName(table), sql::tableRef(table)};
}

// The file of a ReadOnlyFile is its connection's main database.
Place placeIn(ReadOnlyFile& file) {
    const QString schema = QStringLiteral("main");
    return {schema, schema + QLatin1Char('.') + sql::quoted(tableDef(file.table()).label)};
}

// How many rows the table holds at most, cheaply: its highest row ID, but no more than its pages could
// hold, for a table whose IDs left gaps. 0 when it cannot be told.
qint64 rowsAtMost(sqlite3* db, const Place& place) {
    QVariant highest, pages, pageSize;
    const QString& schema = place.schema;
    if (!sql::scalar(db, QLatin1String("SELECT max(rowid) FROM ") + place.table, highest).ok() ||
        !sql::scalar(db, QLatin1String("PRAGMA ") + schema + QLatin1String(".page_count"), pages).ok() ||
        !sql::scalar(db, QLatin1String("PRAGMA ") + schema + QLatin1String(".page_size"), pageSize).ok())
        return 0;
    // A row of these tables takes more than 16 bytes of its page: its fields' header, its row ID and
    // its cell's pointer alone come to that.
    const qint64 fits = pages.toLongLong() * (pageSize.toLongLong() / 16);
    return std::max<qint64>(0, std::min(highest.toLongLong(), fits));
}

// One pass over the table: the file is read straight through (NOT INDEXED), since walking a key would
// look every row up again. Every row goes to `step`, whose first argument is the row's ID field.
Result readAll(sqlite3* db, const Place& place, const char* function, int args,
               void (*step)(sqlite3_context*, int, sqlite3_value**), ScanState& state,
               std::initializer_list<Field> arguments) {
    try {
        if (state.lines)
            state.lines->reserve(state.lines->size() + std::size_t(rowsAtMost(db, place)));
        if (state.foods)
            state.foods->reserve(state.foods->size() + std::size_t(rowsAtMost(db, place)));
    } catch (const std::bad_alloc&) {
        // Only a matter of speed: the rows are then added as they come.
    }
    return aggregate(db, function, args, step, state,
                     QLatin1String("SELECT ") + QLatin1String(function) + QLatin1Char('(') +
                         columns(arguments) + QLatin1String(") FROM ") + place.table +
                         QLatin1String(" NOT INDEXED"));
}

Result readLines(sqlite3* db, const Place& place, void (*step)(sqlite3_context*, int, sqlite3_value**),
                 ScanState& state) {
    namespace line = fields::RecepieIng;
    return readAll(
        db, place, "nm_line_ratings", 6, step, state,
        {line::KEYIDRECEPIE, line::KEYIDFOOD, line::BLOODO, line::BLOODA, line::BLOODB, line::BLOODAB});
}

Result readFoods(sqlite3* db, const Place& place, void (*step)(sqlite3_context*, int, sqlite3_value**),
                 ScanState& state) {
    namespace food = fields::Food;
    return readAll(db, place, "nm_food_ratings", 5, step, state,
                   {food::KEYIDFOOD, food::BLOODO, food::BLOODA, food::BLOODB, food::BLOODAB});
}

// The session's reads: the table is opened first when it is not open yet.
Result readFoods(DataStore& store, void (*step)(sqlite3_context*, int, sqlite3_value**), ScanState& state) {
    const Result r = store.table(TableId::Food).open();
    if (!r.ok())
        return r;
    return readFoods(store.connection(), attached(TableId::Food), step, state);
}

Result readLines(DataStore& store, void (*step)(sqlite3_context*, int, sqlite3_value**), ScanState& state) {
    const Result r = store.table(TableId::RecepieIng).open();
    if (!r.ok())
        return r;
    return readLines(store.connection(), attached(TableId::RecepieIng), step, state);
}

// The session's two files for the reads that join them.
Result openLinesAndFoods(DataStore& store) {
    const Result r = store.table(TableId::RecepieIng).open();
    return r.ok() ? store.table(TableId::Food).open() : r;
}

// A file opened read-only, read into the state's lines or foods, whichever `table` holds.
Result readFile(ReadOnlyFile& file, TableId table, ScanState& state) {
    if (file.table() != table)
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("not the file of %1").arg(tableDef(table).label));
    const Result r = file.open();
    if (!r.ok())
        return r;
    return table == TableId::Food ? readFoods(file.connection(), placeIn(file), foodIntoStep, state)
                                  : readLines(file.connection(), placeIn(file), lineIntoStep, state);
}

} // namespace

Result readFoodRatings(DataStore& store,
                       const std::function<void(qint32 food, const BloodCodes& codes)>& each) {
    ScanState state;
    state.food = &each;
    return readFoods(store, foodStep, state);
}

Result readFoodRatings(DataStore& store, std::vector<FoodRating>& out) {
    ScanState state;
    state.foods = &out;
    return readFoods(store, foodIntoStep, state);
}

Result
readLineRatings(DataStore& store,
                const std::function<void(qint32 recipe, qint32 food, const BloodCodes& copied)>& each) {
    ScanState state;
    state.line = &each;
    return readLines(store, lineStep, state);
}

Result readLineRatings(DataStore& store, std::vector<LineRating>& out) {
    ScanState state;
    state.lines = &out;
    return readLines(store, lineIntoStep, state);
}

Result readLineRatings(ReadOnlyFile& file, std::vector<LineRating>& out) {
    ScanState state;
    state.lines = &out;
    return readFile(file, TableId::RecepieIng, state);
}

Result readFoodRatings(ReadOnlyFile& file, std::vector<FoodRating>& out) {
    ScanState state;
    state.foods = &out;
    return readFile(file, TableId::Food, state);
}

Result readRecipeLineRatings(DataStore& store, const std::vector<qint32>& recipes,
                             std::vector<RecipeLineRating>& out) {
    const Result r = openLinesAndFoods(store);
    if (!r.ok() || recipes.empty())
        return r;
    namespace line = fields::RecepieIng;
    namespace food = fields::Food;
    QStringList ids;
    for (const qint32 id : recipes)
        ids << QString::number(id);
    const QString select =
        QLatin1String("SELECT nm_recipe_lines(") +
        QStringList{in(kLine, line::KEYIDRECEPIE), in(kFood, food::KEYIDFOOD), in(kFood, food::BLOODO),
                    in(kFood, food::BLOODA),       in(kFood, food::BLOODB),    in(kFood, food::BLOODAB),
                    in(kLine, line::BLOODO),       in(kLine, line::BLOODA),    in(kLine, line::BLOODB),
                    in(kLine, line::BLOODAB)}
            .join(QLatin1String(", ")) +
        QLatin1String(") FROM ") + attached(TableId::RecepieIng).table + QLatin1String(" AS l LEFT JOIN ") +
        attached(TableId::Food).table + QLatin1String(" AS f ON ") + in(kFood, food::KEYIDFOOD) +
        QLatin1String(" = ") + in(kLine, line::KEYIDFOOD) + QLatin1String(" AND ") +
        // The keys' indexes hold only the records with a key: the conditions that say so let SQLite use them.
        sql::keyCondition(tableDef(TableId::Food), keys::Food::KEYID.def(), kFood) +
        QLatin1String(" WHERE ") +
        sql::keyCondition(tableDef(TableId::RecepieIng), keys::RecepieIng::KEYRECEPIE.def(), kLine) +
        QLatin1String(" AND ") + in(kLine, line::KEYIDRECEPIE) + QLatin1String(" IN (") +
        ids.join(QLatin1String(", ")) + QLatin1Char(')');
    ScanState state;
    state.joined = &out;
    return aggregate(store.connection(), "nm_recipe_lines", 10, joinedStep, state, select);
}

Result readFoodsInLines(DataStore& store, std::vector<FoodName>& out) {
    out.clear();
    const Result r = openLinesAndFoods(store);
    if (!r.ok())
        return r;
    // Through the keys' indexes: the lines' foods without reading the lines, each food by its ID.
    sqlite3* db = store.connection();
    sql::Statement read(
        db, QLatin1String("SELECT ") + in(kFood, fields::Food::KEYIDFOOD) + QLatin1String(", ") +
                in(kFood, fields::Food::NAME) + QLatin1String(" FROM ") + attached(TableId::Food).table +
                QLatin1String(" AS f WHERE ") +
                sql::keyCondition(tableDef(TableId::Food), keys::Food::KEYID.def(), kFood) +
                QLatin1String(" AND ") + in(kFood, fields::Food::KEYIDFOOD) + QLatin1String(" IN (SELECT ") +
                in(kLine, fields::RecepieIng::KEYIDFOOD) + QLatin1String(" FROM ") +
                attached(TableId::RecepieIng).table + QLatin1String(" AS l WHERE ") +
                sql::keyCondition(tableDef(TableId::RecepieIng), keys::RecepieIng::KEYFOOD.def(), kLine) +
                QLatin1Char(')'));
    if (!read.ok())
        return sql::failure(db, read.prepareCode());
    int rc = SQLITE_ROW;
    while ((rc = read.step()) == SQLITE_ROW)
        out.push_back({static_cast<qint32>(read.int64(0)), read.text(1)});
    if (rc != SQLITE_DONE) {
        out.clear();
        return sql::failure(db, rc);
    }
    return Result::success();
}

} // namespace nm::store
