#pragma once
// Reads a table of text cells from a CSV file or from the first worksheet of an .xlsx workbook, one row
// at a time, so a long file is never held whole. No widgets here.
//
// CSV: UTF-8 with or without a byte order mark; the separator is a comma or a semicolon, whichever the
// first line holding either (outside quotes) has more of; fields may be quoted, with doubled quotes and
// line breaks inside; lines end with CR LF, LF or CR. A quoted field that starts with a single quote the
// program's CSV export put there against formula evaluation (see CsvWriter) reads back without it.
//
// XLSX: shared strings, inline strings, numbers (as written in the file), booleans (TRUE, FALSE) and
// formula results; cells left out of the XML leave their columns empty. The text escapes of the format
// (_x000D_ for a carriage return) are decoded.

#include <memory>
#include <QString>
#include <QStringList>

namespace nm::foods {

struct TableRow {
    int line = 0; // the line of the file where the row starts (CSV), or the worksheet's row number
    QStringList cells;
    QString error; // set when the row could not be read as text (invalid UTF-8)
};

class TableReader {
public:
    virtual ~TableReader() = default;
    // The next row; false at the end of the table or when reading failed (then error() says why).
    virtual bool next(TableRow& row) = 0;
    // Why the file could not be read; empty while all is well.
    virtual QString error() const = 0;
    // How far through the file reading has come, 0 to 1, for a progress bar.
    virtual double fraction() const = 0;

    // A reader for the file, by its suffix (.xlsx is a workbook, anything else is CSV). A file that
    // cannot be opened gives a reader whose error() says so and whose next() gives no row.
    static std::unique_ptr<TableReader> open(const QString& path);
};

// Whether the path names a workbook (.xlsx) rather than a CSV file.
bool isWorkbookPath(const QString& path);

} // namespace nm::foods
