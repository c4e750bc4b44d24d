/*
 * Wraps the SQLite C API for the store: a case-insensitive UTF-8 collation, prepared statements
 * that bind QVariants and read columns, a cache that reuses prepared statements by their SQL text,
 * a mapping from SQLite result codes to the store's Result, and builders that write the SQL for
 * tables, indexes, key conditions and orders from TableDef and KeyDef. A Statement is prepared or
 * taken from its cache on construction, then bound, stepped and read. On destruction it is either
 * finalized or reset and handed back, so a later Statement with the same text reuses it. Prepare
 * and bind errors are held in the Statement and answered by step(), so callers check one code.
 * Text key columns are indexed, ordered and compared through their sort-key columns, with
 * nm_sortkey() of the raw text standing in where a sort key is NULL.
 */
#include "sqlutil.h"

#include "sortkey.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace nm::store::sql {

namespace {

// Lowercases only the bytes 'A'..'Z' by adding 32, e.g. 'Q' (81) becomes 'q' (113); every other
// byte, including UTF-8 lead and continuation bytes, passes through unchanged.
inline unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// SQLite collation callback over UTF-8 byte runs that are not nul-terminated, so the lengths n1
// and n2 bound every read. Example: "abc" against "ABD" folds to 'c' (99) against 'd' (100) at
// index 2 and answers -1.
int collate(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    // Plain ASCII decides most comparisons; anything else goes through full case folding.
    for (int i = 0; i < n; ++i) {
        const unsigned char ca = a[i];
        const unsigned char cb = b[i];
        // A set high bit in either byte marks a multibyte UTF-8 sequence; the fallback then
        // decodes and compares both whole strings, not just the rest from this index.
        if ((ca | cb) & 0x80)
            return compareNoCase(QString::fromUtf8(reinterpret_cast<const char*>(a), n1),
                                 QString::fromUtf8(reinterpret_cast<const char*>(b), n2));
        const unsigned char fa = foldAscii(ca);
        const unsigned char fb = foldAscii(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // The shared prefix matched after folding, so length decides: "ab" against "AbC" answers -1.
    if (n1 == n2)
        return 0;
    return n1 < n2 ? -1 : 1;
}

} // namespace

// QString::compare may return any negative or positive number; this narrows it to -1, 0 or 1, the
// form the collation callback also uses.
int compareNoCase(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Registers collate for UTF-8 text under kCollation with no user data and no destructor; the
// SQLite result code goes back to the caller unchecked.
int registerCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, &collate, nullptr);
}

// Uncached form: m_cache stays null, so the destructor finalizes the statement. On a failed
// prepare, ok() is false and step() answers m_prepareCode.
Statement::Statement(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    // Passing the byte length spares SQLite a scan for the terminator; with no tail pointer, only
    // the first statement in sql is compiled.
    m_prepareCode = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (m_prepareCode != SQLITE_OK) {
        // Finalizing repeats the error prepare gave, which prepareCode() keeps.
        (void)sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

// Cached form: a free statement with exactly the same text is reused as it is, and m_prepareCode
// stays SQLITE_OK. Otherwise it is prepared with SQLITE_PREPARE_PERSISTENT, SQLite's hint that the
// statement will be kept and run many times.
Statement::Statement(sqlite3* db, const QString& sql, StatementCache& cache) {
    m_stmt = cache.take(sql);
    if (!m_stmt) {
        const QByteArray utf8 = sql.toUtf8();
        m_prepareCode = sqlite3_prepare_v3(db, utf8.constData(), static_cast<int>(utf8.size()),
                                           SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (m_prepareCode != SQLITE_OK) {
            (void)sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            // Returning before m_cache is set makes the destructor finalize the null handle
            // instead of handing it to the cache.
            return;
        }
    }
    m_cache = &cache;
    m_sql = sql;
}

// The cache key is m_sql, the same text this statement was taken or prepared under, so give()
// files it where the next take() of that text looks.
Statement::~Statement() {
    if (m_cache && m_stmt) {
        // Resetting first means the next take() gets a statement with no pending row and no
        // bindings, and give() and clear() rely on this to finalize without an error.
        reset();
        m_cache->give(m_sql, m_stmt);
    } else {
        // Finalizing repeats the last step's error, which step() has already answered.
        (void)sqlite3_finalize(m_stmt);
    }
}

// Erasing the entry hands ownership to the caller, so two live Statements never share one handle;
// a miss answers nullptr and the caller prepares anew.
sqlite3_stmt* StatementCache::take(const QString& sql) {
    auto it = m_free.find(sql);
    if (it == m_free.end())
        return nullptr;
    sqlite3_stmt* stmt = it.value();
    m_free.erase(it);
    return stmt;
}

// One free statement is kept per text: if two Statements with equal text were alive at once, the
// second to come back is finalized rather than stored.
void StatementCache::give(const QString& sql, sqlite3_stmt* stmt) {
    auto it = m_free.find(sql);
    if (it != m_free.end()) {
        (void)sqlite3_finalize(stmt); // an equal one came back first; it was reset, so this cannot fail
        return;
    }
    m_free.insert(sql, stmt);
}

// Finalizes and forgets every waiting statement; the destructor and the move assignment both call
// this, so nothing is leaked when a cache is dropped or replaced.
void StatementCache::clear() {
    for (sqlite3_stmt* stmt : std::as_const(m_free))
        (void)sqlite3_finalize(stmt); // every one was reset when it came back
    m_free.clear();
}

// Integer and boolean types bind as 64-bit integers (true as 1), floating types as doubles, and an
// invalid QVariant as NULL. Every other type binds as the UTF-8 of its toString().
void Statement::bind(int index, const QVariant& value) {
    if (!m_stmt || m_bindCode != SQLITE_OK)
        return;
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required here because utf8 is
        // destroyed when this block ends.
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT);
        break;
    }
    }
    // Only the first failure is ever recorded, because the early return above skips every later
    // bind until reset().
    m_bindCode = rc;
}

// Parameters go to consecutive positions: {a, b} with first = 1 binds ?1 and ?2.
void Statement::bindAll(const QVariantList& values, int first) {
    for (int i = 0; i < values.size(); ++i)
        bind(first + i, values.at(i));
}

// A failed prepare wins over a failed bind, and either one is answered without running the
// statement.
int Statement::step() {
    if (!m_stmt)
        return m_prepareCode;
    if (m_bindCode != SQLITE_OK)
        return m_bindCode;
    return sqlite3_step(m_stmt);
}

// m_bindCode is cleared even without a statement, so bindings made after reset() are attempted
// again.
void Statement::reset() {
    if (m_stmt) {
        // Both answer nothing new: reset repeats the last step's error, which step() has already
        // answered, and clearing the bindings always succeeds.
        (void)sqlite3_reset(m_stmt);
        (void)sqlite3_clear_bindings(m_stmt);
    }
    m_bindCode = SQLITE_OK;
}

// Column indexes here are 0-based, unlike bind(); the value is read from the row the last step()
// returned as SQLITE_ROW.
qint64 Statement::int64(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}

// The text is fetched before its byte count, the order in which SQLite reports the length of any
// converted value; a NULL column gives a null pointer and 0 bytes, hence an empty string.
QString Statement::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

bool Statement::isNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

// sqlite3_exec runs every semicolon-separated statement in sql, with no row callback and no
// message buffer; errorText() gives the message afterwards.
int exec(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

QString errorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Needs no connection; carrying SQLITE_READONLY keeps the code the same as failure() would report
// for a real read-only error, which it maps to AccessDenied too.
Result readOnlyFailure() {
    return Result::failure(ErrorCode::AccessDenied, QStringLiteral("attempt to write a readonly database"),
                           SQLITE_READONLY);
}

// The connection's message is used when there is one, else SQLite's generic text for rc. Masking
// with 0xFF reduces an extended code to its primary code, so SQLITE_CONSTRAINT_UNIQUE reaches the
// constraint case.
Result failure(sqlite3* db, int rc) {
    const QString text = db ? errorText(db) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Result::failure(ErrorCode::AccessDenied, text, rc);
    case SQLITE_CORRUPT:
        return Result::failure(ErrorCode::KeysInvalid, text, rc);
    case SQLITE_CONSTRAINT:
        // Here rc is compared in full, so a plain SQLITE_CONSTRAINT with no extended code maps to
        // Other, not DuplicateKey.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Result::failure(ErrorCode::DuplicateKey, text, rc);
        return Result::failure(ErrorCode::Other, text, rc);
    case SQLITE_CANTOPEN:
        return Result::failure(ErrorCode::FileNotFound, text, rc);
    default:
        return Result::failure(ErrorCode::Other, text, rc);
    }
}

// Uses an uncached statement and steps once: INTEGER comes back as qint64, NULL as an invalid
// QVariant, and any other type as text. No row also gives an invalid QVariant with success, so it
// cannot be told apart from a NULL value; later rows are never read.
Result scalar(sqlite3* db, const QString& sql, QVariant& out, const QVariantList& params) {
    Statement st(db, sql);
    if (!st.ok())
        return failure(db, st.prepareCode());
    st.bindAll(params);
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st.get(), 0)) {
        case SQLITE_INTEGER:
            out = st.int64(0);
            break;
        case SQLITE_NULL:
            out = QVariant();
            break;
        default:
            out = st.text(0);
        }
        return Result::success();
    }
    if (rc == SQLITE_DONE) {
        out = QVariant();
        return Result::success();
    }
    return failure(db, rc);
}

// Wraps the name in double quotes and doubles any quote inside it: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString schemaName(TableId id) {
    return QLatin1String("nm_") + tableDef(id).label.toLower();
}

// Only the table name is quoted; the schema name is used as built by schemaName().
QString tableRef(TableId id) {
    return schemaName(id) + QLatin1Char('.') + quoted(tableDef(id).label);
}

// One quoted column per field, in field order, e.g. with alias r: r."X", r."Y". With an empty
// alias there is no prefix.
QString columnList(const TableDef& t, const QString& alias) {
    QStringList cols;
    for (const FieldDef& f : t.fields)
        cols << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + quoted(f.column());
    return cols.join(QLatin1String(", "));
}

QString columnType(const FieldDef& f) {
    return f.isText() ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
}

QString indexName(const KeyDef& k) {
    QString n = k.name;
    n.replace(QLatin1Char(':'), QLatin1Char('_'));
    return n;
}

// Each component is tested against the blank of its type, '' for text and 0 otherwise, and the
// tests are joined with OR: components A (text) and B give ("A" <> '' OR "B" <> 0). Where usable
// is false, each column gets a unary plus (+"A"), which stops SQLite from matching the term to an
// index.
QString keyCondition(const TableDef& t, const KeyDef& k, const QString& alias, bool usable) {
    QStringList parts;
    const QString pre =
        (usable ? QString() : QStringLiteral("+")) + (alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
    for (const Field& c : k.components) {
        const FieldDef& f = t.fields.at(c.index);
        parts << pre + quoted(f.column()) + (f.isText() ? QLatin1String(" <> ''") : QLatin1String(" <> 0"));
    }
    return QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

// Text components order by their sort-key column and others by their raw column, in component
// order.
QString keyOrder(const TableDef& t, const KeyDef& k, const QString& alias) {
    QStringList parts;
    const QString pre = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    for (const Field& c : k.components) {
        const FieldDef& f = t.fields.at(c.index);
        // A record whose sort key waits for the program sorts by its text all the same.
        parts << (f.isText()
                      ? QLatin1String("ifnull(") + pre + quoted(sortkeys::column(f)) +
                            QLatin1String(", nm_sortkey(") + pre + quoted(f.column()) + QLatin1String("))")
                      : pre + quoted(f.column()));
    }
    return parts.join(QLatin1String(", "));
}

// A field with a stored sort-key column compares that column to the bound value; any other field
// computes nm_sortkey() of its raw text on every row it compares.
QString textEquals(const TableDef& t, int field, const QString& alias) {
    const QString pre = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const FieldDef& f = t.fields.at(field);
    if (sortkeys::fields(t).contains(field))
        return pre + quoted(sortkeys::column(f)) + QLatin1String(" = ?");
    return QLatin1String("nm_sortkey(") + pre + quoted(f.column()) + QLatin1String(") = ?");
}

// Each field is NOT NULL and defaults to '' or 0, the very blanks keyCondition() tests, so a
// record written without a value lies outside any key made only of that field. IF NOT EXISTS
// leaves an existing table as it is, even if its columns differ.
QString createTableSql(const TableDef& t, const QString& schema, const QString& tableName) {
    QStringList cols;
    for (const FieldDef& f : t.fields) {
        cols << quoted(f.column()) + QLatin1Char(' ') + columnType(f) + QLatin1String(" NOT NULL DEFAULT ") +
                    (f.isText() ? QLatin1String("''") : QLatin1String("0"));
    }
    // NULL marks a record whose sort key waits for the program.
    for (int i : sortkeys::fields(t))
        cols << quoted(sortkeys::column(t.fields.at(i))) + QLatin1String(" TEXT");
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + schema + QLatin1Char('.') + quoted(tableName) +
           QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
}

// Text components are indexed by their sort-key column, so the index order matches keyOrder() once
// sort keys are filled. The WHERE clause makes it a partial index, so a unique key only forbids
// duplicates among records with a non-blank component. The table after ON stays unqualified,
// because SQLite requires it to be in the index's own schema.
QString createIndexSql(const TableDef& t, const KeyDef& k, const QString& schema) {
    QStringList cols;
    for (const Field& c : k.components) {
        const FieldDef& f = t.fields.at(c.index);
        cols << quoted(f.isText() ? sortkeys::column(f) : f.column());
    }
    return QLatin1String(k.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") +
           schema + QLatin1Char('.') + quoted(indexName(k)) + QLatin1String(" ON ") + quoted(t.label) +
           QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1String(") WHERE ") +
           keyCondition(t, k);
}

// Same columns and order that createTableSql() appends and bindSortKeys() binds, so an INSERT may
// list these columns and then bind the keys in one call.
QString sortKeyList(const TableDef& t) {
    QStringList cols;
    for (int i : sortkeys::fields(t))
        cols << quoted(sortkeys::column(t.fields.at(i)));
    return cols.join(QLatin1String(", "));
}

} // namespace nm::store::sql

#include "record.h"

namespace nm::store::sql {

// Field i is read from column first + i, as text for text fields and as a 64-bit integer
// otherwise; with first = 2, field 0 comes from column 2.
void readRecord(const Statement& st, int first, Record& record) {
    const auto& fields = record.def().fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).isText())
            record.setValue(i, st.text(first + i));
        else
            record.setValue(i, st.int64(first + i));
    }
}

// Field i goes to parameter first + i; the type held in the record's value picks the bind branch.
void bindRecord(Statement& st, const Record& record, int first) {
    const int n = static_cast<int>(record.def().fields.size());
    for (int i = 0; i < n; ++i)
        st.bind(first + i, record.value(i));
}

// Keys go to consecutive parameters. With two keyed fields and first = 10, it binds ?10 and ?11
// and answers 2, so the caller's next parameter is 12.
int bindSortKeys(Statement& st, const Record& record, int first) {
    const QList<int> keyed = sortkeys::fields(record.def());
    for (int i = 0; i < keyed.size(); ++i)
        st.bind(first + i, sortKey(record.value(keyed.at(i)).toString()));
    return static_cast<int>(keyed.size());
}

} // namespace nm::store::sql
