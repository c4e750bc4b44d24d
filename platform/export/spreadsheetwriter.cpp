/*
 * Writes the table as an .xlsx workbook built with libxlsxwriter in a private temporary folder,
 * then copies the finished file to the target device. begin checks the column and row limits,
 * opens the workbook in constant-memory mode and sets up the page. It then creates one shared
 * format per alignment and the column widths, and writes the title rows and the heading row.
 * writeRow appends data rows through writeCells, which advances the row counter kept in Workbook.
 * finish closes the workbook and streams the file to the device. Dropping the Workbook on any
 * failure closes the library's workbook and removes the folder with its file.
 */
#include "spreadsheetwriter.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace nm::platform {

// Owns every piece of library state for one export, so destroying it ends the export at whatever
// stage it reached.
struct SpreadsheetWriter::Workbook {
    QTemporaryDir dir;
    QByteArray path;
    QByteArray tmpdir;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    // Entry c is the format for column c. Columns with the same alignment share one pointer, and
    // the formats belong to the workbook.
    QVector<lxw_format*> cellFormats;
    QVector<lxw_format*> headingFormats;
    qsizetype columns = 0;
    qsizetype row = 0; // the next row to write, from 0

    // Runs before the members are destroyed, so the library closes its files before dir removes
    // the folder.
    ~Workbook() {
        if (book)
            workbook_close(book); // frees it; the half-made file goes with the folder
    }
};

namespace {

// Text too long and sheet index errors count as limits the report broke; every other library error
// counts as a write failure.
ExportResult libraryError(const char* what, lxw_error error) {
    const ExportError kind =
        error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED || error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE
            ? ExportError::LimitExceeded
            : ExportError::CannotWrite;
    return ExportResult::failure(kind, QStringLiteral("The spreadsheet could not be written (%1): %2")
                                           .arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(error))));
}

ExportResult tooManyRows() {
    return ExportResult::failure(ExportError::LimitExceeded,
                                 QStringLiteral("A spreadsheet holds at most %1 rows; the report has more.")
                                     .arg(SpreadsheetWriter::kMaxRows));
}

// Centre wins over right, and anything else is left. For example, AlignHCenter|AlignRight gives
// centre.
uint8_t alignment(Qt::Alignment align) {
    if (align & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    if (align & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_LEFT;
}

} // namespace

SpreadsheetWriter::SpreadsheetWriter(QIODevice* device) : m_device(device) {}

SpreadsheetWriter::~SpreadsheetWriter() = default;

// Drops the characters spreadsheet sheet names forbid and any control character, strips
// apostrophes at both ends and cuts to 31 UTF-16 units. For example, "Q1/Q2: 'Sales'" becomes
// "Q1Q2 'Sales".
QString SpreadsheetWriter::sheetName(const QString& name) {
    QString s;
    for (QChar c : name)
        if (!QStringView(u"[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            s += c;
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    s = s.left(31);
    // A cut between the halves of a surrogate pair would leave a lone high surrogate, which UTF-8
    // cannot encode.
    if (s.size() == 31 && s.back().isHighSurrogate())
        s.chop(1);
    // Only a name that is empty or all spaces falls back; any other name keeps its spaces.
    return s.trimmed().isEmpty() ? QStringLiteral("Sheet1") : s;
}

ExportResult SpreadsheetWriter::begin(const ExportTable& table, qsizetype rowCount) {
    if (table.columns.size() > kMaxColumns)
        return ExportResult::failure(
            ExportError::LimitExceeded,
            QStringLiteral("A spreadsheet holds at most %1 columns; the report has %2.")
                .arg(kMaxColumns)
                .arg(table.columns.size()));
    // Titles, the heading row and the data all take rows. With two titles and headings, rowCount
    // may be at most kMaxRows − 3.
    const qsizetype needed = table.titles.size() + (table.hasHeadings() ? 1 : 0) + rowCount;
    if (needed > kMaxRows)
        return ExportResult::failure(
            ExportError::LimitExceeded,
            QStringLiteral("A spreadsheet holds at most %1 rows; the report needs %2.")
                .arg(kMaxRows)
                .arg(needed));
    // Held locally so every early return below destroys it; m_book takes it only once the columns
    // are set up.
    auto wb = std::make_unique<Workbook>();
    if (!wb->dir.isValid())
        return ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("No temporary folder for the spreadsheet: %1").arg(wb->dir.errorString()));
    wb->path = QFile::encodeName(wb->dir.filePath(QStringLiteral("report.xlsx")));
    wb->tmpdir = QFile::encodeName(wb->dir.path());
    lxw_workbook_options options{};
    // In constant-memory mode the library writes each finished row to temporary files, so rows
    // must arrive in ascending order, as writeCells keeps them. tmpdir places those files inside
    // the private folder.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = wb->tmpdir.data();
    options.use_zip64 = LXW_FALSE;
    wb->book = workbook_new_opt(wb->path.constData(), &options);
    if (!wb->book)
        return ExportResult::failure(ExportError::CannotWrite,
                                     QStringLiteral("The spreadsheet could not be started."));
    // A name the library rejects would make workbook_add_worksheet return null.
    const QByteArray name = sheetName(table.name).toUtf8();
    wb->sheet = workbook_add_worksheet(wb->book, name.constData());
    if (!wb->sheet)
        return ExportResult::failure(ExportError::CannotWrite,
                                     QStringLiteral("The worksheet could not be added."));
    wb->columns = table.columns.size();

    const ExportPage page = exportPage(table.options);
    if (page.portrait)
        worksheet_set_portrait(wb->sheet);
    else
        worksheet_set_landscape(wb->sheet);
    // Only an A4 paper type sets a paper code; any other paper type leaves the worksheet's
    // default.
    if (table.options.paperType.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0)
        worksheet_set_paper(wb->sheet, 9);
    // The options give millimetres and the library takes inches. For example, 20 mm becomes about
    // 0.79 in.
    constexpr double inch = 25.4;
    worksheet_set_margins(wb->sheet, page.leftMm / inch, page.rightMm / inch, page.topMm / inch,
                          page.bottomMm / inch);
    // Header codes for a centred "page / pages", as in the printed report.
    if (table.options.pageNo != 0)
        if (lxw_error e = worksheet_set_footer(wb->sheet, "&C&P / &N"); e != LXW_NO_ERROR)
            return libraryError("footer", e);

    // One format per distinct look: the library looks a duplicate format up in its table at every cell
    // written with it, while a format of its own keeps its index after the first.
    lxw_format* cellByAlign[3] = {};
    // Indexed by look: 0 is left, 1 centre, 2 right.
    lxw_format* headingByAlign[3] = {};
    for (const ExportColumn& c : table.columns) {
        const uint8_t align = alignment(c.align);
        // For columns aligned left, right, left, only two cell formats and two heading formats are
        // created.
        const int look = align == LXW_ALIGN_CENTER ? 1 : align == LXW_ALIGN_RIGHT ? 2 : 0;
        if (!cellByAlign[look]) {
            lxw_format* cell = workbook_add_format(wb->book);
            lxw_format* heading = workbook_add_format(wb->book);
            if (!cell || !heading)
                return ExportResult::failure(ExportError::CannotWrite,
                                             QStringLiteral("Out of memory for the spreadsheet."));
            format_set_align(cell, align);
            format_set_align(heading, align);
            format_set_bold(heading);
            format_set_bottom(heading, LXW_BORDER_THIN);
            cellByAlign[look] = cell;
            headingByAlign[look] = heading;
        }
        lxw_format* cell = cellByAlign[look];
        wb->cellFormats << cell;
        wb->headingFormats << headingByAlign[look];
        // One entry is appended per column, so the last index is this column's number.
        const auto col = lxw_col_t(wb->cellFormats.size() - 1);
        // The width is clamped to 1..255 characters plus one for padding, so 0 gives 2 and 300
        // gives 256. The format becomes the column's default.
        if (lxw_error e =
                worksheet_set_column(wb->sheet, col, col, double(qBound(1, c.widthChars, 255)) + 1.0, cell);
            e != LXW_NO_ERROR)
            return libraryError("column width", e);
    }
    m_book = std::move(wb);

    // Titles sit in the first column, centred across all of them, so no cell merging is needed.
    for (qsizetype i = 0; i < table.titles.size(); ++i) {
        // Each title gets its own format; the first is bold at 14 points.
        lxw_format* f = workbook_add_format(m_book->book);
        if (!f)
            return ExportResult::failure(ExportError::CannotWrite,
                                         QStringLiteral("Out of memory for the spreadsheet."));
        format_set_align(f, LXW_ALIGN_CENTER_ACROSS);
        if (i == 0) {
            format_set_bold(f);
            format_set_font_size(f, 14);
        }
        if (m_book->row >= kMaxRows)
            return tooManyRows();
        const auto row = lxw_row_t(m_book->row);
        if (ExportResult r = writeText(row, 0, table.titles.at(i), f); !r)
            return r;
        // Blank cells with the same centre-across format extend the centring over every column;
        // without them the title would centre within the first column only.
        for (qsizetype c = 1; c < m_book->columns; ++c)
            if (lxw_error e = worksheet_write_blank(m_book->sheet, row, lxw_col_t(c), f); e != LXW_NO_ERROR)
                return libraryError("title", e);
        ++m_book->row;
    }
    if (table.hasHeadings()) {
        QStringList headings;
        for (const ExportColumn& c : table.columns)
            headings << c.header;
        // Taken before writeCells advances the row counter.
        const auto headingRow = lxw_row_t(m_book->row);
        if (ExportResult r = writeCells(headings, true); !r)
            return r;
        // Makes the heading row print again at the top of every page.
        if (lxw_error e = worksheet_repeat_rows(m_book->sheet, headingRow, headingRow); e != LXW_NO_ERROR)
            return libraryError("heading row", e);
    }
    return ExportResult::success();
}

// The length is checked in UTF-16 units before conversion. The message counts from 1, so row 0,
// column 2 reads "Row 1, column 3".
ExportResult SpreadsheetWriter::writeText(unsigned row, qsizetype column, const QString& text,
                                          lxw_format* format) {
    if (text.size() > kMaxTextLength)
        return ExportResult::failure(
            ExportError::LimitExceeded,
            QStringLiteral("Row %1, column %2 holds %3 characters; a spreadsheet cell holds at most %4.")
                .arg(qsizetype(row) + 1)
                .arg(column + 1)
                .arg(text.size())
                .arg(kMaxTextLength));
    const QByteArray utf8 = text.toUtf8();
    if (lxw_error e = worksheet_write_string(m_book->sheet, lxw_row_t(row), lxw_col_t(column),
                                             utf8.constData(), format);
        e != LXW_NO_ERROR)
        return libraryError("cell", e);
    return ExportResult::success();
}

// Visits every column. Cells beyond the column count are ignored and missing ones count as empty.
ExportResult SpreadsheetWriter::writeCells(const QStringList& cells, bool heading) {
    if (m_book->row >= kMaxRows)
        return tooManyRows();
    const auto row = lxw_row_t(m_book->row);
    const qsizetype n = std::min(cells.size(), m_book->columns);
    for (qsizetype c = 0; c < m_book->columns; ++c) {
        lxw_format* format = heading ? m_book->headingFormats.at(c) : m_book->cellFormats.at(c);
        // An empty data cell is left unwritten, and the column's default format still applies to
        // it.
        if (c < n && !cells.at(c).isEmpty()) {
            if (ExportResult r = writeText(row, c, cells.at(c), format); !r)
                return r;
        } else if (heading) {
            if (lxw_error e = worksheet_write_blank(m_book->sheet, row, lxw_col_t(c), format);
                e != LXW_NO_ERROR)
                return libraryError("cell", e);
        }
    }
    // Advances only after the whole row succeeded.
    ++m_book->row;
    return ExportResult::success();
}

ExportResult SpreadsheetWriter::writeRow(const QStringList& cells) {
    if (!m_book)
        return ExportResult::failure(ExportError::CannotWrite,
                                     QStringLiteral("The spreadsheet was not started."));
    return writeCells(cells, false);
}

// Moving the workbook out leaves the writer spent: a second finish reports that nothing was
// started. Any return below destroys wb and with it the folder.
ExportResult SpreadsheetWriter::finish() {
    if (!m_book)
        return ExportResult::failure(ExportError::CannotWrite,
                                     QStringLiteral("The spreadsheet was not started."));
    std::unique_ptr<Workbook> wb = std::move(m_book);
    const lxw_error closed = workbook_close(wb->book);
    // Cleared so the destructor does not close the workbook a second time.
    wb->book = nullptr;
    if (closed != LXW_NO_ERROR)
        return libraryError("closing", closed);
    // The file exists only after workbook_close, which writes the whole archive.
    QFile made(QFile::decodeName(wb->path));
    if (!made.open(QIODevice::ReadOnly))
        return ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The spreadsheet could not be read back: %1").arg(made.errorString()));
    while (!made.atEnd()) {
        const QByteArray chunk = made.read(256 * 1024);
        // An empty read at a point short of the end is only an error when the file reports one.
        if (chunk.isEmpty() && made.error() != QFileDevice::NoError)
            return ExportResult::failure(
                ExportError::CannotWrite,
                QStringLiteral("The spreadsheet could not be read back: %1").arg(made.errorString()));
        // Streams in 256 KiB pieces so the whole file is never held in memory at once.
        if (ExportResult r = writeBytes(m_device, chunk); !r)
            return r;
    }
    return ExportResult::success();
}

} // namespace nm::platform
