/*
 * Tests the CSV, RTF and spreadsheet table writers and the exportToFile wrapper. Some tests feed
 * single fields to the static escaping helpers appendField and appendText and compare exact bytes.
 * Others run writeTable over a VectorRowSource into a QBuffer, a failing QIODevice or a real file,
 * then parse the output back. Where LibreOffice is installed, written files are converted through
 * it to HTML, text or CSV to check how another program reads them. The file tests check that a
 * failed, cancelled or out-of-space export reports its error with a reason and leaves any older
 * file at the path unchanged.
 */
#include "../fullfilesystem.h"
#include "platform/export/csvwriter.h"
#include "platform/export/rtfwriter.h"
#include "platform/export/spreadsheetwriter.h"
#include "platform/export/tablewriter.h"
#include "support/exporttesthelpers.h"
#include "support/files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nm::platform;
using namespace nm::platform::testing;

namespace {

// Runs makeTableWriter and writeTable into an in-memory buffer and returns whatever bytes reached
// it, even after a failure. When result is null, a failed write fails the test; passing result
// lets the caller expect an error and inspect it.
QByteArray writeToBuffer(ExportKind kind, const ExportTable& table, const QVector<QStringList>& rows,
                         ExportResult* result = nullptr) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto writer = makeTableWriter(kind, &buffer);
    VectorRowSource source(rows);
    const ExportResult r = writeTable(*writer, table, source);
    if (result)
        *result = r;
    // An error is tolerated only when the caller asked for the result.
    EXPECT_TRUE(r.ok() || result) << r.text.toStdString();
    return buffer.data();
}

// Gives the records a writer should produce: one single-field record per title, then the column
// headers if the table has headings, then the rows unchanged. Because title records have one
// field, spreadsheet comparisons pad them to full width.
QVector<QStringList> expectedRecords(const ExportTable& table, const QVector<QStringList>& rows) {
    QVector<QStringList> records;
    for (const QString& t : table.titles)
        records << QStringList{t};
    if (table.hasHeadings()) {
        QStringList h;
        for (const ExportColumn& c : table.columns)
            h << c.header;
        records << h;
    }
    records << rows;
    return records;
}

} // namespace

// A device that takes `room` bytes and then fails, as a full disk does.
class FullDevice : public QIODevice {
public:
    // Opens itself write-only on construction, so a writer can write to it at once; room is the
    // total byte budget.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    // Reads are not supported, and -1 is QIODevice's error return.
    qint64 readData(char*, qint64) override { return -1; }
    // Accepts up to the remaining room, so a write may be short, and fails only once room is zero.
    // For example, with room 100 a 150-byte write returns 100 and the next write fails with the
    // error string.
    qint64 writeData(const char*, qint64 len) override {
        if (m_room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(len, m_room);
        m_room -= n;
        return n;
    }

private:
    // Holds the bytes still accepted before writes fail. It never goes negative, because each
    // write takes at most what is left.
    qint64 m_room;
};

using nm::testing::filesIn;
using nm::testing::readFile;

// ---- CSV

TEST(CsvWriter, QuotesAFieldOnlyWhereTheFormatNeedsIt) {
    struct Case {
        QString in;
        QByteArray out;
    };
    // Quotes appear only around fields holding a quote, comma or line break, or a leading or
    // trailing space; inner quotes are doubled, and tabs and semicolons inside the text stay bare.
    // A field starting with =, +, -, @, tab or CR gains an apostrophe and is then quoted. "a=1-2"
    // is untouched because only the first character counts, and " =1" is quoted for its space but
    // gets no apostrophe. Leading apostrophes before such a character gain one more, while
    // "'quoted'" stays as it is. An empty field appends nothing, and non-ASCII text comes out as
    // plain UTF-8.
    const Case cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QString(), ""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("a,b"), "\"a,b\""},
        {QStringLiteral("a\nb"), "\"a\nb\""},
        {QStringLiteral("a\r\nb"), "\"a\r\nb\""},
        {QStringLiteral(" * "), "\" * \""},
        {QStringLiteral("a;b\tc"), "a;b\tc"},
        {QStringLiteral("Öl 日本 🍎"), "\xC3\x96l \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8D\x8E"},
        // What a spreadsheet would take for a formula is quoted with a single quote in front.
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {QStringLiteral("+1"), "\"'+1\""},
        {QStringLiteral("-5"), "\"'-5\""},
        {QStringLiteral("@SUM(A1)"), "\"'@SUM(A1)\""},
        {QStringLiteral("\tx"), "\"'\tx\""},
        {QStringLiteral("\r=1"), "\"'\r=1\""},
        {QStringLiteral("a=1-2"), "a=1-2"},
        {QStringLiteral(" =1"), "\" =1\""},
        // A text that already looks protected is protected once more, so it reads back as it was.
        {QStringLiteral("'=1"), "\"''=1\""},
        {QStringLiteral("''-5, or so"), "\"'''-5, or so\""},
        {QStringLiteral("'quoted'"), "'quoted'"},
    };
    // Each field goes into a fresh buffer, so the expectation covers exactly one field, with no
    // separator or line end.
    for (const Case& c : cases) {
        QByteArray out;
        CsvWriter::appendField(out, c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
    }
}

TEST(CsvWriter, AwkwardRowsReadBackExactlyWithTitlesAndHeadings) {
    const ExportTable table = awkwardTable();
    const QByteArray bytes = writeToBuffer(ExportKind::Csv, table, awkwardRows());
    // The output opens with the UTF-8 byte order mark, and each record ends in CRLF.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    bool wellFormed = false;
    // parseCsv reports through wellFormed whether the bytes parsed as valid CSV.
    const QVector<QStringList> records = parseCsv(bytes, &wellFormed);
    EXPECT_TRUE(wellFormed);
    EXPECT_EQ(records, asCsvText(expectedRecords(table, awkwardRows())));
}

TEST(CsvWriter, LibreOfficeShowsFormulaLookAlikesAsTextAndRunsNone) {
    if (!libreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    const QVector<QStringList> rows = {
        {QStringLiteral("=HYPERLINK(\"http://example.com/\",\"click\")"), QStringLiteral("=1+2"),
         QStringLiteral("-5"), QStringLiteral("@SUM(1;2)")},
        {QStringLiteral("+7"), QStringLiteral("\tTab"), QStringLiteral("plain"), QStringLiteral("-")},
    };
    VectorRowSource source(rows);
    ASSERT_TRUE(exportToFile(ExportKind::Csv, awkwardTable(), source, path).ok());
    // These import options are handed to LibreOffice for reading the exported file; the CSV export
    // filter below carries the same values.
    const QString utf8Csv = QStringLiteral("CSV:44,34,76,1");

    QString error;
    // Converting to HTML shows how each cell was interpreted on import.
    const QByteArray html = convertWithLibreOffice(path, QStringLiteral("html:HTML (StarCalc)"),
                                                   QStringLiteral("html"), &error, utf8Csv);
    ASSERT_FALSE(html.isEmpty()) << error.toStdString();
    // A cell taken as a link would produce an anchor, and one taken as a number would carry an
    // sdval attribute.
    EXPECT_FALSE(html.contains("<a ")) << "no cell became a link";
    EXPECT_FALSE(html.contains("sdval=")) << "no cell became a number";
    // The formula text survives, HTML-escaped and behind its apostrophe, so it was shown rather
    // than run.
    EXPECT_TRUE(html.contains("'=HYPERLINK(&quot;http://example.com/&quot;,&quot;click&quot;)"))
        << html.constData();

    const QByteArray csv =
        convertWithLibreOffice(path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                               QStringLiteral("csv"), &error, utf8Csv);
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    // Only the last two records are compared, because the titles and headings come first in
    // LibreOffice's own CSV export.
    const QVector<QStringList> records = parseCsv(csv);
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records.mid(records.size() - 2), asCsvText(rows)) << csv.constData();
}

TEST(CsvWriter, ShortRowsArePaddedAndLongRowsCutToTheColumns) {
    ExportTable table = awkwardTable();
    table.titles.clear();
    for (ExportColumn& c : table.columns)
        c.header.clear(); // no headings at all: no heading record either
    // Against four columns, the first row has one cell and the second has five. The first is
    // padded with three empty fields, and the second loses its fifth.
    const QByteArray bytes = writeToBuffer(ExportKind::Csv, table,
                                           {{QStringLiteral("one")},
                                            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                             QStringLiteral("d"), QStringLiteral("e")}});
    // With no titles and no headers, the output is only the byte order mark and the two rows.
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF"
                                "one,,,\r\na,b,c,d\r\n"));
}

TEST(TableWriter, AFailingDeviceIsReportedWithItsReason) {
    for (ExportKind kind : {ExportKind::Csv, ExportKind::Rtf, ExportKind::Excel}) {
        // 100 bytes of room against 3000 rows makes the device fill up partway, whichever format
        // is written.
        FullDevice device(100);
        auto writer = makeTableWriter(kind, &device);
        QVector<QStringList> rows(3000, QStringList{QStringLiteral("some text"), QStringLiteral("more"),
                                                    QString(), QStringLiteral("x")});
        VectorRowSource source(rows);
        const ExportResult r = writeTable(*writer, awkwardTable(), source);
        // Every kind must turn the device failure into CannotWrite and carry the device's
        // errorString.
        EXPECT_EQ(r.error, ExportError::CannotWrite) << exportKindCode(kind).toStdString();
        EXPECT_TRUE(r.text.contains(QStringLiteral("No space left on device"))) << r.text.toStdString();
    }
}

// ---- RTF

TEST(RtfWriter, EscapesMarkupControlCharactersAndEverythingBeyondAscii) {
    struct Case {
        QString in;
        QByteArray out;
    };
    const Case cases[] = {
        {QStringLiteral("plain text"), "plain text"},
        {QStringLiteral("back\\slash"), "back\\\\slash"},
        {QStringLiteral("{b}"), "\\{b\\}"},
        {QStringLiteral("\\par"), "\\\\par"},
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("a\nb"), "a\\line b"},
        {QStringLiteral("a\r\nb"), "a\\line b"},
        {QStringLiteral("a\rb"), "a\\line b"},
        {QString(QChar(1)) + QStringLiteral("x") + QChar(0x7F) + QChar(0x1F), "x"},
        {QStringLiteral("é"), "\\u233?"},
        {QStringLiteral("ÿ"), "\\u255?"},
        {QStringLiteral("€5"), "\\u8364?5"},
        {QStringLiteral("日"), "\\u26085?"},
        {QStringLiteral("가"), "\\u-21504?"}, // U+AC00: above 32767, so negative
        {QString(QChar(0xFFFF)), "\\u-1?"},
        {QStringLiteral("🍎"), "\\u-10180?\\u-8370?"}, // U+1F34E as the pair D83C DF4E
    };
    for (const Case& c : cases) {
        QByteArray out;
        RtfWriter::appendText(out, c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
    }
}

TEST(RtfWriter, DocumentIsSevenBitWithBalancedGroups) {
    const QByteArray rtf = writeToBuffer(ExportKind::Rtf, awkwardTable(), awkwardRows());
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // depth counts braces outside escapes. minDepth keeps the lowest depth reached after any
    // closing brace except the final one, so the outer document group must stay open until its own
    // brace.
    int depth = 0;
    int minDepth = 1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        // Every byte must be 7-bit, and nothing below line feed may appear.
        ASSERT_GE(static_cast<unsigned char>(c), 0x0A) << "byte " << i;
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "byte " << i;
        if (c == '\\') {
            ++i; // the escaped character or the first letter of a control word
            continue;
        }
        if (c == '{')
            ++depth;
        if (c == '}') {
            --depth;
            // A closing brace among the last two bytes, followed at most by one line-end byte, is
            // the document's own and is left out of minDepth.
            if (i + 2 < rtf.size())
                minDepth = std::min(minDepth, depth);
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_GE(minDepth, 1) << "the document group closed before the end";
    // One row definition per row: the heading and the seven rows.
    EXPECT_EQ(rtf.count("\\trowd"), 1 + awkwardRows().size());
    // Only the heading row carries \trhdr, the RTF marker for a header row.
    EXPECT_EQ(rtf.count("\\trhdr"), 1);
    EXPECT_TRUE(rtf.contains("\\landscape"));
}

TEST(RtfWriter, LibreOfficeReadsATableHoldingExactlyTheRows) {
    if (!libreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const ExportTable table = awkwardTable();
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    VectorRowSource source(awkwardRows());
    ASSERT_TRUE(exportToFile(ExportKind::Rtf, table, source, path).ok());

    QString error;
    const QByteArray html = convertWithLibreOffice(path, QStringLiteral("html:HTML (StarWriter)"),
                                                   QStringLiteral("html"), &error);
    ASSERT_FALSE(html.isEmpty()) << error.toStdString();
    // There is one table holding the heading row plus each data row, with one cell per column in
    // every row.
    EXPECT_EQ(html.count("<table"), 1);
    EXPECT_EQ(html.count("<tr"), 1 + awkwardRows().size());
    EXPECT_EQ(html.count("<td"), (1 + awkwardRows().size()) * table.columns.size());

    // As plain text every paragraph is a line: the titles, a spacer, then each cell of each row.
    const QByteArray txt = convertWithLibreOffice(path, QStringLiteral("txt:Text (encoded):UTF8"),
                                                  QStringLiteral("txt"), &error);
    ASSERT_FALSE(txt.isEmpty()) << error.toStdString();
    // The byte order mark and the CRs are removed, and trailing empty lines are dropped, so the
    // lines compare exactly.
    QString text = QString::fromUtf8(txt);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // The expected lines are each title, an empty spacer paragraph, each header, and then each
    // cell split at its own line breaks, since every line break in a cell becomes a separate text
    // line.
    QStringList expected = table.titles;
    expected << QString();
    for (const ExportColumn& c : table.columns)
        expected << c.header;
    for (const QStringList& row : awkwardRows())
        for (const QString& cell : row)
            expected << cell.split(u'\n');
    EXPECT_EQ(lines, expected);
}

// ---- Spreadsheet

TEST(SpreadsheetWriter, LibreOfficeReadsEveryCellBackAsText) {
    if (!libreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const ExportTable table = awkwardTable();
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    VectorRowSource source(awkwardRows());
    ASSERT_TRUE(exportToFile(ExportKind::Excel, table, source, path).ok());

    QString error;
    // The workbook is converted to CSV, so every cell's value can be compared as text.
    const QByteArray csv = convertWithLibreOffice(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("csv"), &error);
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    QVector<QStringList> expected = expectedRecords(table, awkwardRows());
    for (QStringList& record : expected)
        while (record.size() < table.columns.size())
            record << QString(); // titles stand in the first column of a full-width row
    QVector<QStringList> records = parseCsv(csv);
    // Empty full-width records at the end are trimmed, but never below the expected count.
    while (!records.isEmpty() && records.back() == QStringList(table.columns.size(), QString()) &&
           records.size() > expected.size())
        records.removeLast();
    EXPECT_EQ(records, expected);
    // LibreOffice quotes text cells only: numbers or formulas would come out bare (or as 3).
    for (const char* cell : {"\"0123\"", "\"=1+2\"", "\"12.50\"", "\"-3\""})
        EXPECT_TRUE(csv.contains(cell)) << cell;
}

// Columns of the same alignment share one format; the sheet and its styles are what they were when each
// column had a format of its own (left, centre, right and left again, with headings and titles).
TEST(SpreadsheetWriter, SharedFormatsLeaveSheetAndStylesAsTheyWere) {
    QTemporaryDir dir;
    ExportTable table = awkwardTable();
    table.columns[1].header = QStringLiteral("A");
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    VectorRowSource source(awkwardRows());
    ASSERT_TRUE(exportToFile(ExportKind::Excel, table, source, path).ok());
    // Both package parts are compared by SHA-256 against fixed digests, so any change in their
    // bytes fails the test.
    const struct {
        const char* part;
        std::string sha256;
    } parts[] = {
        {"xl/worksheets/sheet1.xml", "301566f15edccbeffe7724e7461f462c6da540515a7ce6c8841a3d65391cf554"},
        {"xl/styles.xml", "2306c82b708e3b9ffe07fff71249f1822001590a28b7a89c79e735eeab8736fd"}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        QString error;
        // unzip -p prints one archive member to standard output, which runTool returns.
        const QByteArray bytes = runTool(QStringLiteral("unzip"),
                                         {QStringLiteral("-p"), path, QString::fromLatin1(p.part)}, &error);
        ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
                  p.sha256);
    }
}

TEST(SpreadsheetWriter, TextsBeyondTheCellLimitAreRefusedNotCut) {
    struct Case {
        QString text;
        bool fits;
    };
    const QString apple = QStringLiteral("🍎");
    // The fits flag says whether the export should succeed. The emoji cases show that the limit
    // counts UTF-16 units, with each apple taking two.
    const Case cases[] = {
        {QString(32767, u'x'), true},
        {QString(32768, u'x'), false},
        {apple.repeated(16383) + u'x', true}, // 32767 UTF-16 units
        {apple.repeated(16384), false},       // 16384 characters, but 32768 units as the format counts
    };
    for (const Case& c : cases) {
        ExportResult r;
        const QByteArray bytes =
            writeToBuffer(ExportKind::Excel, awkwardTable(), {{QStringLiteral("a"), c.text}}, &r);
        EXPECT_EQ(r.ok(), c.fits) << c.text.size() << " " << r.text.toStdString();
        if (!c.fits) {
            EXPECT_EQ(r.error, ExportError::LimitExceeded);
            // The awkward table's two titles and heading take rows 1 to 3, so the single data row
            // is row 4, and its second cell is the long one.
            EXPECT_TRUE(r.text.contains(QStringLiteral("Row 4, column 2"))) << r.text.toStdString();
            EXPECT_TRUE(bytes.isEmpty()) << "nothing of an unfinished workbook reaches the device";
        } else {
            // A finished workbook is a zip archive, which begins with "PK".
            EXPECT_TRUE(bytes.startsWith("PK"));
        }
    }
}

TEST(SpreadsheetWriter, MoreRowsThanASheetHoldsAreRefusedBeforeWriting) {
    const ExportTable table = awkwardTable(); // two titles and a heading row come first
    // kMaxRows - 2 rows plus two titles and a heading need kMaxRows + 1 sheet rows, one too many.
    // The kMaxRows - 3 case below fills the sheet exactly.
    for (const qsizetype rows : {SpreadsheetWriter::kMaxRows - 2, SpreadsheetWriter::kMaxRows + 5}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SpreadsheetWriter writer(&buffer);
        // begin receives the row count up front, so it can refuse before writing a byte.
        const ExportResult r = writer.begin(table, rows);
        EXPECT_EQ(r.error, ExportError::LimitExceeded) << rows;
        EXPECT_TRUE(r.text.contains(QStringLiteral("1048576"))) << r.text.toStdString();
        EXPECT_TRUE(buffer.data().isEmpty());
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SpreadsheetWriter writer(&buffer);
    EXPECT_TRUE(writer.begin(table, SpreadsheetWriter::kMaxRows - 3).ok());
}

TEST(SpreadsheetWriter, SheetNamesAreMadeAcceptable) {
    EXPECT_EQ(SpreadsheetWriter::sheetName(QStringLiteral("BrowseFood")), QStringLiteral("BrowseFood"));
    // Colons, brackets, slashes, asterisks and question marks are removed, as are the apostrophes
    // in "'quoted'". An empty name becomes "Sheet1", and a long one is cut to 31 characters.
    EXPECT_EQ(SpreadsheetWriter::sheetName(QStringLiteral("BrowseFood:VOX6")),
              QStringLiteral("BrowseFoodVOX6"));
    EXPECT_EQ(SpreadsheetWriter::sheetName(QStringLiteral("[a]/b\\c*d?")), QStringLiteral("abcd"));
    EXPECT_EQ(SpreadsheetWriter::sheetName(QStringLiteral("'quoted'")), QStringLiteral("quoted"));
    EXPECT_EQ(SpreadsheetWriter::sheetName(QString()), QStringLiteral("Sheet1"));
    EXPECT_EQ(SpreadsheetWriter::sheetName(QString(40, u'n')).size(), 31);
}

// ---- Files

TEST(ExportToFile, AFileThatCannotBeCreatedIsReportedAndLeavesNothing) {
    QTemporaryDir dir;
    VectorRowSource source(awkwardRows());
    // Neither path can be opened as a file: one lies inside a folder that does not exist, and the
    // other is itself a folder named like an RTF file.
    const QString missing = dir.filePath(QStringLiteral("no such folder/report.csv"));
    const QString folder = dir.filePath(QStringLiteral("folder.rtf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.rtf")));
    for (ExportKind kind : {ExportKind::Csv, ExportKind::Rtf, ExportKind::Excel}) {
        for (const QString& path : {missing, folder}) {
            const ExportResult r = exportToFile(kind, awkwardTable(), source, path);
            EXPECT_EQ(r.error, ExportError::CannotWrite);
            // The message names the path in the platform's native separators.
            EXPECT_TRUE(r.text.contains(QDir::toNativeSeparators(path))) << r.text.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // filesIn must come back empty even though folder.rtf is there, so no partial file was left.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(u' ').toStdString();
}

TEST(ExportToFile, AFailedExportLeavesTheOlderFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the older report");
    }
    QVector<QStringList> rows = awkwardRows();
    // A 40000-character cell exceeds the spreadsheet's per-cell limit, so the export fails with
    // LimitExceeded.
    rows << QStringList{QString(40000, u'x')};
    VectorRowSource tooLong(rows);
    const ExportResult r = exportToFile(ExportKind::Excel, awkwardTable(), tooLong, path);
    EXPECT_EQ(r.error, ExportError::LimitExceeded);
    EXPECT_EQ(readFile(path), QByteArray("the older report"));
    // No temporary file remains beside the original.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("report.xlsx")});

    // A cancel half way is the same: the older file stays.
    VectorRowSource many(QVector<QStringList>(5000, QStringList{QStringLiteral("row")}));
    const ExportResult cancelled = exportToFile(ExportKind::Csv, awkwardTable(), many, path,
                                                [](qsizetype written, qsizetype) { return written < 2000; });
    EXPECT_EQ(cancelled.error, ExportError::Cancelled);
    EXPECT_EQ(readFile(path), QByteArray("the older report"));

    VectorRowSource good(awkwardRows());
    // A successful export then replaces the older file, still without leftovers, and reads back as
    // the expected records.
    ASSERT_TRUE(exportToFile(ExportKind::Csv, awkwardTable(), good, path).ok());
    EXPECT_EQ(parseCsv(readFile(path)), asCsvText(expectedRecords(awkwardTable(), awkwardRows())));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("report.xlsx")});
}

TEST(ExportToFile, AFullDiskLeavesEveryOlderFileWholeAndSaysWhy) {
    nm::testing::FullFileSystem disk;
    QVector<QStringList> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QStringList{QStringLiteral("Food %1").arg(i), QStringLiteral("Benefit"), QString(),
                            QStringLiteral("Fruit")};
    VectorRowSource source(rows);
    const QList<ExportKind> kinds = {ExportKind::Csv, ExportKind::Rtf, ExportKind::Excel};
    QStringList names;
    for (ExportKind kind : kinds) {
        // Each kind gets its own older file, whose contents name that kind, so a mix-up between
        // formats would show.
        names << QStringLiteral("report.") + exportFileSuffix(kind);
        QFile old(disk.path(names.back()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("the older report, ") + exportKindCode(kind).toLatin1());
    }
    // The disk is filled only after all three older files exist.
    disk.fill();
    for (ExportKind kind : kinds) {
        const QString path = disk.path(QStringLiteral("report.") + exportFileSuffix(kind));
        const ExportResult r = exportToFile(kind, awkwardTable(), source, path);
        EXPECT_EQ(r.error, ExportError::CannotWrite) << path.toStdString();
        EXPECT_TRUE(r.text.contains(QStringLiteral("No space left on device"))) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(path)) << r.text.toStdString();
        // Each older file keeps its exact bytes even though the new write failed.
        EXPECT_EQ(readFile(path), QByteArray("the older report, ") + exportKindCode(kind).toLatin1());
    }
    // Only the three older files remain, listed in the order they were created.
    EXPECT_EQ(disk.files(), names);
}
