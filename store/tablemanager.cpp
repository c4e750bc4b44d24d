/*
 * Handles one table's records on the session's SQLite connection: reading, fetching by key,
 * inserting, updating and deleting, through a record buffer and a read copy that update() checks
 * against the stored row to detect changes by others. Each table's statement texts are built once
 * per run, and each manager compiles them into its own cache, which open() and the destructor
 * clear. Every write runs in a Transaction over this table and calls noteWritten() first. For
 * auto-numbered tables a blank record with the next number is inserted to reserve it; insert()
 * overwrites that row by row id, and cancelAutoInc() or the destructor deletes an unused one.
 */
#include "tablemanager.h"

#include "datastore_p.h"
#include "openpolicy.h"
#include "schema.h"
#include "sortkey.h"
#include "sqlutil.h"
#include "transaction.h"

#include <QDateTime>
#include <sqlite3.h>

#include <array>
#include <optional>

namespace nm::store {

using sql::quoted;
using sql::Statement;

namespace {

// Each kind indexes a SqlTexts array through static_cast<std::size_t>(kind), so kSqlCount must
// stay equal to the number of enumerators.
enum class Sql { Read, Insert, Update, Delete, Next, FillIn };
constexpr std::size_t kSqlCount = 6;

// marks(3) gives "?, ?, ?"; marks(0) gives an empty string.
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1String(", "));
}

using SqlTexts = std::array<QString, kSqlCount>;

// The Insert and Update texts put the fields first and the sort keys after them, in the same
// order. bindRecord and bindSortKeys rely on that order. Update's rowid comes last: with 3 fields
// and 1 sort-keyed field, Insert has 4 marks and updateRow binds the rowid at 3 + 1 + 1 = 5. Next
// stays an empty string for a table without an auto-number key.
SqlTexts makeTexts(TableId id) {
    SqlTexts texts;
    auto text = [&texts](Sql kind) -> QString& { return texts[static_cast<std::size_t>(kind)]; };
    const TableDef& t = tableDef(id);
    const QString ref = sql::tableRef(id);
    text(Sql::Read) = QLatin1String("SELECT rowid, ") + sql::columnList(t) + QLatin1String(" FROM ") + ref +
                      QLatin1String(" WHERE rowid = ?1");
    // The sort keys go with the fields, so that a unique key refuses a duplicate at once.
    const QList<int> keyed = sortkeys::fields(t);
    // The leading ", " lets the sort-key columns be appended straight after the field columns;
    // there is nothing to append when no field is sort-keyed.
    const QString keyColumns = keyed.isEmpty() ? QString() : QLatin1String(", ") + sql::sortKeyList(t);
    text(Sql::Insert) = QLatin1String("INSERT INTO ") + ref + QLatin1String(" (") + sql::columnList(t) +
                        keyColumns + QLatin1String(") VALUES (") +
                        marks(static_cast<int>(t.fields.size() + keyed.size())) + QLatin1Char(')');
    QStringList sets;
    for (const FieldDef& f : t.fields)
        sets << quoted(f.column()) + QLatin1String(" = ?");
    for (int i : keyed)
        sets << quoted(sortkeys::column(t.fields.at(i))) + QLatin1String(" = ?");
    text(Sql::Update) = QLatin1String("UPDATE ") + ref + QLatin1String(" SET ") +
                        sets.join(QLatin1String(", ")) + QLatin1String(" WHERE rowid = ?");
    text(Sql::Delete) = QLatin1String("DELETE FROM ") + ref + QLatin1String(" WHERE rowid = ?1");
    text(Sql::FillIn) = sortkeys::fillInSql(t, sql::schemaName(id));
    // Only the first component of the auto-number key is numbered. The largest nonzero value is
    // read here, and nextNumber() adds one to it.
    if (const KeyDef* key = t.autoNumberKey()) {
        const QString col = quoted(t.fields.at(key->components.first().index).column());
        text(Sql::Next) = QLatin1String("SELECT ") + col + QLatin1String(" FROM ") + ref +
                          QLatin1String(" WHERE ") + col + QLatin1String(" <> 0 ORDER BY ") + col +
                          QLatin1String(" DESC LIMIT 1");
    }
    return texts;
}

// The statements' texts depend on the table alone: made once per run, for every store of every thread
// (a new window makes a store of its own, with a manager for each table).
const SqlTexts& textsOf(TableId id) {
    // A function-local static is initialised once, even when threads race for it. The slots are
    // indexed by each TableId's value, so the ids must run from zero to below kTableCount.
    static const std::array<SqlTexts, kTableCount> all = [] {
        std::array<SqlTexts, kTableCount> made;
        for (TableId t : allTables())
            made[static_cast<std::size_t>(t)] = makeTexts(t);
        return made;
    }();
    return all[static_cast<std::size_t>(id)];
}

// A table's record operations: their statements, each prepared once on the session's connection and
// reused from then on.
class RecordStatements {
public:
    // m_texts refers into the static array in textsOf(), which lives for the whole run, so the
    // reference stays valid for as long as the manager exists.
    explicit RecordStatements(TableId id) : m_table(id), m_texts(textsOf(id)) {}

    // Guaranteed copy elision hands the statement over without moving it.
    Statement get(sqlite3* db, Sql kind) {
        // Sql::Next is asked for only after autoNumberKey() has been checked (insert(), and
        // reserve() through its callers), so its empty text on other tables is never run.
        return Statement(db, m_texts[static_cast<std::size_t>(kind)], m_prepared);
    }
    // Files get attached and detached while a table opens; statements compiled before go.
    void clear() { m_prepared.clear(); }
    // fillInSortKeys() uses this to find the table definition without taking another parameter.
    TableId table() const { return m_table; }

private:
    TableId m_table;
    const SqlTexts& m_texts;
    sql::StatementCache m_prepared;
};

} // namespace

// buffer is the record being edited and readCopy the version last read or stored. open and
// readOnly are set by open(). reservedRow is the row id of the blank record primeAutoInc()
// inserted to hold a number, or 0 when there is none.
struct TableManager::Impl {
    explicit Impl(TableId id) : buffer(id), readCopy(id), statements(id) {}
    Record buffer;
    Record readCopy;
    bool open = false;
    bool readOnly = false;
    bool readied = false;
    qint64 reservedRow = 0;
    // Reserved by the last insertReservingNext() for the next primeAutoInc().
    std::optional<Record> reservedNext;
    RecordStatements statements;
};

TableManager::TableManager(DataStore& store, TableId id)
    : m_store(store), m_id(id), m_impl(std::make_unique<Impl>(id)) {}

// The reserved blank is deleted first, while the file is still attached. The statement cache is
// cleared before the detach because its statements were compiled with that file attached.
TableManager::~TableManager() {
    // A number reserved with the last record stored and never taken is released; should that fail, the
    // blank record stays as a cancelled insert's would.
    if (m_impl->reservedNext && m_impl->open && !m_impl->readOnly)
        (void)deleteRow(m_impl->reservedNext->rowId());
    m_impl->statements.clear();
    // Only the data store's tear-down destroys table managers, and it closes the connection right after,
    // which lets go of every attached file: a failed detach leaves nothing behind.
    if (m_impl->open)
        (void)schema::detach(m_store.m_impl->db, sql::schemaName(m_id));
}

Record& TableManager::buffer() {
    return m_impl->buffer;
}
bool TableManager::isOpen() const {
    return m_impl->open;
}
bool TableManager::readOnly() const {
    return m_impl->readOnly;
}
const Record& TableManager::readCopy() const {
    return m_impl->readCopy;
}
bool TableManager::readied() const {
    return m_impl->readied;
}
void TableManager::setReadied() {
    m_impl->readied = true;
}

// Setting both copies means a following update() compares the stored row with this record.
void TableManager::setBuffer(const Record& record) {
    m_impl->buffer = record;
    m_impl->readCopy = record;
}

// The statement cache is cleared before the policy runs because the policy may attach or detach
// files. On failure open stays false, so the next call runs the policy again.
Result TableManager::open() {
    if (m_impl->open)
        return Result::success();
    m_impl->statements.clear();
    OpenPolicy policy(m_store, m_id);
    m_lastError = policy.run();
    if (m_lastError.ok()) {
        m_impl->open = true;
        m_impl->readOnly = policy.readOnly();
    }
    return m_lastError;
}

// ---- records -------------------------------------------------------------------------------------

namespace {

// A missing row is success with found false; only an SQLite error is a failure. Column 0 is the
// rowid, so the fields are read from column 1.
Result readRow(sqlite3* db, RecordStatements& statements, qint64 rowId, Record& out, bool& found) {
    Statement st = statements.get(db, Sql::Read);
    st.bind(1, rowId);
    const int rc = st.step();
    found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
        sql::readRecord(st, 1, out);
        out.setRowId(rowId);
        return Result::success();
    }
    return rc == SQLITE_DONE ? Result::success() : sql::failure(db, rc);
}

// Which unique key a conflicting record shares with this one; its description names it in the message.
QString conflictingKey(sqlite3* db, const Record& rec) {
    // For each unique key in turn, looks for another row (rowid <> this record's) that has the
    // same component values. Text components are compared through their sort keys, other
    // components by plain equality. The first key that finds such a row gives the description. If
    // no query finds one, for example because a query failed, the first unique key's description
    // is used instead. The result is an empty string when the table has no unique key.
    const TableDef& t = rec.def();
    for (const KeyDef& k : t.keys) {
        if (!k.unique)
            continue;
        QStringList conds{sql::keyCondition(t, k)};
        QVariantList params;
        for (const Field& c : k.components) {
            const int i = c.index;
            const FieldDef& f = t.fields.at(i);
            if (f.isText()) {
                conds << sql::textEquals(t, i);
                params << sortKey(rec.value(i).toString());
            } else {
                conds << quoted(f.column()) + QLatin1String(" = ?");
                params << rec.value(i);
            }
        }
        conds << QStringLiteral("rowid <> ?");
        params << rec.rowId();
        QVariant hit;
        if (sql::scalar(db,
                        QLatin1String("SELECT 1 FROM ") + sql::tableRef(rec.table()) +
                            QLatin1String(" WHERE ") + conds.join(QLatin1String(" AND ")) +
                            QLatin1String(" LIMIT 1"),
                        hit, params)
                .ok() &&
            hit.isValid())
            return k.description;
    }
    // This is the fallback when no query found the conflicting row.
    const KeyDef* first = nullptr;
    for (const KeyDef& k : t.keys) {
        if (k.unique && !first)
            first = &k;
    }
    return first ? first->description : QString();
}

// The number is one more than the largest stored nonzero value: 41 gives 42, and no rows gives 1.
// A result below 1, such as -5 + 1 = -4 when only negative numbers are stored, becomes 1.
Result nextNumber(sqlite3* db, RecordStatements& statements, qint64& number) {
    Statement st = statements.get(db, Sql::Next);
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sql::failure(db, rc);
    number = rc == SQLITE_ROW ? st.int64(0) + 1 : 1;
    if (number < 1)
        number = 1;
    return Result::success();
}

// The sort keys the triggers left waiting for a record just written (sortkey.h).
Result fillInSortKeys(sqlite3* db, RecordStatements& statements, qint64 rowId) {
    // Tables without sort-keyed fields skip the statement entirely.
    if (sortkeys::fields(tableDef(statements.table())).isEmpty())
        return Result::success();
    Statement st = statements.get(db, Sql::FillIn);
    st.bind(1, rowId);
    const int rc = st.step();
    return rc == SQLITE_DONE ? Result::success() : sql::failure(db, rc);
}

// The fields are bound at 1..n and the sort keys from n+1 on, matching the Insert text. The rowid
// is then read back into the record, so callers can address the new row.
Result insertRow(sqlite3* db, RecordStatements& statements, Record& rec) {
    Statement st = statements.get(db, Sql::Insert);
    sql::bindRecord(st, rec);
    sql::bindSortKeys(st, rec, static_cast<int>(rec.def().fields.size()) + 1);
    const int rc = st.step();
    if (rc != SQLITE_DONE)
        return sql::failure(db, rc);
    rec.setRowId(sqlite3_last_insert_rowid(db));
    return sortkeys::waitsAfterWrite(rec) ? fillInSortKeys(db, statements, rec.rowId()) : Result::success();
}

// sqlite3_changes() counts the rows the UPDATE matched, so changed is false only when no row has
// this rowid. In that case insert() adds the record as a new row instead.
Result updateRow(sqlite3* db, RecordStatements& statements, const Record& rec, bool& changed) {
    const TableDef& t = rec.def();
    Statement st = statements.get(db, Sql::Update);
    sql::bindRecord(st, rec);
    const int keyCount = sql::bindSortKeys(st, rec, static_cast<int>(t.fields.size()) + 1);
    st.bind(static_cast<int>(t.fields.size()) + keyCount + 1, rec.rowId());
    const int rc = st.step();
    if (rc != SQLITE_DONE)
        return sql::failure(db, rc);
    changed = sqlite3_changes(db) > 0;
    return changed && sortkeys::waitsAfterWrite(rec) ? fillInSortKeys(db, statements, rec.rowId())
                                                     : Result::success();
}

} // namespace

// This runs in a transaction of its own. A rowid that matched nothing returns NotFound without
// committing.
Result TableManager::deleteRow(qint64 rowId) {
    sqlite3* db = m_store.m_impl->db;
    Transaction tx(m_store, {m_id});
    if (!tx.begun().ok())
        return tx.begun();
    m_store.noteWritten(m_id);
    {
        // The block ends the statement's lifetime before sqlite3_changes() is read and the
        // transaction is committed.
        Statement st = m_impl->statements.get(db, Sql::Delete);
        st.bind(1, rowId);
        const int rc = st.step();
        if (rc != SQLITE_DONE)
            return sql::failure(db, rc);
    }
    if (sqlite3_changes(db) == 0)
        return Result::failure(ErrorCode::NotFound, QStringLiteral("the record was deleted by another"));
    return tx.commit();
}

// The table is opened lazily here. A missing row is reported as NotFound, and `out` is written
// only when the row exists.
Result TableManager::readStored(qint64 rowId, Record& out) {
    Result r = open();
    if (!r.ok())
        return r;
    bool found = false;
    r = readRow(m_store.m_impl->db, m_impl->statements, rowId, out, found);
    if (r.ok() && !found)
        r = Result::failure(ErrorCode::NotFound, QStringLiteral("record not found"));
    m_lastError = r;
    return r;
}

// Only TimeSheet is primed, with the current date in DATE and the current time in ENDTIME. Every
// other table starts blank.
Record TableManager::primedBlank() const {
    Record blank(m_id);
    if (m_id == TableId::TimeSheet) {
        const QDateTime now = QDateTime::currentDateTime();
        blank.setInteger(fields::TimeSheet::DATE, Record::packDate(now.date()));
        blank.setInteger(fields::TimeSheet::ENDTIME, Record::packTime(now.time()));
    }
    return blank;
}

// Preconditions: the table has an auto-number key, which is dereferenced unchecked, and a
// transaction is running. If nextNumber() fails, the field is set to 0 and nothing is inserted.
Result TableManager::reserve(Record& blank) {
    sqlite3* db = m_store.m_impl->db;
    const int field = def().autoNumberKey()->components.first().index;
    qint64 number = 0;
    Result r = nextNumber(db, m_impl->statements, number);
    blank.setValue(field, number);
    m_store.noteWritten(m_id);
    if (r.ok())
        r = insertRow(db, m_impl->statements, blank);
    return r;
}

// Resets the buffer and reservedRow first. Tables without an auto-number key stop there. A
// reservation left by insertReservingNext() is taken without writing. Otherwise each round makes
// up to three attempts, each in its own transaction. After a failed round the messenger asks
// whether to retry: yes starts another round of three, no returns the last failure. A read-only
// table skips straight to the question.
Result TableManager::primeAutoInc() {
    m_impl->buffer = primedBlank();
    m_impl->reservedRow = 0;
    m_impl->readCopy = m_impl->buffer;
    const KeyDef* key = def().autoNumberKey();
    if (!key)
        return m_lastError = Result::success();
    if (m_impl->reservedNext) {
        // Reserved with the last record stored.
        m_impl->buffer = *m_impl->reservedNext;
        m_impl->readCopy = m_impl->buffer;
        m_impl->reservedRow = m_impl->buffer.rowId();
        m_impl->reservedNext.reset();
        return m_lastError = Result::success();
    }
    Result r = open();
    if (!r.ok())
        return r;

    for (;;) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (m_impl->readOnly) {
                r = sql::readOnlyFailure();
                break;
            }
            Transaction tx(m_store, {m_id});
            r = tx.begun();
            if (!r.ok())
                continue;
            // The blank starts from primedBlank(), so a TimeSheet reservation already carries the
            // date and time.
            Record blank = m_impl->buffer;
            r = reserve(blank);
            if (r.ok())
                r = tx.commit();
            if (r.ok()) {
                m_impl->buffer = blank;
                m_impl->readCopy = blank;
                m_impl->reservedRow = blank.rowId();
                return m_lastError = Result::success();
            }
        }
        const texts::Message question = texts::autoIncrementError(def().fileName, key->name, r.text);
        if (!m_store.messenger().askYesNo(question.title, question.text))
            return m_lastError = r;
    }
}

// This falls back to a plain insert() when the table has no auto-number key or a reservation is
// already waiting. insert() and reserve() both run between this transaction's begin and commit.
// reservedNext is set only after that commit succeeds.
Result TableManager::insertReservingNext() {
    if (!def().autoNumberKey() || m_impl->reservedNext)
        return insert();
    Result r = open();
    if (!r.ok())
        return r;
    if (m_impl->readOnly)
        return m_lastError = sql::readOnlyFailure();
    // What insert() changes in memory, put back should the commit fail.
    const Record buffer = m_impl->buffer;
    const Record readCopy = m_impl->readCopy;
    const qint64 reservedRow = m_impl->reservedRow;
    Transaction tx(m_store, {m_id});
    if (!tx.begun().ok())
        return m_lastError = tx.begun();
    r = insert();
    // The next blank is primed now, so a TimeSheet record reserved here carries the time of this
    // insert, not the time primeAutoInc() later hands it out.
    Record next = primedBlank();
    if (r.ok())
        r = reserve(next);
    if (r.ok())
        r = tx.commit();
    if (!r.ok()) {
        m_impl->buffer = buffer;
        m_impl->readCopy = readCopy;
        m_impl->reservedRow = reservedRow;
        return m_lastError = r;
    }
    m_impl->reservedNext = next;
    return m_lastError = Result::success();
}

// reservedRow is cleared before the delete, so a failed delete is not retried. Zeroing the row ids
// makes update() and remove() report "not read" until a record is fetched.
Result TableManager::cancelAutoInc() {
    if (m_impl->reservedRow == 0)
        return m_lastError = Result::success();
    const qint64 row = m_impl->reservedRow;
    m_impl->reservedRow = 0;
    Result r = deleteRow(row);
    if (!r.ok())
        return m_lastError = r;
    m_impl->buffer.setRowId(0);
    m_impl->readCopy.setRowId(0);
    return m_lastError = Result::success();
}

// Only the given values are matched, up to the key's component count. With a three-component key
// and one value, only the first component is constrained, and the first row in key order, then
// rowid order, is returned; extra values are ignored. This statement is prepared anew on each call
// rather than taken from the cache.
Result TableManager::fetch(Key keyHandle, const QVariantList& values) {
    Result r = open();
    if (!r.ok())
        return r;
    const TableDef& t = def();
    if (keyHandle.table != m_id)
        return m_lastError =
                   Result::failure(ErrorCode::Other, QStringLiteral("unknown key %1").arg(keyHandle.name()));
    const KeyDef* key = &keyHandle.def();
    QStringList conds{sql::keyCondition(t, *key)};
    for (int i = 0; i < values.size() && i < key->components.size(); ++i) {
        const int fi = key->components.at(i).index;
        conds << (t.fields.at(fi).isText() ? sql::textEquals(t, fi)
                                           : quoted(t.fields.at(fi).column()) + QLatin1String(" = ?"));
    }
    sqlite3* db = m_store.m_impl->db;
    Statement st(db, QLatin1String("SELECT rowid, ") + sql::columnList(t) + QLatin1String(" FROM ") +
                         sql::tableRef(m_id) + QLatin1String(" WHERE ") + conds.join(QLatin1String(" AND ")) +
                         QLatin1String(" ORDER BY ") + sql::keyOrder(t, *key) +
                         QLatin1String(", rowid LIMIT 1"));
    if (!st.ok())
        return m_lastError = sql::failure(db, st.prepareCode());
    Record probe(m_id);
    for (int i = 0; i < values.size() && i < key->components.size(); ++i) {
        // Compare with the value as the field would store it (cut, numbers wrapped).
        const int fi = key->components.at(i).index;
        // Passing the value through a Record converts it as a stored field would be, and text is
        // then compared through its sort key, as the stored sort keys are.
        probe.setValue(fi, values.at(i));
        st.bind(i + 1,
                t.fields.at(fi).isText() ? QVariant(sortKey(probe.value(fi).toString())) : probe.value(fi));
    }
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
        Record rec(m_id);
        sql::readRecord(st, 1, rec);
        rec.setRowId(st.int64(0));
        m_impl->buffer = rec;
        m_impl->readCopy = rec;
        return m_lastError = Result::success();
    }
    if (rc == SQLITE_DONE)
        return m_lastError = Result::failure(ErrorCode::NotFound, QStringLiteral("record not found"));
    return m_lastError = sql::failure(db, rc);
}

// The row is read into a temporary record, so a failed read leaves the buffer unchanged.
Result TableManager::fetchRow(qint64 rowId) {
    Record rec(m_id);
    Result r = readStored(rowId, rec);
    if (!r.ok())
        return r;
    m_impl->buffer = rec;
    m_impl->readCopy = rec;
    return r;
}

// If the buffer still carries the reserved row id, that blank row is overwritten. Otherwise the
// rowid is cleared and a number is assigned when the auto-number field is 0. A nonzero number is
// kept as given, so a clash appears as DuplicateKey. Memory is changed only after the commit
// succeeds.
Result TableManager::insert() {
    Result r = open();
    if (!r.ok())
        return r;
    if (m_impl->readOnly)
        return m_lastError = sql::readOnlyFailure();
    sqlite3* db = m_store.m_impl->db;
    Transaction tx(m_store, {m_id});
    if (!tx.begun().ok())
        return m_lastError = tx.begun();
    m_store.noteWritten(m_id);
    Record rec = m_impl->buffer;
    bool stored = false;
    // If the reserved row has since been deleted, stored stays false and the record is inserted as
    // a new row below.
    if (m_impl->reservedRow != 0 && rec.rowId() == m_impl->reservedRow) {
        r = updateRow(db, m_impl->statements, rec, stored);
    } else {
        rec.setRowId(0);
        if (const KeyDef* key = def().autoNumberKey()) {
            const int field = key->components.first().index;
            if (rec.value(field).toInt() == 0) {
                qint64 number = 0;
                r = nextNumber(db, m_impl->statements, number);
                rec.setValue(field, number);
            }
        }
    }
    if (r.ok() && !stored)
        r = insertRow(db, m_impl->statements, rec);
    if (!r.ok()) {
        // The SQLite message is replaced by the conflicting key's description.
        if (r.code == ErrorCode::DuplicateKey)
            r.text = conflictingKey(db, rec);
        return m_lastError = r;
    }
    r = tx.commit();
    if (!r.ok())
        return m_lastError = r;
    m_impl->reservedRow = 0;
    m_impl->buffer = rec;
    m_impl->readCopy = rec;
    return m_lastError = Result::success();
}

// The stored row is re-read inside the transaction. If readCopy belongs to the same row and
// differs from the stored one, someone else changed it: the buffer takes the stored version and
// the user's edits in memory are lost. If readCopy belongs to another row, that check is skipped.
Result TableManager::update() {
    Result r = open();
    if (!r.ok())
        return r;
    if (m_impl->readOnly)
        return m_lastError = sql::readOnlyFailure();
    Record& buf = m_impl->buffer;
    if (buf.rowId() == 0)
        return m_lastError = Result::failure(ErrorCode::NotFound, QStringLiteral("the record was not read"));
    sqlite3* db = m_store.m_impl->db;
    Transaction tx(m_store, {m_id});
    if (!tx.begun().ok())
        return m_lastError = tx.begun();
    Record stored(m_id);
    bool found = false;
    r = readRow(db, m_impl->statements, buf.rowId(), stored, found);
    if (r.ok() && !found)
        r = Result::failure(ErrorCode::NotFound, QStringLiteral("the record was deleted by another"));
    if (r.ok() && m_impl->readCopy.rowId() == buf.rowId() && stored != m_impl->readCopy) {
        m_impl->buffer = stored;
        m_impl->readCopy = stored;
        return m_lastError = Result::failure(ErrorCode::ChangedByAnother,
                                             QStringLiteral("the record was changed by another"));
    }
    bool changed = false;
    m_store.noteWritten(m_id);
    if (r.ok())
        r = updateRow(db, m_impl->statements, buf, changed);
    if (!r.ok()) {
        if (r.code == ErrorCode::DuplicateKey)
            r.text = conflictingKey(db, buf);
        return m_lastError = r;
    }
    r = tx.commit();
    if (!r.ok())
        return m_lastError = r;
    // After a successful commit, the buffer becomes the new baseline for the next change check.
    m_impl->readCopy = buf;
    return m_lastError = Result::success();
}

// deleteRow() opens its own transaction. Afterwards the field values stay in the buffer and only
// the row ids are zeroed.
Result TableManager::remove() {
    Result r = open();
    if (!r.ok())
        return r;
    if (m_impl->readOnly)
        return m_lastError = sql::readOnlyFailure();
    const qint64 row = m_impl->buffer.rowId();
    if (row == 0)
        return m_lastError = Result::failure(ErrorCode::NotFound, QStringLiteral("the record was not read"));
    r = deleteRow(row);
    if (!r.ok())
        return m_lastError = r;
    // Clearing reservedRow here stops cancelAutoInc() from deleting the row a second time.
    if (m_impl->reservedRow == row)
        m_impl->reservedRow = 0;
    m_impl->buffer.setRowId(0);
    m_impl->readCopy.setRowId(0);
    return m_lastError = Result::success();
}

} // namespace nm::store
