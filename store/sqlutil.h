#pragma once
// The store's own thin layer over the SQLite C API. Windows never include this.

#include "result.h"
#include "tables.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace nm::store::sql {

// The collation the text keys of older files use; registered so that such files can still be read and
// converted. Text keys now sort by their sort-key columns (sortkey.h).
inline constexpr const char* kCollation = "UNICODE_NOCASE";
[[nodiscard]] int registerCollation(sqlite3* db);
int compareNoCase(const QString& a, const QString& b);

// Prepared statements kept for reuse on one connection, keyed by their text.
class StatementCache {
public:
    StatementCache() = default;
    // Each statement is finalized once: moved, never copied.
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    StatementCache(StatementCache&& other) noexcept : m_free(std::exchange(other.m_free, {})) {}
    StatementCache& operator=(StatementCache&& other) noexcept {
        if (this != &other) {
            clear();
            m_free = std::exchange(other.m_free, {});
        }
        return *this;
    }
    ~StatementCache() { clear(); }
    sqlite3_stmt* take(const QString& sql);
    void give(const QString& sql, sqlite3_stmt* stmt);
    void clear();
    qsizetype size() const { return m_free.size(); } // the statements waiting for reuse

private:
    QHash<QString, sqlite3_stmt*> m_free;
};

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    // Reuses a statement of the cache and hands it back, reset, at the end.
    Statement(sqlite3* db, const QString& sql, StatementCache& cache);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    int prepareCode() const { return m_prepareCode; }
    // A value that cannot be bound is not lost silently: step() answers the binding's error instead of
    // running the statement, and later bindings are skipped so that the connection's message stays.
    void bind(int index, const QVariant& value); // 1-based
    void bindAll(const QVariantList& values, int first = 1);
    [[nodiscard]] int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    void reset();             // clears the bindings as well
    qint64 int64(int col) const;
    QString text(int col) const;
    bool isNull(int col) const;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareCode = 0;
    int m_bindCode = 0;
    StatementCache* m_cache = nullptr;
    QString m_sql;
};

[[nodiscard]] int exec(sqlite3* db, const QString& sql);
QString errorText(sqlite3* db);
// What every write to a table opened read-only answers.
Result readOnlyFailure();
// Turns a SQLite result code into the store's error: locks and read-only files are AccessDenied,
// damaged files KeysInvalid, unique-key conflicts DuplicateKey (text filled in by the caller).
Result failure(sqlite3* db, int rc);
// Runs one statement and returns the first column of the first row, or a failure.
Result scalar(sqlite3* db, const QString& sql, QVariant& out, const QVariantList& params = {});

QString quoted(const QString& identifier);
QString schemaName(TableId id); // nm_food
QString tableRef(TableId id);   // nm_food."Food"
QString columnList(const TableDef& t, const QString& alias = QString());
QString columnType(const FieldDef& f); // INTEGER or TEXT
QString indexName(const KeyDef& k);    // FOO_KEYNAME
// Condition that keeps a record in a key: any component not blank or zero. With `usable` false it is
// written so that the planner cannot take it as a reason to walk the key's index: a whole list loads
// several times faster by scanning the table and sorting than by looking up every row from the index.
QString keyCondition(const TableDef& t, const KeyDef& k, const QString& alias = QString(),
                     bool usable = true);
// The key's order for ORDER BY: text components by their sort keys.
QString keyOrder(const TableDef& t, const KeyDef& k, const QString& alias = QString());
// Condition that the text field equals a value as the keys compare it; bind the value's sortKey().
QString textEquals(const TableDef& t, int field, const QString& alias = QString());
// The table with its fields, then the sort-key columns (sortkey.h).
QString createTableSql(const TableDef& t, const QString& schema, const QString& tableName);
QString createIndexSql(const TableDef& t, const KeyDef& k, const QString& schema);
// The sort-key columns of the table, in order; empty for a table without any.
QString sortKeyList(const TableDef& t);

} // namespace nm::store::sql

namespace nm::store {
class Record;
}

namespace nm::store::sql {
// Fills the record's fields from the statement's columns first..first+fieldCount-1.
void readRecord(const Statement& st, int first, Record& record);
void bindRecord(Statement& st, const Record& record, int first = 1);
// Binds the sort keys of the record's keyed text fields from `first` on; answers how many.
int bindSortKeys(Statement& st, const Record& record, int first);
} // namespace nm::store::sql
