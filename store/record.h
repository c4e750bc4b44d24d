#pragma once
// A record buffer: one value per field of a table, in field order.

#include "tables.h"

#include <QDate>
#include <QTime>
#include <QVariant>
#include <QVector>

namespace nm::store {

class Record {
public:
    explicit Record(TableId table);

    TableId table() const { return m_table; }
    const TableDef& def() const { return tableDef(m_table); }

    // Field access by handle (a field of this record's table) or by index.
    // Text is kept without trailing blanks and cut to its width on set; numbers wrap to their type.
    qint32 integer(Field field) const;
    QString text(Field field) const;
    QVariant value(int index) const { return m_values.at(index); }
    void setInteger(Field field, qint64 v);
    void setText(Field field, const QString& v);
    void setValue(int index, const QVariant& v);

    void clear(); // every field blank or zero
    bool operator==(const Record& o) const;
    bool operator!=(const Record& o) const { return !(*this == o); }

    // Position of the stored row this buffer was read from or written to; 0 when none.
    qint64 rowId() const { return m_rowId; }
    void setRowId(qint64 id) { m_rowId = id; }

    // DATE and TIME values in the packed 32-bit forms of the record layout.
    static qint32 packDate(const QDate& d);
    static QDate unpackDate(qint32 v);
    static qint32 packTime(const QTime& t);
    static QTime unpackTime(qint32 v);

private:
    bool owns(Field field) const;

    TableId m_table;
    QVector<QVariant> m_values;
    qint64 m_rowId = 0;
};

// The number of characters of text as every field width counts them: grapheme clusters, so a surrogate
// pair, a letter with its combining marks and a CR LF line break are one character each.
int textLength(const QString& text);
// The first count characters of text (counted as textLength does); all of it when shorter.
QString leftText(const QString& text, int count);
// Cuts text to at most width characters (never inside a character) and drops trailing blanks.
QString fitText(const QString& text, int width);

} // namespace nm::store
