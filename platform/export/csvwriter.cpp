/*
 * Writes a table as CSV text through writeBytes, one record at a time, built in the reused m_line
 * buffer. begin must come first: it fixes the column count that pads or cuts every later row, and
 * it writes the byte order mark, the titles and the headings. finish writes nothing more.
 */
#include "csvwriter.h"

#include <QIODevice>

namespace nm::platform {

CsvWriter::CsvWriter(QIODevice* device, bool byteOrderMark) : m_device(device), m_bom(byteOrderMark) {}

bool CsvWriter::looksLikeFormula(const QString& text) {
    // A tab or carriage return counts as well, because some programs drop it before they look for
    // a formula.
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

bool CsvWriter::needsProtection(const QString& text) {
    // Leading single quotes are skipped before the check. "''=1" leaves "=1" and gets one more
    // quote, while "'abc" stays as it is.
    qsizetype quotes = 0;
    while (quotes < text.size() && text.at(quotes) == u'\'')
        ++quotes;
    return looksLikeFormula(text.mid(quotes));
}

void CsvWriter::appendField(QByteArray& out, const QString& text) {
    const bool formula = needsProtection(text);
    // A protected field is always quoted, so the added quote ends up inside the quotes.
    bool quote = formula || (!text.isEmpty() && (text.front() == u' ' || text.back() == u' '));
    for (QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    const QByteArray utf8 = formula ? "'" + text.toUtf8() : text.toUtf8();
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    // A quote byte never occurs inside a multi-byte UTF-8 sequence, so doubling quote bytes
    // doubles exactly the quote characters.
    for (char b : utf8) {
        if (b == '"')
            out += '"';
        out += b;
    }
    out += '"';
}

ExportResult CsvWriter::writeRecord(const QStringList& cells, qsizetype fields) {
    m_line.clear();
    // Missing cells become empty fields and extra cells are dropped. With 3 fields and the cells
    // {"a"}, the record is a,, followed by CRLF.
    for (qsizetype i = 0; i < fields; ++i) {
        if (i > 0)
            m_line += ',';
        if (i < cells.size())
            appendField(m_line, cells.at(i));
    }
    m_line += "\r\n";
    return writeBytes(m_device, m_line);
}

// The row count is not needed for CSV.
ExportResult CsvWriter::begin(const ExportTable& table, qsizetype) {
    m_columns = table.columns.size();
    if (m_bom) {
        if (ExportResult r = writeBytes(m_device, QByteArrayLiteral("\xEF\xBB\xBF")); !r)
            return r;
    }
    for (const QString& title : table.titles)
        if (ExportResult r = writeRecord({title}, 1); !r)
            return r;
    // The headings take the full column width, so they line up with the rows.
    if (table.hasHeadings()) {
        QStringList headings;
        for (const ExportColumn& c : table.columns)
            headings << c.header;
        return writeRecord(headings, m_columns);
    }
    return ExportResult::success();
}

ExportResult CsvWriter::writeRow(const QStringList& cells) {
    return writeRecord(cells, m_columns);
}

ExportResult CsvWriter::finish() {
    return ExportResult::success();
}

} // namespace nm::platform
