#pragma once
// A view walks a table in a key's order, optionally outer-joined to one lookup table, limited by a range
// on a field and by a filter expression. Rows load whole.

#include "datastore.h"
#include "record.h"
#include "result.h"
#include "search.h"
#include "sqlutil.h"

#include <functional>
#include <optional>
#include <QSet>
#include <QVector>

struct sqlite3_stmt;

namespace nm::store {

// Rows that have (or, with `present` false, have not) a record of another table whose `link` equals the
// row's `thisField` and whose `field` equals `value`: recipes that use a food, through their ingredients.
struct RelatedCondition {
    Field link;
    Field thisField;
    Field field;
    QVariant value;
    bool present = true;
};

struct ViewRow {
    Record primary;
    std::optional<Record> joined; // empty when the join found no record
};

// One row of a scan: the values of the fields asked for, by their place in that list. Texts are cut to
// their field's width and lose trailing blanks, as a record keeps them; a text view lasts until the
// next row.
class ViewCursor {
public:
    qint64 rowId() const;
    qint64 integer(int column) const;
    QStringView text(int column) const;

private:
    friend class View;
    ViewCursor(sqlite3_stmt* stmt, const QList<Field>& fields) : m_stmt(stmt), m_fields(fields) {}
    sqlite3_stmt* m_stmt;
    const QList<Field>& m_fields;
    mutable QList<QString> m_cuts; // texts that had to be cut, by column
};

class View {
public:
    // Without a key the rows come in the order they were stored.
    View(DataStore& store, TableId table, std::optional<Key> key);

    // Outer join: each row's joined record is the one of the other field's table whose `otherField`
    // equals this row's `thisField` (Food -> Group on FOO:KEYIDGROUP = GRP:KEYIDGROUP, RecepieIng -> Food).
    void setJoin(Field thisField, Field otherField);
    // Rows whose field equals value; no field clears.
    void setRange(std::optional<Field> field, QVariant value);
    // Filter text such as "(FOO:BloodA = 4 OR FOO:BloodA = 1) AND FOO:BloodO = 2"; empty clears.
    // Parsed into a tree over known field names; unknown fields or malformed text give BadExpression
    // with a text naming what was refused, and leave the previous filter in place.
    Result setFilter(const QString& expression);
    // Reads only these fields of the table (the rest stay blank or zero), for a list that shows a few
    // fields of wide records; empty reads every field.
    void setFields(QList<Field> fields) { m_fields = std::move(fields); }
    // Rows in which the search's text occurs, case and accents ignored; an empty text clears. Refuses
    // paths that do not lead to text fields, leaving the previous search in place.
    Result setSearch(const Search& search);
    const Search& search() const { return m_search; }
    Result setRelated(std::optional<RelatedCondition> condition);
    void setKey(std::optional<Key> key);
    std::optional<Key> key() const { return m_key; }

    // Every row, in key order; records whose key fields are all blank or zero are left out.
    Result load(QVector<ViewRow>& rows);

    // The same rows in the same order, without the join, reading only `fields` of the view's table and
    // building no records: for a list that keeps a few values of many rows. Each row goes to `row` as it
    // is read; on a failure the rows given so far are to be dropped.
    Result scan(const QList<Field>& fields, const std::function<void(const ViewCursor&)>& row);

    // The rowids of the view's table whose records the search finds, whatever the view's own conditions.
    Result matching(const Search& search, QSet<qint64>& rowIds);
    // Marks of the files the view and the search read, as they stand: they differ later once another
    // session or program has stored anything in them.
    Result changeMarks(const Search& search, QList<qint64>& marks);

private:
    Result read(QVector<ViewRow>& rows, bool useIndex);
    Result query(const QList<Field>& fields, bool withJoin, bool useIndex, QString& text,
                 QVariantList& params) const;
    Result scanOnce(const QList<Field>& fields, bool useIndex,
                    const std::function<void(const ViewCursor&)>& row);
    QList<TableId> tablesRead(const Search& search) const;
    Result openTables(const Search& search);
    // The view's statement for `text`, compiled once and kept while the view reads the same few ones.
    sql::Statement statement(const QString& text);
    struct Compiled;
    DataStore& m_store;
    TableId m_table;
    std::optional<Key> m_key;
    std::optional<TableId> m_join;
    Field m_joinThis{}, m_joinOther{};
    std::optional<Field> m_rangeField;
    QVariant m_rangeValue;
    QList<Field> m_fields;
    QString m_filterSql;
    QVariantList m_filterParams;
    Search m_search;
    std::optional<RelatedCondition> m_related;
    sql::StatementCache m_prepared;
};

} // namespace nm::store
