#include "ratingscan.h"

#include "sqlutil.h"
#include "tablemanager.h"

#include <sqlite3.h>

#include <QHash>
#include <vector>

namespace nm::store {

namespace {

// Byte fields keep the low byte of whatever another tool may have stored, as a record buffer does.
std::uint8_t byteAt(const sql::Statement& st, int col) {
    return static_cast<std::uint8_t>(st.int64(col) & 0xFF);
}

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

} // namespace

Result readIngredientRatings(DataStore& store, const std::function<void(const IngredientRating&)>& each) {
    Result r = store.table(TableId::Food).open();
    if (r.ok())
        r = store.table(TableId::RecepieIng).open();
    if (!r.ok())
        return r;
    sqlite3* db = store.connection();

    // Both files are read straight through (NOT INDEXED): walking a key would look every row up again.
    FoodRatings foods;
    {
        sql::Statement st(db, QLatin1String("SELECT KEYIDFOOD, BLOODO, BLOODA, BLOODB, BLOODAB FROM ") +
                                  sql::tableRef(TableId::Food) + QLatin1String(" NOT INDEXED WHERE KEYIDFOOD <> 0"));
        if (!st.ok())
            return sql::failure(db, st.prepareCode());
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            foods.add(static_cast<qint32>(st.int64(0)),
                      {byteAt(st, 1), byteAt(st, 2), byteAt(st, 3), byteAt(st, 4)});
        if (rc != SQLITE_DONE)
            return sql::failure(db, rc);
    }
    sql::Statement st(db, QLatin1String("SELECT KEYIDRECEPIE, KEYIDFOOD, BLOODO, BLOODA, BLOODB, BLOODAB FROM ") +
                              sql::tableRef(TableId::RecepieIng) +
                              QLatin1String(" NOT INDEXED WHERE KEYIDRECEPIE <> 0"));
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    IngredientRating line;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        line.recipe = static_cast<qint32>(st.int64(0));
        line.food = static_cast<qint32>(st.int64(1));
        line.copied = {byteAt(st, 2), byteAt(st, 3), byteAt(st, 4), byteAt(st, 5)};
        // A line without a food (ID 0) finds none, as the ingredient list's lookup does.
        const BloodCodes* current = line.food != 0 ? foods.find(line.food) : nullptr;
        line.foodFound = current != nullptr;
        line.current = current ? *current : BloodCodes{};
        each(line);
    }
    return rc == SQLITE_DONE ? Result::success() : sql::failure(db, rc);
}

} // namespace nm::store
