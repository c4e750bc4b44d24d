/*
 * Computes the sort keys of text in the program and keeps the SQL side of a file in step with
 * them. A key is the search-folded text, a separator, then the case-folded text, and
 * compareSortKeys orders keys the way SQLite orders their UTF-8 bytes. In the file, two triggers
 * spell the key of printable ASCII text in plain SQL and set any other key NULL; the nm_sortkey
 * function, once registered on the connection, fills those in through fillIn, catchUp and ensure.
 * ensure compares the stored triggers with triggerSql and, when they differ, rebuilds them and
 * sets every key afresh.
 */
#include "sortkey.h"

#include "record.h"

#include "datastore.h"
#include "search.h"
#include "sqlutil.h"
#include "transaction.h"

#include <QHash>
#include <sqlite3.h>

#include <algorithm>

namespace nm::store {

namespace {

// Below every character a text can hold (SQLite text cannot hold U+0000), so a text sorts before every
// longer text that begins with it.
constexpr char16_t kLevelSeparator = 0x0001;

} // namespace

// Example: for "Éclair" the first part is the folded "eclair", then U+0001, then "éclair", so
// "Éclair" and "eclair" share the first part and differ only after the separator.
QString sortKey(const QString& text) {
    return foldForSearch(text) + QChar(kLevelSeparator) + text.toCaseFolded();
}

// Compares UTF-16 units one by one, correcting only the case where plain unit order and code point
// order disagree; a shared prefix makes the shorter key sort first.
int compareSortKeys(const QString& a, const QString& b) {
    // UTF-16 order differs from code point order only where a surrogate meets U+E000..U+FFFF.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = a.at(i).unicode();
        const char16_t cb = b.at(i).unicode();
        if (ca == cb)
            continue;
        const bool sa = QChar::isSurrogate(ca);
        const bool sb = QChar::isSurrogate(cb);
        // A surrogate stands for a code point of U+10000 or above, so it outranks any unit from
        // U+E000 up even though its own value (U+D800..U+DFFF) is lower; e.g. U+1F600 (unit
        // 0xD83D) against U+FF21 returns 1 for the surrogate side.
        if (sa != sb && (ca >= 0xE000 || cb >= 0xE000))
            return sa ? 1 : -1;
        return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compareForSort(const QString& a, const QString& b) {
    return compareSortKeys(sortKey(a), sortKey(b));
}

namespace sortkeys {

namespace {

using sql::quoted;

// A NULL argument gives a null QString, so nm_sortkey(NULL) is the key of empty text; the byte
// count keeps the exact length of the value.
QString utf8Arg(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(v)) : QString();
}

void sortKeyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QByteArray key = sortKey(utf8Arg(argv[0])).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `key` is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

Result run(sqlite3* db, const QString& statement) {
    const int rc = sql::exec(db, statement);
    return rc == SQLITE_OK ? Result::success() : sql::failure(db, rc);
}

// The sort key of printable ASCII text in plain SQL.
QString asciiKey(const QString& text) {
    // SQLite's lower() changes only ASCII letters, which for printable ASCII matches both folds;
    // char(1) is the separator. Example: "Ab" gives "ab", U+0001, "ab".
    return QLatin1String("lower(") + text + QLatin1String(") || char(1) || lower(") + text + QLatin1Char(')');
}

// The sort key in plain SQL where it can be spelled there: exactly for printable ASCII text, NULL (waiting
// for the program) for any other.
QString plainKey(const QString& text) {
    // The GLOB matches any character outside space..tilde. A NULL text skips the THEN branch, but
    // lower(NULL) makes the whole ELSE value NULL, so its key is NULL as well.
    return QLatin1String("CASE WHEN ") + text + QLatin1String(" GLOB '*[^ -~]*' THEN NULL ELSE ") +
           asciiKey(text) + QLatin1String(" END");
}

// The records waiting for a sort key; written exactly as the waiting index's condition, so that a
// search for them reads that index.
QString waiting(const TableDef& t) {
    QStringList any;
    for (int i : fields(t))
        any << quoted(column(t.fields.at(i))) + QLatin1String(" IS NULL");
    return any.join(QLatin1String(" OR "));
}

QString triggerName(const TableDef& t, const char* what) {
    return t.label + QLatin1String("SortKey") + QLatin1String(what);
}

// The triggers' condition and body: unless every key is the one of ASCII text, the keys are spelled
// afresh, or marked waiting.
QString triggerBody(const TableDef& t) {
    // The WHEN clause fires only when some key is not the ASCII form of its text, so rows whose
    // keys are already right are not rewritten. IS NOT also treats a NULL key as differing. A key
    // the program set for non-ASCII text differs too and is reset to NULL, which is why fillIn
    // must run after each write.
    QStringList differs;
    QStringList sets;
    for (int i : fields(t)) {
        const FieldDef& f = t.fields.at(i);
        const QString text = QLatin1String("new.") + quoted(f.column());
        differs << QLatin1String("new.") + quoted(column(f)) + QLatin1String(" IS NOT ") + asciiKey(text);
        sets << quoted(column(f)) + QLatin1String(" = ") + plainKey(text);
    }
    return QLatin1String("WHEN ") + differs.join(QLatin1String(" OR ")) + QLatin1String(" BEGIN UPDATE ") +
           quoted(t.label) + QLatin1String(" SET ") + sets.join(QLatin1String(", ")) +
           QLatin1String(" WHERE rowid = new.rowid; END");
}

// Reads the stored trigger texts for the table and requires each to equal triggerSql built without
// a prefix; a missing trigger reads as empty and fails the match, as does any statement error.
bool ready(sqlite3* db, const TableDef& t) {
    QHash<QString, QString> stored;
    sql::Statement st(db, QLatin1String("SELECT name, sql FROM ") + sql::schemaName(t.id) +
                              QLatin1String(".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1"));
    if (!st.ok())
        return false;
    st.bind(1, t.label);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        stored.insert(st.text(0), st.text(1));
    if (rc != SQLITE_DONE)
        return false;
    const QStringList wanted = triggerSql(t, QString());
    const QStringList names{triggerName(t, "Insert"), triggerName(t, "Update")};
    for (int i = 0; i < names.size(); ++i) {
        if (stored.value(names.at(i)) != wanted.at(i))
            return false;
    }
    return true;
}

// `any` is false whenever the query fails, so callers may test it without checking `r` first.
Result anyWaiting(sqlite3* db, const TableDef& t, bool& any) {
    QVariant v;
    Result r = sql::scalar(db,
                           QLatin1String("SELECT EXISTS (SELECT 1 FROM ") + sql::tableRef(t.id) +
                               QLatin1String(" WHERE ") + waiting(t) + QLatin1Char(')'),
                           v);
    any = r.ok() && v.toBool();
    return r;
}

// "NAME_SORTKEY = nm_sortkey(NAME), ...": every sort key set from its text.
QString foldedKeys(const TableDef& t) {
    QStringList sets;
    for (int i : fields(t)) {
        const FieldDef& f = t.fields.at(i);
        sets << quoted(column(f)) + QLatin1String(" = nm_sortkey(") + quoted(f.column()) + QLatin1Char(')');
    }
    return sets.join(QLatin1String(", "));
}

enum class Rows { All, Waiting };

// With `skipDuplicates`, a record whose sort key would duplicate another's in a unique key keeps waiting
// (with its key NULL, ordered by its text) instead of failing the whole change.
Result fold(sqlite3* db, const TableDef& t, const QString& schema, const QString& table, Rows rows,
            bool skipDuplicates) {
    return run(db, QLatin1String(skipDuplicates ? "UPDATE OR IGNORE " : "UPDATE ") + schema +
                       QLatin1Char('.') + quoted(table) + QLatin1String(" SET ") + foldedKeys(t) +
                       (rows == Rows::Waiting ? QLatin1String(" WHERE ") + waiting(t) : QString()));
}

// Used before a full refold so that a row skipped for a duplicate is left waiting instead of
// keeping a key set before the triggers changed.
Result clearAll(sqlite3* db, const TableDef& t, const QString& schema) {
    QStringList sets;
    for (int i : fields(t))
        sets << quoted(column(t.fields.at(i))) + QLatin1String(" = NULL");
    return run(db, QLatin1String("UPDATE ") + schema + QLatin1Char('.') + quoted(t.label) +
                       QLatin1String(" SET ") + sets.join(QLatin1String(", ")));
}

} // namespace

// Returns true at the first UTF-16 unit of 0x80 or above in any keyed field's text.
bool waitsAfterWrite(const Record& record) {
    for (int i : fields(record.def())) {
        for (QChar c : record.value(i).toString()) {
            if (c.unicode() >= 0x80)
                return true;
        }
    }
    return false;
}

// Text fields that are components of any key, each listed once, sorted by field index.
QList<int> fields(const TableDef& t) {
    QList<int> out;
    for (const KeyDef& k : t.keys) {
        for (const Field& c : k.components) {
            if (t.fields.at(c.index).isText() && !out.contains(c.index))
                out << c.index;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString column(const FieldDef& f) {
    return f.column() + QLatin1String("_SORTKEY");
}

int registerFunction(sqlite3* db) {
    return sqlite3_create_function_v2(db, "nm_sortkey", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                      &sortKeyFunction, nullptr, nullptr, nullptr);
}

QString staleIndexName(const TableDef& t) {
    return t.prefix + QLatin1String("_SORTKEY_WAITING");
}

// A partial index on the first key column whose WHERE is exactly waiting(t), so the EXISTS in
// anyWaiting and the folds of waiting rows can use it; empty SQL when the table has no keyed text.
QString staleIndexSql(const TableDef& t, const QString& schema) {
    const QList<int> keyed = fields(t);
    if (keyed.isEmpty())
        return QString();
    return QLatin1String("CREATE INDEX IF NOT EXISTS ") + schema + QLatin1Char('.') +
           quoted(staleIndexName(t)) + QLatin1String(" ON ") + quoted(t.label) + QLatin1String(" (") +
           quoted(column(t.fields.at(keyed.first()))) + QLatin1String(") WHERE ") + waiting(t);
}

// The insert trigger fires on every insert; the update trigger only when an UPDATE names a keyed
// text column, so the triggers' own UPDATE of sort-key columns does not set them off again.
QStringList triggerSql(const TableDef& t, const QString& prefix) {
    const QList<int> keyed = fields(t);
    if (keyed.isEmpty())
        return {};
    QStringList of;
    for (int i : keyed)
        of << quoted(t.fields.at(i).column());
    // Filling in sort keys alone names no text field, so the update trigger leaves it be.
    return {QLatin1String("CREATE TRIGGER ") + prefix + quoted(triggerName(t, "Insert")) +
                QLatin1String(" AFTER INSERT ON ") + quoted(t.label) + QLatin1Char(' ') + triggerBody(t),
            QLatin1String("CREATE TRIGGER ") + prefix + quoted(triggerName(t, "Update")) +
                QLatin1String(" AFTER UPDATE OF ") + of.join(QLatin1String(", ")) + QLatin1String(" ON ") +
                quoted(t.label) + QLatin1Char(' ') + triggerBody(t)};
}

// The waiting condition makes this a no-op for a row whose keys the triggers already spelled;
// without OR IGNORE a duplicate key fails the statement.
QString fillInSql(const TableDef& t, const QString& schema) {
    if (fields(t).isEmpty())
        return QString();
    return QLatin1String("UPDATE ") + schema + QLatin1Char('.') + quoted(t.label) + QLatin1String(" SET ") +
           foldedKeys(t) + QLatin1String(" WHERE rowid = ?1 AND (") + waiting(t) + QLatin1Char(')');
}

Result fillIn(sqlite3* db, const TableDef& t, const QString& schema, qint64 rowId) {
    if (fields(t).isEmpty())
        return Result::success();
    sql::Statement st(db, fillInSql(t, schema));
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    st.bind(1, rowId);
    const int rc = st.step();
    return rc == SQLITE_DONE ? Result::success() : sql::failure(db, rc);
}

Result refoldAll(sqlite3* db, const TableDef& t, const QString& schema, const QString& table) {
    if (fields(t).isEmpty())
        return Result::success();
    return fold(db, t, schema, table, Rows::All, false);
}

// Drops and creates as separate statements; ensure runs this inside its transaction so the file
// never keeps a half-made set.
Result createTriggers(sqlite3* db, const TableDef& t, const QString& schema) {
    for (const char* what : {"Insert", "Update"}) {
        Result r = run(db, QLatin1String("DROP TRIGGER IF EXISTS ") + schema + QLatin1Char('.') +
                               quoted(triggerName(t, what)));
        if (!r.ok())
            return r;
    }
    for (const QString& statement : triggerSql(t, schema + QLatin1Char('.'))) {
        Result r = run(db, statement);
        if (!r.ok())
            return r;
    }
    return Result::success();
}

// The EXISTS check comes first so that when nothing waits no UPDATE is run.
Result catchUp(sqlite3* db, TableId id) {
    const TableDef& t = tableDef(id);
    if (fields(t).isEmpty())
        return Result::success();
    bool any = false;
    Result r = anyWaiting(db, t, any);
    if (!r.ok() || !any)
        return r;
    return fold(db, t, sql::schemaName(id), t.label, Rows::Waiting, true);
}

Result ensure(DataStore& store, TableId id) {
    const TableDef& t = tableDef(id);
    if (fields(t).isEmpty())
        return Result::success();
    sqlite3* db = store.connection();
    // With matching triggers only the waiting rows need folding, and when none wait it returns
    // before opening any transaction.
    const bool whole = ready(db, t);
    if (whole) {
        bool any = false;
        Result r = anyWaiting(db, t, any);
        if (!r.ok() || !any)
            return r;
    }
    Transaction tx(store, {id});
    if (!tx.begun().ok())
        return tx.begun();
    const QString s = sql::schemaName(id);
    Result r;
    if (whole) {
        r = fold(db, t, s, t.label, Rows::Waiting, true);
    } else {
        // Triggers that were missing or different may have let writes leave wrong keys, so every
        // key is cleared and set afresh.
        r = createTriggers(db, t, s);
        if (r.ok())
            r = clearAll(db, t, s);
        if (r.ok())
            r = fold(db, t, s, t.label, Rows::All, true);
    }
    // On failure it returns without committing.
    if (!r.ok())
        return r;
    return tx.commit();
}

} // namespace sortkeys

} // namespace nm::store
