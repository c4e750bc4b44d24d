/*
 * A buffer for one record of a table, holding a QVariant per field in field order, and the text
 * and date helpers it needs. Every value written through setValue is made to fit its field: text
 * is cut to the field's width in grapheme clusters and loses trailing blanks, and numbers wrap to
 * a byte or to 32 bits. Field handles from another table are refused with a warning; a read then
 * yields 0 or empty text and a write changes nothing. Dates and times pack into 32-bit integers
 * for the record layout.
 */
#include "record.h"

#include <QTextBoundaryFinder>

namespace nm::store {

namespace {

// A blank field is an empty string for text and zero for every other type.
QVariant blankValue(const FieldDef& f) {
    return f.isText() ? QVariant(QString()) : QVariant(qint32(0));
}

// Keeps the low 8 bits for a Byte and the low 32 bits, read as signed, for anything else: 300 as a
// Byte is 44, and 0xFFFFFFFF as a 32-bit field is -1.
qint32 wrapInteger(FieldType type, qint64 v) {
    if (type == FieldType::Byte)
        return static_cast<qint32>(static_cast<quint8>(v & 0xFF));
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(v) & 0xFFFFFFFFu));
}

} // namespace

int textLength(const QString& text) {
    // Every line break counts once: CR LF and a lone LF are both one grapheme.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each call moves to the next boundary after the start, so the count is the number of
    // clusters; an empty text gives 0.
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString leftText(const QString& text, int count) {
    if (count <= 0)
        return {};
    // A text's size in UTF-16 units is never below its cluster count, so a text no longer than
    // count units fits whole without a scan.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer clusters than count: the whole text is the answer.
        if (next < 0)
            return text;
        cut = next;
    }
    return text.left(cut);
}

QString fitText(const QString& text, int width) {
    // Cut at a grapheme boundary, so neither a surrogate pair nor a base letter with its combining
    // marks is split; widths count what the user sees as characters.
    QString s = leftText(text, width);
    // Trailing blanks are dropped after the cut, so "ab  c" at width 4 becomes "ab  " and then
    // "ab".
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    if (end < s.size())
        s.truncate(end);
    return s;
}

// One blank value per field, so every index below the field count is valid from the start.
Record::Record(TableId table) : m_table(table) {
    const auto& fields = def().fields;
    m_values.reserve(fields.size());
    for (const FieldDef& f : fields)
        m_values.append(blankValue(f));
}

bool Record::owns(Field field) const {
    if (field.table == m_table)
        return true;
    qWarning("Record: field %s is not one of table %s", qPrintable(field.name()), qPrintable(def().label));
    return false;
}

qint32 Record::integer(Field field) const {
    return owns(field) ? m_values.at(field.index).toInt() : 0;
}

QString Record::text(Field field) const {
    return owns(field) ? m_values.at(field.index).toString() : QString();
}

// A qint64 is taken so that wrapping to the field's type happens in setValue.
void Record::setInteger(Field field, qint64 v) {
    if (owns(field))
        setValue(field.index, QVariant(v));
}

void Record::setText(Field field, const QString& v) {
    if (owns(field))
        setValue(field.index, QVariant(v));
}

void Record::setValue(int index, const QVariant& v) {
    if (index < 0 || index >= m_values.size())
        return;
    const FieldDef& f = def().fields.at(index);
    if (f.isText()) {
        m_values[index] = v.isNull() ? QString() : fitText(v.toString(), f.width);
    } else {
        bool ok = false;
        qint64 n = v.toLongLong(&ok);
        if (!ok)
            n = static_cast<qint64>(v.toDouble());
        m_values[index] = wrapInteger(f.type, n);
    }
}

// The row ID is reset too, so the cleared buffer no longer refers to a stored row.
void Record::clear() {
    const auto& fields = def().fields;
    for (int i = 0; i < fields.size(); ++i)
        m_values[i] = blankValue(fields.at(i));
    m_rowId = 0;
}

// Values compare through toString or toInt, by field type, so variants holding different integer
// types but the same number are equal; the row ID is not compared.
bool Record::operator==(const Record& o) const {
    if (m_table != o.m_table)
        return false;
    const auto& fields = def().fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).isText()) {
            if (m_values.at(i).toString() != o.m_values.at(i).toString())
                return false;
        } else if (m_values.at(i).toInt() != o.m_values.at(i).toInt()) {
            return false;
        }
    }
    return true;
}

// Year in the high 16 bits, then month and day a byte each; an invalid date packs to 0, which
// unpacks to an invalid QDate.
qint32 Record::packDate(const QDate& d) {
    if (!d.isValid())
        return 0;
    return static_cast<qint32>((static_cast<quint32>(d.year()) << 16) |
                               (static_cast<quint32>(d.month()) << 8) | static_cast<quint32>(d.day()));
}

QDate Record::unpackDate(qint32 v) {
    const auto u = static_cast<quint32>(v);
    return QDate(static_cast<int>(u >> 16), static_cast<int>((u >> 8) & 0xFF), static_cast<int>(u & 0xFF));
}

// Hour, minute and second take a byte each, and the low byte holds hundredths, so milliseconds are
// lost: 12:30:15.678 unpacks as 12:30:15.670. Midnight and an invalid time both pack to 0.
qint32 Record::packTime(const QTime& t) {
    if (!t.isValid())
        return 0;
    const auto u = (static_cast<quint32>(t.hour()) << 24) | (static_cast<quint32>(t.minute()) << 16) |
                   (static_cast<quint32>(t.second()) << 8) | static_cast<quint32>(t.msec() / 10);
    return static_cast<qint32>(u);
}

QTime Record::unpackTime(qint32 v) {
    const auto u = static_cast<quint32>(v);
    return QTime(static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 0xFF),
                 static_cast<int>((u >> 8) & 0xFF), static_cast<int>(u & 0xFF) * 10);
}

} // namespace nm::store
