/*
 * Turns a view's settings into one SQL SELECT and runs it over the session's connection. The
 * setters only record the key, join, range, filter, search and related condition; query() builds
 * the text and its bound parameters from them, read() makes whole records of the result for
 * load(), and scanOnce() hands each row to a ViewCursor for scan(). Both paths first open every
 * table the view reads, try once through the search index, and, when that fails while a search is
 * active, try again comparing rows one by one. Their statements come from a per-view cache.
 */
#include "view.h"

#include "filter.h"
#include "relationmanager.h"
#include "sortkey.h"
#include "sqlutil.h"
#include "tablemanager.h"

#include <sqlite3.h>

namespace nm::store {

View::View(DataStore& store, TableId table, std::optional<Key> key)
    : m_store(store), m_table(table), m_key(key) {}

// The other field's table doubles as the switch that turns the join on. The fields are stored
// unchecked; query() refuses the join later when thisField is not of the view's table.
void View::setJoin(Field thisField, Field otherField) {
    m_join = otherField.table;
    m_joinThis = thisField;
    m_joinOther = otherField;
}

void View::setRange(std::optional<Field> field, QVariant value) {
    m_rangeField = field;
    m_rangeValue = std::move(value);
}

void View::setKey(std::optional<Key> key) {
    m_key = key;
}

// The expression is compiled against the view's table under the alias p and, when joined, the join
// table under j, so a filter can name fields of both. The results are stored only on success.
Result View::setFilter(const QString& expression) {
    QList<FilterScope> scope{{m_table, QStringLiteral("p")}};
    if (m_join)
        scope.append({*m_join, QStringLiteral("j")});
    QString sqlText;
    QVariantList params;
    Result r = compileFilter(expression, scope, sqlText, params);
    if (!r.ok())
        return r;
    m_filterSql = sqlText;
    m_filterParams = params;
    return r;
}

Result View::setSearch(const Search& search) {
    Result r = search::validate(m_table, search);
    if (r.ok())
        m_search = search;
    return r;
}

// A condition passes only when thisField belongs to the view's table and link and field belong to
// one table; nullopt clears it.
Result View::setRelated(std::optional<RelatedCondition> condition) {
    if (condition &&
        (condition->thisField.table != m_table || condition->link.table != condition->field.table))
        return Result::failure(ErrorCode::BadExpression,
                               QStringLiteral("%1 and %2 do not link %3 to %4")
                                   .arg(condition->thisField.name(), condition->link.name(),
                                        tableDef(m_table).label, tableDef(condition->field.table).label));
    m_related = std::move(condition);
    return Result::success();
}

// The view's table comes first, then the join and related-link tables, then each table a search
// path leads to. Only the search tables are checked against duplicates.
QList<TableId> View::tablesRead(const Search& search) const {
    QList<TableId> used{m_table};
    if (m_join)
        used << *m_join;
    if (m_related)
        used << m_related->link.table;
    if (search.active()) {
        for (const SearchPath& p : search.paths) {
            for (const auto& link : p.links) {
                if (!used.contains(link.second.table))
                    used << link.second.table;
            }
        }
    }
    return used;
}

// Stops at the first table that cannot be opened and returns that failure.
Result View::openTables(const Search& search) {
    for (TableId id : tablesRead(search)) {
        Result r = m_store.table(id).open();
        if (!r.ok())
            return r;
    }
    return Result::success();
}

sql::Statement View::statement(const QString& text) {
    // A list reads its view again and again with the same statements; a view whose conditions keep
    // changing would otherwise gather one for each.
    constexpr qsizetype kKept = 8;
    // At eight kept statements the whole cache is dropped, not only the oldest, so the ninth text
    // starts it afresh.
    if (m_prepared.size() >= kKept)
        m_prepared.clear();
    return sql::Statement(m_store.connection(), text, m_prepared);
}

Result View::load(QVector<ViewRow>& rows) {
    rows.clear();
    Result r = openTables(m_search);
    if (!r.ok())
        return r;
    r = read(rows, true);
    // A search index that cannot be read does not keep the rows from being found: they are compared
    // one by one instead.
    if (!r.ok() && m_search.active())
        r = read(rows, false);
    return r;
}

// Runs the search alone against the view's table, first through the index, then comparing rows. A
// statement that fails to prepare or step leaves its failure in r and the loop moves on, so when
// both attempts fail the second failure is returned. An inactive search returns the open result
// with an empty set.
Result View::matching(const Search& search, QSet<qint64>& rowIds) {
    rowIds.clear();
    Result r = openTables(search);
    if (!r.ok() || !search.active())
        return r;
    sqlite3* db = m_store.connection();
    for (bool useIndex : {true, false}) {
        QString text;
        QVariantList params;
        r = search::found(db, m_table, search, useIndex, text, params);
        if (!r.ok())
            return r;
        sql::Statement st(db, text);
        if (!st.ok()) {
            r = sql::failure(db, st.prepareCode());
            continue;
        }
        st.bindAll(params);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            rowIds.insert(st.int64(0));
        if (rc == SQLITE_DONE)
            return Result::success();
        // Rows found before the failed step are dropped so they do not mix with the next
        // attempt's.
        rowIds.clear();
        r = sql::failure(db, rc);
    }
    return r;
}

Result View::changeMarks(const Search& search, QList<qint64>& marks) {
    marks.clear();
    Result r = openTables(search);
    sqlite3* db = m_store.connection();
    for (TableId id : tablesRead(search)) {
        if (!r.ok())
            break;
        sql::Statement st =
            statement(QLatin1String("PRAGMA ") + sql::schemaName(id) + QLatin1String(".data_version"));
        if (!st.ok()) {
            r = sql::failure(db, st.prepareCode());
            break;
        }
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            r = sql::failure(db, rc);
            break;
        }
        marks << (rc == SQLITE_ROW ? st.int64(0) : 0);
    }
    return r;
}

// Column 0 is p.rowid, then the chosen fields in their order, or every field when none are chosen.
// With the join come j.rowid and every field of the join table. Any field, key or range handle of
// another table is refused. The range, filter, search and related conditions add their parameters
// in the order they join the WHERE list.
Result View::query(const QList<Field>& fields, bool withJoin, bool useIndex, QString& text,
                   QVariantList& params) const {
    const TableDef& t = tableDef(m_table);
    // The record positions the selected columns go to; every field when no projection is set.
    QList<int> read;
    QStringList columns;
    for (const Field f : fields) {
        if (f.table != m_table)
            return Result::failure(ErrorCode::Other, QStringLiteral("unknown field %1").arg(f.name()));
        const int i = f.index;
        read << i;
        columns << QLatin1String("p.") + sql::quoted(t.fields.at(i).column());
    }
    text = QLatin1String("SELECT p.rowid, ") +
           (read.isEmpty() ? sql::columnList(t, QStringLiteral("p")) : columns.join(QLatin1String(", ")));
    const TableDef* jt = m_join && withJoin ? &tableDef(*m_join) : nullptr;
    if (jt)
        text += QLatin1String(", j.rowid, ") + sql::columnList(*jt, QStringLiteral("j"));
    text += QLatin1String(" FROM ") + sql::tableRef(m_table) + QLatin1String(" AS p");
    // A LEFT JOIN keeps rows whose lookup finds nothing; their j columns read NULL, which read()
    // takes as no joined record.
    if (jt) {
        if (m_joinThis.table != m_table)
            return Result::failure(ErrorCode::Other,
                                   QStringLiteral("unknown join field %1").arg(m_joinThis.name()));
        const FieldDef& of = m_joinOther.def();
        const QString oc = QLatin1String("j.") + sql::quoted(of.column());
        // The lookup goes through the other table's key, which holds no blank or zero values.
        text += QLatin1String(" LEFT JOIN ") + sql::tableRef(*m_join) + QLatin1String(" AS j ON ") + oc +
                QLatin1String(" = p.") + sql::quoted(m_joinThis.def().column()) + QLatin1String(" AND ") +
                oc + (of.isText() ? QLatin1String(" <> ''") : QLatin1String(" <> 0"));
    }
    QStringList where;
    params.clear();
    if (m_key && m_key->table != m_table)
        return Result::failure(ErrorCode::Other, QStringLiteral("unknown key %1").arg(m_key->name()));
    const KeyDef* key = m_key ? &m_key->def() : nullptr;
    if (key)
        where << sql::keyCondition(t, *key, QStringLiteral("p"), /*usable=*/false);
    if (m_rangeField) {
        const int ri = m_rangeField->index;
        if (m_rangeField->table != m_table)
            return Result::failure(ErrorCode::Other,
                                   QStringLiteral("unknown range field %1").arg(m_rangeField->name()));
        // The value passes through a Record first so it is converted as the field would store it;
        // a text then compares by its sortKey through textEquals.
        Record probe(m_table);
        probe.setValue(ri, m_rangeValue);
        const FieldDef& rf = t.fields.at(ri);
        const QString col = QLatin1String("p.") + sql::quoted(rf.column());
        if (rf.isText()) {
            where << sql::textEquals(t, ri, QStringLiteral("p"));
            params << sortKey(probe.value(ri).toString());
        } else {
            where << col + QLatin1String(" = ?");
            params << probe.value(ri);
        }
        // Spelled out so that the key on the range field, which leaves blank and zero out, can serve it.
        const bool blank = rf.isText() ? probe.value(ri).toString().isEmpty() : probe.value(ri).toInt() == 0;
        // Example: a range value of 0 on a numeric field gives only "= ?", so zero rows still
        // match.
        if (!blank)
            where << col + (rf.isText() ? QLatin1String(" <> ''") : QLatin1String(" <> 0"));
    }
    if (!m_filterSql.isEmpty()) {
        where << m_filterSql;
        params += m_filterParams;
    }
    sqlite3* db = m_store.connection();
    if (m_search.active()) {
        QString searchSql;
        QVariantList searchParams;
        const Result r =
            search::condition(db, m_table, QStringLiteral("p"), m_search, useIndex, searchSql, searchParams);
        if (!r.ok())
            return r;
        where << searchSql;
        params += searchParams;
    }
    // An EXISTS over the link table aliased r: a row whose link equals p's thisField and is not
    // blank or zero, and whose field equals the one bound value. With present false it becomes NOT
    // EXISTS.
    if (m_related) {
        const FieldDef& link = m_related->link.def();
        const QString linkColumn = QLatin1String("r.") + sql::quoted(link.column());
        Record probe(m_related->field.table);
        probe.setValue(m_related->field.index, m_related->value);
        where << QLatin1String(m_related->present ? "EXISTS" : "NOT EXISTS") +
                     QLatin1String(" (SELECT 1 FROM ") + sql::tableRef(m_related->link.table) +
                     QLatin1String(" AS r WHERE ") + linkColumn + QLatin1String(" = p.") +
                     sql::quoted(m_related->thisField.def().column()) + QLatin1String(" AND ") + linkColumn +
                     (link.isText() ? QLatin1String(" <> ''") : QLatin1String(" <> 0")) +
                     QLatin1String(" AND r.") + sql::quoted(m_related->field.def().column()) +
                     QLatin1String(" = ?)");
        params << probe.value(m_related->field.index);
    }
    if (!where.isEmpty())
        text += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    // rowid ends every order, so rows with equal keys keep a fixed order; without a key it is the
    // only order.
    text += QLatin1String(" ORDER BY ");
    if (key)
        text += sql::keyOrder(t, *key, QStringLiteral("p")) + QLatin1String(", ");
    text += QLatin1String("p.rowid");
    return Result::success();
}

Result View::read(QVector<ViewRow>& rows, bool useIndex) {
    rows.clear();
    const TableDef& t = tableDef(m_table);
    QList<int> read;
    for (const Field f : m_fields)
        read << f.index;
    const TableDef* jt = m_join ? &tableDef(*m_join) : nullptr;
    QString text;
    QVariantList params;
    if (Result r = query(m_fields, true, useIndex, text, params); !r.ok())
        return r;
    sqlite3* db = m_store.connection();
    sql::Statement st = statement(text);
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    st.bindAll(params);
    // n counts the selected primary columns after rowid; with the join, j.rowid is column n+1 and
    // the joined fields begin at n+2. Example: with fields {NAME, NOTES}, n is 2, j.rowid is
    // column 3 and the joined fields start at 4.
    const int n = read.isEmpty() ? static_cast<int>(t.fields.size()) : static_cast<int>(read.size());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        ViewRow row{Record(m_table), std::nullopt};
        if (read.isEmpty()) {
            sql::readRecord(st, 1, row.primary);
        } else {
            // Only the chosen positions are set; the other fields keep the values of a new Record.
            for (int c = 0; c < read.size(); ++c) {
                const int i = read.at(c);
                row.primary.setValue(i, t.fields.at(i).isText() ? QVariant(st.text(c + 1))
                                                                : QVariant(st.int64(c + 1)));
            }
        }
        row.primary.setRowId(st.int64(0));
        if (jt && !st.isNull(n + 1)) {
            row.joined.emplace(*m_join);
            sql::readRecord(st, n + 2, *row.joined);
            row.joined->setRowId(st.int64(n + 1));
        }
        rows.append(std::move(row));
    }
    // A step error drops every row read so far, so the caller receives either all rows or none.
    if (rc != SQLITE_DONE) {
        rows.clear();
        return sql::failure(db, rc);
    }
    return Result::success();
}

} // namespace nm::store

namespace nm::store {

qint64 ViewCursor::rowId() const {
    return sqlite3_column_int64(m_stmt, 0);
}

// The 64-bit column is narrowed as a record holds it: a Long keeps its low 32 bits signed, a Byte
// its low 8 bits unsigned, other types go through a Record. Example: 300 in a Byte field gives 44.
qint64 ViewCursor::integer(int column) const {
    const Field f = m_fields.at(column);
    // Wrapped to the field's type as a record would hold it.
    const qint64 n = sqlite3_column_int64(m_stmt, column + 1);
    if (f.def().type == FieldType::Long)
        return static_cast<qint32>(n);
    if (f.def().type == FieldType::Byte)
        return static_cast<quint8>(n);
    Record probe(f.table);
    probe.setValue(f.index, n);
    return probe.value(f.index).toLongLong();
}

// Reads the column as UTF-16 in place; a null text gives an empty view. Only a text longer than
// the width or ending in a blank goes through fitText, whose result lives in that column's slot of
// m_cuts until the next row overwrites it.
QStringView ViewCursor::text(int column) const {
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column + 1));
    const qsizetype n = sqlite3_column_bytes16(m_stmt, column + 1) / qsizetype(sizeof(char16_t));
    const QStringView raw(p, p ? n : 0);
    const int width = m_fields.at(column).def().width;
    // Most stored texts fit already; only the others pay for the cut.
    if (raw.size() <= width && (raw.isEmpty() || raw.back() != u' '))
        return raw;
    QString& cut = m_cuts[column];
    cut = fitText(raw.toString(), width);
    return cut;
}

Result View::scan(const QList<Field>& fields, const std::function<void(const ViewCursor&)>& row) {
    Result r = openTables(m_search);
    if (!r.ok())
        return r;
    r = scanOnce(fields, true, row);
    // As load(): a search index that cannot be read leaves the rows to be compared one by one.
    if (!r.ok() && m_search.active())
        r = scanOnce(fields, false, row);
    return r;
}

// Unlike read(), this asks query() without the join and needs a field list, since the cursor's
// columns are places in that list. Each slot of m_cuts exists before the first row, and a failure
// after some rows returns only the failure.
Result View::scanOnce(const QList<Field>& fields, bool useIndex,
                      const std::function<void(const ViewCursor&)>& row) {
    if (fields.isEmpty())
        return Result::failure(ErrorCode::Other, QStringLiteral("a scan needs its fields"));
    QString text;
    QVariantList params;
    if (Result r = query(fields, false, useIndex, text, params); !r.ok())
        return r;
    sqlite3* db = m_store.connection();
    sql::Statement st = statement(text);
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    st.bindAll(params);
    ViewCursor cursor(st.get(), fields);
    cursor.m_cuts.resize(fields.size());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        row(cursor);
    if (rc != SQLITE_DONE)
        return sql::failure(db, rc);
    return Result::success();
}

} // namespace nm::store
