/*
 * Checks PrintLayout by writing real PDFs. Each test configures the page with setUpPage, gets
 * pageCount, then calls paint on a QPdfWriter or QPrinter and inspects the result and the file
 * left behind. When poppler's pdfinfo and pdftotext are found, the PDF is read back for its page
 * count, its size in points and the text of each page; tests that need them skip otherwise. The
 * failure cases cover an output folder that does not exist, a callback that cancels, and a full
 * disk holding an older file.
 */
#include "../fullfilesystem.h"
#include "platform/export/printlayout.h"
#include "support/exporttesthelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nm::platform;
using namespace nm::platform::testing;

namespace {

// Both tools are required, since pdfFacts uses one and pageText the other.
bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// -1 pages and zero sizes remain when pdfinfo's output lacks the line, so no real page count can
// match by accident.
struct PdfFacts {
    int pages = -1;
    double width = 0;
    double height = 0;
};

PdfFacts pdfFacts(const QString& path) {
    PdfFacts f;
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}));
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    if (pages.hasMatch())
        f.pages = pages.captured(1).toInt();
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (size.hasMatch()) {
        f.width = size.captured(1).toDouble();
        f.height = size.captured(2).toDouble();
    }
    return f;
}

// The page's text with ligatures spelt out and blanks squeezed, as poppler lays it out loosely.
QString pageText(const QString& path, int page) {
    QString text =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")}));
    // U+FB01 and U+FB02 are the fi and fl ligatures; spelling them out lets "Benefit" be found.
    text.replace(QChar(0xFB01), QLatin1String("fi")).replace(QChar(0xFB02), QLatin1String("fl"));
    return text.simplified();
}

// Row i reads "Food i", "Benefit", an empty cell and "Group i%7", so each first cell is unique and
// can be traced page by page.
QVector<QStringList> numberedRows(int n) {
    QVector<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QStringLiteral("Food %1").arg(i), QStringLiteral("Benefit"), QString(),
                            QStringLiteral("Group %1").arg(i % 7)};
    return rows;
}

} // namespace

TEST(PrintLayout, PdfHasThePagesTheLayoutCountsEachTitledAndNumbered) {
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    ExportTable table = awkwardTable();
    const QVector<QStringList> rows = numberedRows(250);
    VectorRowSource source(rows);
    PrintLayout layout(table, source);
    int pages = 0;
    {
        // The writer lives in its own scope, so the PDF is finished and closed before pdfinfo
        // reads it.
        QPdfWriter pdf(path);
        ASSERT_TRUE(PrintLayout::setUpPage(pdf, table.options));
        pages = layout.pageCount(pdf);
        ASSERT_GT(pages, 2);
        ASSERT_TRUE(layout.paint(pdf).ok());
    }
    const PdfFacts facts = pdfFacts(path);
    EXPECT_EQ(facts.pages, pages);
    EXPECT_NEAR(facts.width, 841.89, 1.0); // A4 across: landscape unless the options say portrait
    EXPECT_NEAR(facts.height, 595.28, 1.0);

    // Every page carries the titles, the headings and its number; the rows run on without a gap.
    int nextRow = 1;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pageText(path, p);
        EXPECT_TRUE(text.contains(QStringLiteral("Food list {all}"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Benefit, O AND A"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Group, kind"))) << p;
        // The \b anchors keep page 1 of 25 from matching text such as "11 / 25" or "1 / 250".
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(p).arg(pages))))
            << p;
        // nextRow advances only while the next row in order is on this page, so a skipped or
        // misplaced row halts it. The trailing space stops "Food 1" from matching "Food 12".
        while (nextRow <= rows.size() && text.contains(QStringLiteral("Food %1 ").arg(nextRow)))
            ++nextRow;
    }
    // With all 250 rows found in order, nextRow ends at 251.
    EXPECT_EQ(nextRow, rows.size() + 1) << "row " << nextRow << " is missing or out of place";
}

TEST(PrintLayout, PortraitPaperAndNoPageNumbersFollowTheOptions) {
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("portrait.pdf"));
    ExportTable table = awkwardTable();
    table.options.portrait = 1;
    table.options.pageNo = 0;
    VectorRowSource source(numberedRows(100));
    PrintLayout layout(table, source);
    int portraitPages = 0;
    {
        QPdfWriter pdf(path);
        ASSERT_TRUE(PrintLayout::setUpPage(pdf, table.options));
        portraitPages = layout.pageCount(pdf);
        ASSERT_TRUE(layout.paint(pdf).ok());
    }
    const PdfFacts facts = pdfFacts(path);
    EXPECT_EQ(facts.pages, portraitPages);
    EXPECT_NEAR(facts.width, 595.28, 1.0);
    EXPECT_NEAR(facts.height, 841.89, 1.0);
    const QString first = pageText(path, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Food 1 ")));
    // With page numbers off, "1 / N" for the reported count N must not appear.
    EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?%1\\b").arg(portraitPages))));
}

TEST(PrintLayout, AnEmptyListPrintsOnePageAndAPageTooSmallIsRefused) {
    QTemporaryDir dir;
    ExportTable table = awkwardTable();
    VectorRowSource none(QVector<QStringList>{});
    {
        QPdfWriter pdf(dir.filePath(QStringLiteral("empty.pdf")));
        ASSERT_TRUE(PrintLayout::setUpPage(pdf, table.options));
        PrintLayout layout(table, none);
        // A list with no rows still gives one page, not zero.
        EXPECT_EQ(layout.pageCount(pdf), 1);
        EXPECT_TRUE(layout.paint(pdf).ok());
    }
    if (havePoppler()) {
        EXPECT_EQ(pdfFacts(dir.filePath(QStringLiteral("empty.pdf"))).pages, 1);
    }

    table.options.mTop = 100;
    table.options.mBottom = 100; // leaves 10 mm of a landscape A4 page
    QPdfWriter small(dir.filePath(QStringLiteral("small.pdf")));
    ASSERT_TRUE(PrintLayout::setUpPage(small, table.options));
    VectorRowSource some(numberedRows(3));
    PrintLayout layout(table, some);
    // With too little height for a single row, the count is 0 and paint fails with BadTable.
    EXPECT_EQ(layout.pageCount(small), 0);
    EXPECT_EQ(layout.paint(small).error, ExportError::BadTable);
}

TEST(PrintLayout, APrinterThatCannotStartIsAFailureWithItsFile) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder in this path does not exist, so the printer cannot start; the error must name the
    // path, and no file may appear.
    const QString path = dir.filePath(QStringLiteral("no such folder/report.pdf"));
    printer.setOutputFileName(path);
    const ExportTable table = awkwardTable();
    VectorRowSource source(numberedRows(5));
    ASSERT_TRUE(PrintLayout::setUpPage(printer, table.options));
    const ExportResult r = PrintLayout(table, source).paint(printer);
    EXPECT_EQ(r.error, ExportError::PrintFailed);
    EXPECT_TRUE(r.text.contains(path)) << r.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(PrintLayout, ACancelledPrintLeavesNoPartOfItsFile) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    const ExportTable table = awkwardTable();
    VectorRowSource source(numberedRows(200));
    ASSERT_TRUE(PrintLayout::setUpPage(printer, table.options));
    const ExportResult r =
        PrintLayout(table, source).paint(printer, [](qsizetype page, qsizetype) { return page < 2; });
    EXPECT_EQ(r.error, ExportError::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(printer.outputFileName()));
}

TEST(PrintLayout, PrintingIntoAFileOnAFullDiskKeepsTheOlderFileAndSaysWhy) {
    nm::testing::FullFileSystem disk;
    const QString path = disk.path(QStringLiteral("report.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // "the older report" is 16 bytes, the size expected to survive at the end.
        old.write("the older report");
    }
    // The disk is filled after the old file is written, so only the print finds no space.
    disk.fill();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const ExportTable table = awkwardTable();
    VectorRowSource source(numberedRows(30));
    ASSERT_TRUE(PrintLayout::setUpPage(printer, table.options));
    const ExportResult r = PrintLayout(table, source).paint(printer);
    EXPECT_EQ(r.error, ExportError::PrintFailed);
    EXPECT_TRUE(r.text.contains(path)) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("No space left on device"))) << r.text.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 16);
    // No temporary or partial file is left beside the old one.
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("report.pdf")});
}
