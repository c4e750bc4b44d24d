/*
 * Lays a table out on the pages of a paged paint device and paints it. setUpPage applies the
 * options' paper and margins to the device. measure works out, from the device's size, the cell
 * font, column positions, title heights and rows per page. paintPage draws one page from those
 * figures. paint drives the pages, reports progress and maps each failure onto an ExportResult.
 * When the device is a printer writing PDF into a file, paint hands over to paintToFile, which
 * calls paint again with a PDF writer on a SafeFile.
 */
#include "printlayout.h"

#include "platform/safefile.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace nm::platform {

// Device-unit figures that measure computes once and paintPage reads for every page.
struct PrintLayout::Metrics {
    QFont cellFont;
    QFont headingFont;
    QVector<QFont> titleFonts;
    QVector<double> titleHeights;
    QVector<double> columnLeft;
    QVector<double> columnWidth;
    double width = 0;
    double height = 0;
    double padding = 0;
    double rowHeight = 0;
    double rowsTop = 0;   // where the first row of a page starts
    double footerTop = 0; // where the page number line starts
    bool headings = false;
    qsizetype rowsPerPage = 0;
    int pages = 0;
};

namespace {

// "\r\n" is replaced first so it becomes one space rather than two; every remaining line break or
// tab becomes a space, so a cell or title stays on one line.
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

// Centre wins over right, so AlignRight|AlignHCenter gives centre. Vertical flags are dropped
// because paintPage adds AlignVCenter itself.
Qt::Alignment horizontal(Qt::Alignment align) {
    if (align & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (align & Qt::AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

PrintLayout::PrintLayout(ExportTable table, const RowSource& rows, QFont font)
    : m_table(std::move(table)), m_rows(rows), m_font(std::move(font)) {}

bool PrintLayout::setUpPage(QPagedPaintDevice& device, const ExportOptions& options) {
    const ExportPage page = exportPage(options);
    const double shortSide = std::min(page.widthMm, page.heightMm);
    const double longSide = std::max(page.widthMm, page.heightMm);
    // The size is always given short side × long side, with orientation applied separately.
    // FuzzyMatch lets a size close to a standard paper take that paper's size.
    QPageSize size(QSizeF(shortSide, longSide), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    // A4 named with exactly 210 × 297 uses the standard A4 size.
    if (options.paperType.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0 && shortSide == 210 &&
        longSide == 297)
        size = QPageSize(QPageSize::A4);
    const QPageLayout::Orientation orientation =
        page.portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    const QMarginsF margins(page.leftMm, page.topMm, page.rightMm, page.bottomMm);
    if (device.setPageLayout(QPageLayout(size, orientation, margins, QPageLayout::Millimeter)))
        return true;
    // A printer with wider unprintable edges refuses the margins; keep its own then.
    return device.setPageSize(size) && device.setPageOrientation(orientation);
}

PrintLayout::Metrics PrintLayout::measure(QPagedPaintDevice& device) const {
    Metrics m;
    // The device's width and height in device units; all later figures use these units.
    m.width = device.width();
    m.height = device.height();
    m.headings = m_table.hasHeadings();

    long long chars = 0;
    // Each column counts at least one character, so a zero or negative width still gets a share,
    // and chars is above zero whenever there are columns.
    for (const ExportColumn& c : m_table.columns)
        chars += std::max(c.widthChars, 1);
    const auto columns = double(m_table.columns.size());

    // The largest size from 10 points down to 5 at which every column's characters fit across.
    m.cellFont = m_font;
    double points = 10;
    // The size steps down by 0.5 points. Each column needs its characters plus one for padding, so
    // three columns of 10 need 33 average widths. If nothing fits, the loop ends at 5 points,
    // which is then used.
    for (; points > 5; points -= 0.5) {
        m.cellFont.setPointSizeF(points);
        const QFontMetricsF fm(m.cellFont, &device);
        const double need = double(chars) * fm.averageCharWidth() + columns * fm.averageCharWidth();
        if (need <= m.width)
            break;
    }
    m.cellFont.setPointSizeF(points);
    const QFontMetricsF cell(m.cellFont, &device);
    m.padding = cell.averageCharWidth() / 2;
    // A row is 1.2 font heights, rounded up, leaving room above and below the text.
    m.rowHeight = std::ceil(cell.height() * 1.2);
    m.headingFont = m.cellFont;
    m.headingFont.setBold(true);

    double used = 0;
    for (const ExportColumn& c : m_table.columns) {
        // Columns share the full width in proportion to their characters, whatever font was
        // chosen; widths 10 and 30 on 800 units give 200 and 600.
        const double w = m.width * double(std::max(c.widthChars, 1)) / double(chars);
        m.columnLeft << used;
        m.columnWidth << w;
        used += w;
    }

    double y = 0;
    for (qsizetype i = 0; i < m_table.titles.size(); ++i) {
        QFont f = m_font;
        // The first title is 4 points above the cell size and bold; later titles are 1 point
        // above. Each line is 1.3 font heights, rounded up.
        f.setPointSizeF(i == 0 ? points + 4 : points + 1);
        f.setBold(i == 0);
        m.titleFonts << f;
        m.titleHeights << std::ceil(QFontMetricsF(f, &device).height() * 1.3);
        y += m.titleHeights.back();
    }
    // Titles are followed by half a row of space. Headings take one row directly above rowsTop.
    if (!m_table.titles.isEmpty())
        y += m.rowHeight / 2;
    if (m.headings)
        y += m.rowHeight;
    m.rowsTop = y;
    // With page numbers on, 1.5 rows are kept free at the bottom. The number is drawn in the last
    // row height of the page.
    const double footer = m_table.options.pageNo != 0 ? m.rowHeight * 1.5 : 0;
    m.footerTop = m.height - m.rowHeight;
    const double room = m.height - m.rowsTop - footer;
    // For example, with height 1000, rowsTop 100, rowHeight 20 and page numbers on, the footer is
    // 30 and the room is 870, giving 43 rows per page; 100 rows then take 3 pages. An empty list
    // still gets one page. With no room, pages stays 0, which paint reports as a page too small.
    m.rowsPerPage = room > 0 ? qsizetype(std::floor(room / m.rowHeight)) : 0;
    if (m.rowsPerPage > 0) {
        const qsizetype rows = m_rows.rowCount();
        m.pages = int(std::max<qsizetype>(1, (rows + m.rowsPerPage - 1) / m.rowsPerPage));
    }
    return m;
}

int PrintLayout::pageCount(QPagedPaintDevice& device) const {
    // Without columns there is nothing to measure, and the count is 0.
    if (m_table.columns.isEmpty())
        return 0;
    return measure(device).pages;
}

void PrintLayout::paintPage(QPainter& painter, const Metrics& m, int page, int pages) const {
    const QPen text(Qt::black);
    const QPen rule(QColor(0x80, 0x80, 0x80), 0); // cosmetic: one device pixel wide
    painter.setPen(text);

    double y = 0;
    for (qsizetype i = 0; i < m_table.titles.size(); ++i) {
        painter.setFont(m.titleFonts.at(i));
        const QRectF box(0, y, m.width, m.titleHeights.at(i));
        const QString title = QFontMetricsF(m.titleFonts.at(i), painter.device())
                                  .elidedText(oneLine(m_table.titles.at(i)), Qt::ElideRight, m.width);
        painter.drawText(box, int(Qt::AlignHCenter | Qt::AlignVCenter) | Qt::TextSingleLine, title);
        y += m.titleHeights.at(i);
    }

    auto drawCells = [&](const QStringList& cells, double top, const QFont& font) {
        painter.setFont(font);
        const QFontMetricsF fm(font, painter.device());
        for (qsizetype c = 0; c < m_table.columns.size(); ++c) {
            // A row with fewer cells than columns leaves the remaining columns blank; extra cells
            // are not drawn.
            if (c >= cells.size())
                break;
            const double inner = m.columnWidth.at(c) - 2 * m.padding;
            // A column narrower than its two paddings is skipped rather than drawn with a negative
            // width.
            if (inner <= 0)
                continue;
            const QString shown = fm.elidedText(oneLine(cells.at(c)), Qt::ElideRight, inner);
            const QRectF box(m.columnLeft.at(c) + m.padding, top, inner, m.rowHeight);
            painter.drawText(
                box, int(horizontal(m_table.columns.at(c).align) | Qt::AlignVCenter) | Qt::TextSingleLine,
                shown);
        }
    };

    if (m.headings) {
        QStringList headings;
        for (const ExportColumn& c : m_table.columns)
            headings << c.header;
        // The headings row sits just above rowsTop, with a rule along its lower edge.
        const double top = m.rowsTop - m.rowHeight;
        drawCells(headings, top, m.headingFont);
        painter.setPen(rule);
        painter.drawLine(QPointF(0, m.rowsTop), QPointF(m.width, m.rowsTop));
        painter.setPen(text);
    }

    // Page index times rows per page gives the first row; with 43 per page, page 2 draws rows 86
    // to 128, cut off at the row count.
    const qsizetype first = qsizetype(page) * m.rowsPerPage;
    const qsizetype last = std::min(m_rows.rowCount(), first + m.rowsPerPage);
    double top = m.rowsTop;
    for (qsizetype r = first; r < last; ++r) {
        drawCells(m_rows.row(r), top, m.cellFont);
        top += m.rowHeight;
        painter.setPen(rule);
        // Each row gets a rule along its lower edge.
        painter.drawLine(QPointF(0, top), QPointF(m.width, top));
        painter.setPen(text);
    }

    if (m_table.options.pageNo != 0) {
        painter.setFont(m.cellFont);
        // The page number is one-based over the total, for example "1 / 3".
        painter.drawText(QRectF(0, m.footerTop, m.width, m.rowHeight),
                         int(Qt::AlignHCenter | Qt::AlignVCenter),
                         QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    }
}

ExportResult PrintLayout::paint(QPagedPaintDevice& device, const ExportProgress& progress) const {
    if (m_table.columns.isEmpty())
        return ExportResult::failure(ExportError::BadTable, QStringLiteral("The report has no columns."));
    // The cast is null for devices that are not printers, such as the PDF writer, so the abort and
    // state checks below are skipped for them.
    auto* printer = dynamic_cast<QPrinter*>(&device);
    // The preview paints through the printer with an engine of its own: only real printing into a
    // file goes to the file.
    if (printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty() &&
        printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Pdf)
        return paintToFile(*printer, progress);
    const Metrics m = measure(device);
    if (m.pages == 0)
        return ExportResult::failure(ExportError::BadTable,
                                     QStringLiteral("The page is too small to hold a row of the report."));

    QPainter painter;
    if (!painter.begin(&device))
        return ExportResult::failure(ExportError::PrintFailed,
                                     QStringLiteral("The printer could not be started."));
    // On every failure after begin() the painter is ended, and on a cancel the printer is aborted
    // as well, so the print job is dropped.
    auto fail = [&](ExportError error, const QString& text) {
        if (printer && error == ExportError::Cancelled)
            printer->abort();
        painter.end();
        return ExportResult::failure(error, text);
    };
    for (int page = 0; page < m.pages; ++page) {
        if (page > 0 && !device.newPage())
            return fail(ExportError::PrintFailed, QStringLiteral("The printer refused a new page."));
        paintPage(painter, m, page, m.pages);
        // The callback receives pages done and the total; returning false stops after the current
        // page. An empty callback is skipped.
        if (progress && !progress(page + 1, m.pages))
            return fail(ExportError::Cancelled, QStringLiteral("Printing was cancelled."));
    }
    // The printer's state is checked after the last page, because it can report an abort or error
    // that no call above returned.
    if (printer && printer->printerState() == QPrinter::Aborted)
        return fail(ExportError::Cancelled, QStringLiteral("Printing was cancelled."));
    if (printer && printer->printerState() == QPrinter::Error)
        return fail(ExportError::PrintFailed, QStringLiteral("The printer reported an error."));
    // end() returning false means the device did not finish the output.
    if (!painter.end())
        return ExportResult::failure(ExportError::PrintFailed,
                                     QStringLiteral("The printer did not finish the report."));
    return ExportResult::success();
}

// Printing into a file writes the same pages through a PDF writer onto a SafeFile, so a report cut
// short or a full disk never leaves a partial file in place of an older one.
ExportResult PrintLayout::paintToFile(QPrinter& printer, const ExportProgress& progress) const {
    const QString shown = QDir::toNativeSeparators(printer.outputFileName());
    SafeFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failure(
            ExportError::PrintFailed,
            QStringLiteral("The report could not be printed to %1: %2").arg(shown, file.errorString()));
    ExportResult r;
    {
        // The writer lives only in this block, so it is destroyed before the file is committed and
        // nothing writes into the file afterwards.
        QPdfWriter pdf(&file);
        // These are the printer's PDF version, resolution, page layout, title and creator, so the
        // file matches what the printer would have produced.
        pdf.setPdfVersion(printer.pdfVersion());
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setTitle(printer.docName());
        pdf.setCreator(printer.creator());
        r = paint(pdf, progress);
    }
    if (!r)
        return r; // the file goes with `file`; an older one stays
    if (!file.commit())
        return ExportResult::failure(
            ExportError::PrintFailed,
            QStringLiteral("The report could not be printed to %1: %2").arg(shown, file.errorString()));
    return ExportResult::success();
}

} // namespace nm::platform
