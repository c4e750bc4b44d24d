/*
 * Folds text so that searches ignore case and accents, and keeps a trigram full-text index of the
 * folded text inside each indexed table's own schema. Triggers record the rowid of each inserted,
 * changed or deleted record in a pending table. foldPending later moves those records into the
 * folded text table and the fts5 index, while rebuild recreates every object and refolds all
 * records. nm_search_fold and nm_search_contains are registered on the connection by
 * registerFunctions and must exist before foldPending, rebuild or any query built here runs.
 * ensure and ready decide between folding the pending records and rebuilding; found and condition
 * turn a Search into rowid sets built by Builder.
 */
#include "search.h"

#include "datastore.h"
#include "sqlutil.h"
#include "transaction.h"

#include <QHash>
#include <sqlite3.h>

namespace nm::store {

namespace {

// Combining marks of the blocks that carry the accents of Latin, Greek and Cyrillic letters. The marks
// of other scripts (Indic vowel signs, the kana voicing marks) change the letter and stay.
bool isAccent(char16_t c) {
    // The ranges are the Unicode blocks Combining Diacritical Marks, their Extended and Supplement
    // blocks, Combining Marks for Symbols and Combining Half Marks. All of them lie in the Basic
    // Multilingual Plane, so testing one UTF-16 unit is enough.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Letters whose accent or stroke is part of the letter itself, so decomposing does not remove it.
const char* plainSpelling(char16_t c) {
    // Only lowercase letters are listed, because the text is case-folded before this lookup. For
    // example, 'Ø' folds to 'ø', which then becomes "o".
    switch (c) {
    case u'ß':
        return "ss";
    case u'æ':
        return "ae";
    case u'œ':
        return "oe";
    case u'ø':
        return "o";
    case u'ł':
        return "l";
    case u'đ':
        return "d";
    case u'ð':
        return "d";
    case u'þ':
        return "th";
    case u'ı':
        return "i";
    case u'ħ':
        return "h";
    case u'ŧ':
        return "t";
    default:
        return nullptr;
    }
}

} // namespace

// For example, "Crème Brûlée" decomposes into base letters plus combining marks, loses the marks
// and case-folds to "creme brulee". "Łódź" becomes "Łodz", since the stroke on Ł does not
// decompose, then folds to "łodz" and is respelled as "lodz".
QString foldForSearch(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII contains no marks, compatibility forms or letters from the respelling table, so
    // lowercasing alone gives the same result as the full path.
    if (ascii)
        return text.toLower();
    // Compatibility decomposition also splits forms such as the ligature 'ﬁ' into "fi" and turns
    // full-width letters into their plain ones.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (QChar c : decomposed) {
        // This loop walks UTF-16 units. A surrogate half never falls in the accent ranges, so
        // characters outside the BMP pass through whole.
        if (!isAccent(c.unicode()))
            bare += c;
    }
    const QString folded = bare.toCaseFolded();
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded) {
        if (const char* plain = plainSpelling(c.unicode()))
            out += QLatin1String(plain);
        else
            out += c;
    }
    // Composed again, so that Hangul syllables and voiced kana are single characters, as typed.
    return out.normalized(QString::NormalizationForm_C);
}

// These are the fields whose folded text a table's index holds. An empty list means the table has
// no index; ready, ensure and Builder's matching all check for it.
QList<Field> searchIndexFields(TableId id) {
    switch (id) {
    case TableId::Food:
        return {fields::Food::NAME, fields::Food::NOTES};
    case TableId::Group:
        return {fields::Group::TYPE};
    case TableId::Recepie:
        return {fields::Recepie::NAME, fields::Recepie::SUMMARY, fields::Recepie::METHOD};
    default:
        return {};
    }
}

namespace search {

namespace {

using sql::quoted;

// Bumped whenever folding or the index's make-up changes: an index of another version is made afresh.
const char* kVersionNote = "/* folded text of the searched fields for the program's search, version 1 */";

// The trigram index finds any run of three characters; shorter texts are looked for in the folded text.
constexpr qsizetype kIndexedLength = 3;

// These are the names of the searched table and of its six search objects. A table labelled L gets
// LSearchText, LSearch, LSearchPending and the trigger names LSearchInsert, LSearchUpdate and
// LSearchDelete.
struct Names {
    QString table, text, index, pending, onInsert, onUpdate, onDelete;
};

Names namesOf(TableId id) {
    const QString label = tableDef(id).label;
    return {label,
            label + QLatin1String("SearchText"),
            label + QLatin1String("Search"),
            label + QLatin1String("SearchPending"),
            label + QLatin1String("SearchInsert"),
            label + QLatin1String("SearchUpdate"),
            label + QLatin1String("SearchDelete")};
}

// The columns keep the order of the fields. The text table, the fts5 table and the queries all use
// this same order, so their columns line up by position.
QStringList columnsOf(const QList<Field>& fields) {
    QStringList columns;
    for (Field f : fields)
        columns << quoted(f.def().column());
    return columns;
}

// `trigger` chooses between DROP TRIGGER and DROP TABLE in rebuild. ready compares `sql` with the
// stored text character for character, so any change to the text built here makes every existing
// index count as not ready and be rebuilt.
struct Object {
    QString name;
    bool trigger;
    QString sql; // as the file stores it: without the schema name
};

// Every object of a table's index in the order it is made, written for `prefix` ("nm_food." or empty).
QList<Object> objects(TableId id, const QString& prefix) {
    const Names n = namesOf(id);
    const QStringList cols = columnsOf(searchIndexFields(id));
    QStringList defs;
    for (const QString& c : cols)
        defs << c + QLatin1String(" TEXT NOT NULL");
    const QString pendingRef = quoted(n.pending) + QLatin1String(" (id)");
    // With this condition the update trigger fires only when the rowid or a searched column
    // changes; IS NOT treats two NULLs as equal. Edits to other fields queue nothing.
    QStringList changed{QStringLiteral("old.rowid <> new.rowid")};
    for (const QString& c : cols)
        changed << QLatin1String("old.") + c + QLatin1String(" IS NOT new.") + c;
    auto trigger = [&](const QString& name, const char* when, const QString& body) {
        return Object{name, true,
                      QLatin1String("CREATE TRIGGER ") + prefix + quoted(name) + QLatin1Char(' ') +
                          QLatin1String(when) + QLatin1String(" ON ") + quoted(n.table) + QLatin1Char(' ') +
                          body};
    };
    // INSERT OR IGNORE works here because id is the primary key of the pending table: a record
    // changed twice before it is folded stays listed once.
    auto queue = [&](const char* row) {
        return QLatin1String("INSERT OR IGNORE INTO ") + pendingRef + QLatin1String(" VALUES (") +
               QLatin1String(row) + QLatin1String(".rowid); ");
    };
    // The order matters. The text table comes before the fts5 table that names it as its content,
    // and the tables come before the triggers that write into the pending list. The version note
    // sits inside the stored CREATE TABLE text, so ready sees a change of version.
    return {
        {n.text, false,
         QLatin1String("CREATE TABLE ") + prefix + quoted(n.text) + QLatin1String(" (") +
             QLatin1String(kVersionNote) + QLatin1String(" id INTEGER PRIMARY KEY, ") +
             defs.join(QLatin1String(", ")) + QLatin1Char(')')},
        {n.pending, false,
         QLatin1String("CREATE TABLE ") + prefix + quoted(n.pending) +
             QLatin1String(" (id INTEGER PRIMARY KEY)")},
        {n.index, false,
         QLatin1String("CREATE VIRTUAL TABLE ") + prefix + quoted(n.index) + QLatin1String(" USING fts5(") +
             cols.join(QLatin1String(", ")) + QLatin1String(", content='") + n.text +
             QLatin1String("', content_rowid='id', tokenize='trigram case_sensitive 1')")},
        trigger(n.onInsert, "AFTER INSERT", QLatin1String("BEGIN ") + queue("new") + QLatin1String("END")),
        trigger(n.onUpdate, "AFTER UPDATE",
                QLatin1String("WHEN ") + changed.join(QLatin1String(" OR ")) + QLatin1String(" BEGIN ") +
                    queue("old") + queue("new") + QLatin1String("END")),
        trigger(n.onDelete, "AFTER DELETE", QLatin1String("BEGIN ") + queue("old") + QLatin1String("END")),
    };
}

Result run(sqlite3* db, const QString& statement) {
    const int rc = sql::exec(db, statement);
    return rc == SQLITE_OK ? Result::success() : sql::failure(db, rc);
}

QString ref(TableId id, const QString& name) {
    return sql::schemaName(id) + QLatin1Char('.') + quoted(name);
}

// Empties the list of changed records into the index: their old entries out, their text folded afresh.
// All or nothing, so the index always holds exactly what its text table holds.
Result hasPending(sqlite3* db, TableId id, bool& any) {
    // On failure `any` stays false, so callers must look at the returned Result and not only at
    // the flag.
    QVariant v;
    Result r = sql::scalar(
        db, QLatin1String("SELECT EXISTS (SELECT 1 FROM ") + ref(id, namesOf(id).pending) + QLatin1Char(')'),
        v);
    any = r.ok() && v.toBool();
    return r;
}

// The order of the steps matters. The fts5 'delete' command needs the exact values that were
// indexed, so it reads them from the text table before those rows are removed. A listed rowid that
// no longer exists in the main table yields no new text row, so a deleted record's entries simply
// go. The final step empties the list.
Result foldPending(sqlite3* db, TableId id) {
    bool any = false;
    Result r = hasPending(db, id, any);
    if (!r.ok() || !any)
        return r;
    const Names n = namesOf(id);
    const QStringList cols = columnsOf(searchIndexFields(id));
    const QString listed = QLatin1String(" IN (SELECT id FROM ") + ref(id, n.pending) + QLatin1Char(')');
    QStringList folded;
    for (const QString& c : cols)
        folded << QLatin1String("nm_search_fold(") + c + QLatin1Char(')');
    const QString list = cols.join(QLatin1String(", "));
    const QStringList steps{
        QLatin1String("INSERT INTO ") + ref(id, n.index) + QLatin1String(" (") + quoted(n.index) +
            QLatin1String(", rowid, ") + list + QLatin1String(") SELECT 'delete', id, ") + list +
            QLatin1String(" FROM ") + ref(id, n.text) + QLatin1String(" WHERE id") + listed,
        QLatin1String("DELETE FROM ") + ref(id, n.text) + QLatin1String(" WHERE id") + listed,
        QLatin1String("INSERT INTO ") + ref(id, n.text) + QLatin1String(" (id, ") + list +
            QLatin1String(") SELECT rowid, ") + folded.join(QLatin1String(", ")) + QLatin1String(" FROM ") +
            sql::tableRef(id) + QLatin1String(" WHERE rowid") + listed,
        QLatin1String("INSERT INTO ") + ref(id, n.index) + QLatin1String(" (rowid, ") + list +
            QLatin1String(") SELECT id, ") + list + QLatin1String(" FROM ") + ref(id, n.text) +
            QLatin1String(" WHERE id") + listed,
        QLatin1String("DELETE FROM ") + ref(id, n.pending),
    };
    // A failed step is undone, and the records stay listed for searches to compare directly.
    if (!run(db, QStringLiteral("SAVEPOINT nm_search_fold")).ok())
        return Result::success();
    // After the first failing step everything since the savepoint is undone, leaving the index
    // matching its text table and the records still listed. The RELEASE below still runs to close
    // the savepoint.
    for (const QString& step : steps) {
        if (!run(db, step).ok()) {
            const int undone = sql::exec(db, QStringLiteral("ROLLBACK TO nm_search_fold"));
            if (undone != SQLITE_OK)
                return sql::failure(db, undone);
            break;
        }
    }
    return run(db, QStringLiteral("RELEASE nm_search_fold"));
}

// This runs inside the caller's transaction (see ensure). The pending table is recreated empty
// along with the rest, and every record is folded afresh.
Result rebuild(sqlite3* db, TableId id) {
    const QString s = sql::schemaName(id);
    const QList<Object> wanted = objects(id, s + QLatin1Char('.'));
    // Triggers first, so that no trigger is left pointing at a list that is gone.
    for (auto it = wanted.crbegin(); it != wanted.crend(); ++it) {
        Result r = run(db, QLatin1String(it->trigger ? "DROP TRIGGER IF EXISTS " : "DROP TABLE IF EXISTS ") +
                               s + QLatin1Char('.') + quoted(it->name));
        if (!r.ok())
            return r;
    }
    // Each statement already carries the schema prefix passed to objects, so the objects are
    // created in the table's own file.
    for (const Object& o : wanted) {
        Result r = run(db, o.sql);
        if (!r.ok())
            return r;
    }
    const Names n = namesOf(id);
    const QStringList cols = columnsOf(searchIndexFields(id));
    QStringList folded;
    for (const QString& c : cols)
        folded << QLatin1String("nm_search_fold(") + c + QLatin1Char(')');
    Result r = run(db, QLatin1String("INSERT INTO ") + ref(id, n.text) + QLatin1String(" (id, ") +
                           cols.join(QLatin1String(", ")) + QLatin1String(") SELECT rowid, ") +
                           folded.join(QLatin1String(", ")) + QLatin1String(" FROM ") + sql::tableRef(id));
    if (!r.ok())
        return r;
    // The fts5 'rebuild' command refills the index from its content table, which the previous
    // statement has just filled.
    return run(db, QLatin1String("INSERT INTO ") + ref(id, n.index) + QLatin1String(" (") + quoted(n.index) +
                       QLatin1String(") VALUES ('rebuild')"));
}

// For a non-text value, SQLite returns its text form, and the length is read afterwards so that it
// matches that form. NULL gives a null pointer, which becomes an empty string here.
QString utf8Arg(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(v)) : QString();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because `folded` is destroyed when the function
// returns.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QByteArray folded = foldForSearch(utf8Arg(argv[0])).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// nm_search_contains(folded text, field, field...): whether any field, folded, contains the text.
void containsFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // argv[0] arrives already folded, since Builder binds the folded text, so only the field
    // values are folded here. The loop stops at the first field that matches.
    const QString needle = utf8Arg(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (foldForSearch(utf8Arg(argv[i])).contains(needle)) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// Builds, for each search path, the rowids of the view's table that the path finds, so that the view reads
// only those: a narrow search reads a handful of records, not the whole table.
class Builder {
public:
    // The builder holds references to the folded text and to the parameter list, so it must not
    // outlive them. Each fragment appends its parameters in the order its placeholders appear, so
    // fragments must be joined in the order they were built.
    Builder(sqlite3* db, const QString& folded, bool useIndex, QVariantList& params)
        : m_db(db), m_folded(folded), m_useIndex(useIndex), m_params(params) {}

    // SELECT of the rowids of `table` whose records the path finds, from its link `link` on.
    QString found(TableId table, const SearchPath& p, int link) {
        // Each link level takes two aliases from one counter shared across every path. The
        // numbering therefore never repeats inside the joined SQL, even when several paths pass
        // through the same table.
        if (link == p.links.size())
            return matching(table, p.fields);
        const auto& [from, to] = p.links.at(link);
        const QString here = alias();
        const QString next = alias();
        const QString fromColumn = here + QLatin1Char('.') + quoted(from.def().column());
        const QString toColumn = next + QLatin1Char('.') + quoted(to.def().column());
        // Spelled out so that the keys on the link fields, which leave blank and zero out, can serve.
        return QLatin1String("SELECT ") + here + QLatin1String(".rowid FROM ") + sql::tableRef(table) +
               QLatin1String(" AS ") + here + QLatin1String(" WHERE ") + fromColumn + notBlank(from) +
               QLatin1String(" AND ") + fromColumn + QLatin1String(" IN (SELECT ") + toColumn +
               QLatin1String(" FROM ") + sql::tableRef(to.table) + QLatin1String(" AS ") + next +
               QLatin1String(" WHERE ") + toColumn + notBlank(to) + QLatin1String(" AND ") + next +
               QLatin1String(".rowid IN (") + found(to.table, p, link + 1) + QLatin1String("))");
    }

private:
    static QLatin1String notBlank(Field f) {
        // A blank text or zero value in a link field means there is no link, so those rows cannot
        // lead to a match.
        return f.def().isText() ? QLatin1String(" <> ''") : QLatin1String(" <> 0");
    }

    QString alias() { return QLatin1String("nm_s") + QString::number(++m_aliases); }

    // The rowids of `table` whose fields contain the text.
    QString matching(TableId table, const QList<Field>& fields) {
        // There are two forms. The direct form runs nm_search_contains over every row and binds
        // one parameter. The indexed form asks the index for records that are not pending, and
        // compares the pending records directly, joined with UNION ALL.
        const QString t = alias();
        QStringList own;
        for (const QString& c : columnsOf(fields))
            own << t + QLatin1Char('.') + c;
        const QString direct = QLatin1String("SELECT ") + t + QLatin1String(".rowid FROM ") +
                               sql::tableRef(table) + QLatin1String(" AS ") + t + QLatin1String(" WHERE ");
        const QString compared =
            QLatin1String("nm_search_contains(?, ") + own.join(QLatin1String(", ")) + QLatin1Char(')');
        const QList<Field> indexed = searchIndexFields(table);
        // The index is used only when it is allowed and every searched field is indexed. ready is
        // consulted only after that test, so uncovered searches never read the schema.
        bool covered = m_useIndex;
        for (Field f : fields)
            covered = covered && indexed.contains(f);
        if (!covered || !isReady(table)) {
            m_params << m_folded;
            return direct + compared;
        }
        const Names n = namesOf(table);
        const QStringList cols = columnsOf(fields);
        const QString pending = QLatin1String("SELECT id FROM ") + ref(table, n.pending);
        QString inIndex;
        // toUcs4 counts code points, so a surrogate pair counts as one character. A two-character
        // search such as "ab" falls below the trigram length and is instead looked up with instr
        // in the folded text table.
        if (m_folded.toUcs4().size() >= kIndexedLength) {
            inIndex = QLatin1String("SELECT rowid FROM ") + ref(table, n.index) + QLatin1String(" WHERE ") +
                      quoted(n.index) + QLatin1String(" MATCH ? AND rowid");
            // FTS5 escapes a double quote inside a string by doubling it, so the text a"b goes
            // into the query as "a""b". The braces limit the match to the searched columns.
            QString phrase = m_folded;
            phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
            m_params << QLatin1Char('{') + cols.join(QLatin1Char(' ')) + QLatin1String("} : \"") + phrase +
                            QLatin1Char('"');
        } else {
            QStringList any;
            for (const QString& c : cols) {
                any << QLatin1String("instr(") + c + QLatin1String(", ?) > 0");
                // One copy of the text is bound for each instr placeholder, in column order.
                m_params << m_folded;
            }
            inIndex = QLatin1String("SELECT id FROM ") + ref(table, n.text) + QLatin1String(" WHERE (") +
                      any.join(QLatin1String(" OR ")) + QLatin1String(") AND id");
        }
        // This binds the placeholder of the direct comparison on pending records, which comes last
        // in the returned text.
        m_params << m_folded;
        // Records changed since they were folded are compared as they are now.
        return inIndex + QLatin1String(" NOT IN (") + pending + QLatin1String(") UNION ALL ") + direct + t +
               QLatin1String(".rowid IN (") + pending + QLatin1String(") AND ") + compared;
    }

    bool isReady(TableId table) {
        // The result is cached per table for the builder's lifetime, so several paths reaching the
        // same table read sqlite_master once.
        auto it = m_ready.constFind(int(table));
        if (it == m_ready.constEnd())
            it = m_ready.insert(int(table), ready(m_db, table));
        return it.value();
    }

    sqlite3* m_db;
    const QString& m_folded;
    bool m_useIndex;
    QVariantList& m_params;
    int m_aliases = 0;
    QHash<int, bool> m_ready;
};

} // namespace

int registerFunctions(sqlite3* db) {
    // DETERMINISTIC tells SQLite that equal arguments give equal results. DIRECTONLY forbids use
    // from triggers and views; the triggers here do not call these functions. The -1 argument
    // count makes nm_search_contains take any number of fields.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    const int rc = sqlite3_create_function_v2(db, "nm_search_fold", 1, flags, nullptr, &foldFunction, nullptr,
                                              nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, "nm_search_contains", -1, flags, nullptr, &containsFunction,
                                      nullptr, nullptr, nullptr);
}

bool ready(sqlite3* db, TableId id) {
    // A table without indexed fields is never ready, so searches on it always compare directly.
    if (searchIndexFields(id).isEmpty())
        return false;
    // Every wanted object must be present with exactly this text; other objects, such as the fts5
    // shadow tables, are ignored. A failure to read sqlite_master counts as not ready.
    const QList<Object> wanted = objects(id, QString());
    QHash<QString, QString> stored;
    sql::Statement st(db, QLatin1String("SELECT name, sql FROM ") + sql::schemaName(id) +
                              QLatin1String(".sqlite_master WHERE type IN ('table', 'trigger')"));
    if (!st.ok())
        return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        stored.insert(st.text(0), st.text(1));
    if (rc != SQLITE_DONE)
        return false;
    for (const Object& o : wanted) {
        if (stored.value(o.name) != o.sql)
            return false;
    }
    return true;
}

Result ensure(DataStore& store, TableId id) {
    if (searchIndexFields(id).isEmpty())
        return Result::success();
    sqlite3* db = store.connection();
    const bool whole = ready(db, id);
    // When the index is whole and nothing is pending, the function returns without opening a
    // transaction.
    if (whole) {
        bool any = false;
        Result r = hasPending(db, id, any);
        if (!r.ok() || !any)
            return r;
    }
    Transaction tx(store, {id});
    if (!tx.begun().ok())
        return tx.begun();
    // A stale or missing index is dropped and made afresh; a whole one only folds its pending
    // records.
    Result r = whole ? foldPending(db, id) : rebuild(db, id);
    if (!r.ok())
        return r;
    return tx.commit();
}

// This opens no transaction of its own, so it is for callers already inside one. An index that is
// not ready is left as it is, and searches compare its table directly.
Result catchUp(sqlite3* db, TableId id) {
    if (!ready(db, id))
        return Result::success();
    return foldPending(db, id);
}

Result validate(TableId table, const Search& search) {
    auto bad = [](const QString& text) { return Result::failure(ErrorCode::BadExpression, text); };
    // Each path is walked link by link: a link's source field must belong to the table reached so
    // far, and its target table becomes the next one. For example, on Recepie, a link from a
    // Recepie field to a Group field requires the path's fields to be text fields of Group.
    for (const SearchPath& p : search.paths) {
        TableId here = table;
        for (const auto& [from, to] : p.links) {
            if (from.table != here)
                return bad(QStringLiteral("the link %1 is not a field of %2")
                               .arg(from.name(), tableDef(here).label));
            here = to.table;
        }
        if (p.fields.isEmpty())
            return bad(QStringLiteral("a search path without fields"));
        for (Field f : p.fields) {
            if (f.table != here || !f.def().isText())
                return bad(
                    QStringLiteral("%1 is not a text field of %2").arg(f.name(), tableDef(here).label));
        }
    }
    return Result::success();
}

Result found(sqlite3* db, TableId table, const Search& search, bool useIndex, QString& sqlText,
             QVariantList& params) {
    // The outputs are cleared first, so on any failure they are left empty.
    sqlText.clear();
    params.clear();
    Result r = validate(table, search);
    if (!r.ok())
        return r;
    // validate lets an empty path list through, so it is rejected here.
    if (search.paths.isEmpty())
        return Result::failure(ErrorCode::BadExpression, QStringLiteral("a search without paths"));
    // The text is folded once, in the same way as the stored text, so index matches and direct
    // comparisons agree.
    const QString folded = foldForSearch(search.text);
    Builder builder(db, folded, useIndex, params);
    QStringList sets;
    for (const SearchPath& p : search.paths)
        sets << builder.found(table, p, 0);
    sqlText = sets.join(QLatin1String(" UNION ALL "));
    return Result::success();
}

Result condition(sqlite3* db, TableId table, const QString& alias, const Search& search, bool useIndex,
                 QString& sqlText, QVariantList& params) {
    sqlText.clear();
    params.clear();
    // An inactive search, or one without paths, yields empty SQL and success, which the caller
    // takes as no filter.
    if (!search.active() || search.paths.isEmpty())
        return Result::success();
    QString sets;
    Result r = found(db, table, search, useIndex, sets, params);
    if (r.ok())
        sqlText = alias + QLatin1String(".rowid IN (") + sets + QLatin1Char(')');
    return r;
}

} // namespace search

} // namespace nm::store
