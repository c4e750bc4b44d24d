#pragma once
// CSV as RFC 4180 describes it: records end with CRLF, a field is quoted when it holds a comma, a
// quote, a line break or leading or trailing blanks, and quotes inside are doubled. Text is UTF-8,
// preceded by a byte order mark so spreadsheet programs do not guess another encoding.
// The title lines come first, one field each, then the headings (when any column has one), then
// the rows.
//
// A spreadsheet that opens the file must show every cell as the text it is and never run it: a cell
// that starts with =, +, - or @ would be taken for a formula (=HYPERLINK(...) becomes a live link),
// and some programs drop a leading tab or carriage return before they look. Such a cell is written
// with a single quote in front, inside a quoted field: "'=HYPERLINK(...)". That is the common escape
// for CSV; spreadsheets show the cell as text, the quote included, and evaluate nothing. It applies
// to every leading minus, so a name such as "-5" reads "'-5": a minus may begin a formula too. A text
// that already begins with single quotes and then one of those characters gets one more ("''=1"), so a
// reader that takes the first quote off every quoted field that begins like that (a quote, then a text
// needsProtection() is true of) gets every text back as it was.

#include "tablewriter.h"

#include <QByteArray>

namespace nm::platform {

class CsvWriter : public TableWriter {
public:
    explicit CsvWriter(QIODevice* device, bool byteOrderMark = true);

    ExportResult begin(const ExportTable& table, qsizetype rowCount) override;
    ExportResult writeRow(const QStringList& cells) override;
    ExportResult finish() override;

    // Appends one field, quoted where needed, with the quote in front of a formula look-alike.
    static void appendField(QByteArray& out, const QString& text);
    // Whether a spreadsheet could take the text for a formula: it starts with = + - @ tab or CR.
    static bool looksLikeFormula(const QString& text);
    // Whether the text gets the quote in front: it looks like a formula once its leading quotes are left out.
    static bool needsProtection(const QString& text);

private:
    ExportResult writeRecord(const QStringList& cells, qsizetype fields);

    QIODevice* m_device;
    bool m_bom;
    qsizetype m_columns = 0;
    QByteArray m_line;
};

} // namespace nm::platform
