// "Print or Export List" on the real food list: the pop-up menu, the files it makes read back by real
// readers (a CSV parser, LibreOffice, poppler), the list back on its first row, failures shown.

#include "foodtesting.h"

#include "foods/foodexport.h"
#include "foods/foodrows.h"
#include "platform/export/exportsetupdialog.h"
#include "platform/findbar.h"
#include "platform/listmodel.h"
#include "support/exporttesthelpers.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>

using namespace nm;
using namespace nm::platform;
using foods::BrowseFood;
using foods::FoodExport;
using platform::testing::convertWithLibreOffice;
using platform::testing::libreOfficeAvailable;
using platform::testing::parseCsv;
using platform::testing::runTool;

namespace {

// Polls the condition every 5 ms through QTest::qWait, which keeps processing events so timers,
// pop-ups and the export job can move on between checks. It returns false only once more than `ms`
// has passed with the condition still false; the default allows 20 seconds.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

using nm::testing::filesIn;
using nm::testing::readFile;

// Longer than foods::kNameShown, so a writer that cut names to what the list shows would fail the
// checks on this name. In name order it sorts after "Łosoś".
const QString kLongName = QStringLiteral("Zucchini grilled with olive oil, garlic and fresh lemon"); // 56
const QString kTitle = QStringLiteral("Nutrimap food list");
// Ten columns. Each of A, B, AB and O has an unnamed column before it that holds the star. "Food
// Group" comes last.
const QStringList kHeadings = {QStringLiteral("Name"), QString(),
                               QStringLiteral("A"),    QString(),
                               QStringLiteral("B"),    QString(),
                               QStringLiteral("AB"),   QString(),
                               QStringLiteral("O"),    QStringLiteral("Food Group")};

// Builds the ten cells of a row in which only the O pair is filled: "*" under the blank column
// before O, then "Benefit" under O. The group goes in the last cell and is empty for a food that
// has none.
QStringList oBenefitRow(const QString& name, const QString& group) {
    return {name,      QString(),           QString(),
            QString(), QString(),           QString(),
            QString(), QStringLiteral("*"), QStringLiteral("Benefit"),
            group};
}

// Benefit for O on the tab "By Food Group": group-name order, the food without a group first, only the
// O columns filled.
const QVector<QStringList> kBenefitOByGroup = {
    oBenefitRow(QStringLiteral("Chicken"), QString()),
    oBenefitRow(QStringLiteral("Łosoś wędzony {smoked} \\ 鮭"), QStringLiteral("Fish")),
    oBenefitRow(QStringLiteral("Apple, red \"Gala\""), QStringLiteral("Fruit")),
    oBenefitRow(QStringLiteral("Oats"), QStringLiteral("Grains")),
    oBenefitRow(QStringLiteral("Broccoli"), QStringLiteral("Vegetables")),
    oBenefitRow(kLongName, QStringLiteral("Vegetables")),
};

// Fixture that stores eight foods in four groups before each test; `out` is a separate temporary
// directory that receives the exported files. Under Benefit and O only the six foods whose fourth
// value is 4 remain: Banana (1) and Kale (2) drop out, which is why kBenefitOByGroup has six rows.
class FoodExportTest : public nm::testing::FoodWindowTest {
protected:
    // Each storeFood gives a name, four values in the A, B, AB, O column order, the group id and
    // name, and the notes. The tests expect 4 to show as a star and "Benefit" and 2 as "Neutral"
    // with no star.
    void SetUp() override {
        FoodWindowTest::SetUp();
        ASSERT_TRUE(out.isValid());
        const qint32 veg = addGroup(QStringLiteral("Vegetables"), QString());
        const qint32 fruit = addGroup(QStringLiteral("Fruit"), QString());
        const qint32 grains = addGroup(QStringLiteral("Grains"), QString());
        const qint32 fish = addGroup(QStringLiteral("Fish"), QString());
        storeFood({QStringLiteral("Broccoli"), 4, 4, 4, 4, veg, QStringLiteral("Vegetables"),
                   QStringLiteral("green")});
        storeFood(
            {QStringLiteral("Apple, red \"Gala\""), 4, 2, 4, 4, fruit, QStringLiteral("Fruit"), QString()});
        storeFood({QStringLiteral("Banana"), 1, 4, 1, 1, fruit, QStringLiteral("Fruit"), QString()});
        storeFood({QStringLiteral("Oats"), 4, 2, 2, 4, grains, QStringLiteral("Grains"), QString()});
        storeFood({kLongName, 2, 0, 0, 4, veg, QStringLiteral("Vegetables"), QString()});
        // Group id 0 and an empty group name make Chicken the food without a group, so it is row 0
        // in group order. Its notes "no group" are what the detail pane must show once an export
        // moves the list to row 0.
        storeFood({QStringLiteral("Chicken"), 0, 1, 0, 4, 0, QString(), QStringLiteral("no group")});
        storeFood({QStringLiteral("Kale"), 4, 4, 4, 2, veg, QStringLiteral("Vegetables"), QString()});
        // Non-ASCII letters, braces, a backslash and a CJK character test quoting and escaping in
        // each writer. The find test types "losos" and expects this food alone.
        storeFood({QStringLiteral("Łosoś wędzony {smoked} \\ 鮭"), 1, 4, 4, 4, fish, QStringLiteral("Fish"),
                   QString()});
    }

    // Benefit and O ticked on the second tab, the highlight moved off the first row.
    std::unique_ptr<BrowseFood> openBenefitOByGroup() {
        auto w = openList();
        QTabBar* tabs = child<QTabWidget>(w.get(), "SHEET1")->tabBar();
        // Index 1 is the "By Food Group" tab; the click goes to the tab's centre, as a user would.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // Clearing first means the two boxes ticked next are the whole filter, which the
        // description check depends on.
        click(w.get(), "BUTTONCLEARFILTER");
        clickBox(w.get(), "LOC:FBENEFIT");
        clickBox(w.get(), "LOC:FO");
        EXPECT_EQ(w->filterDescription(), QStringLiteral("Benefit, O"));
        EXPECT_EQ(w->list().rowCount(), kBenefitOByGroup.size());
        // Row 3 is chosen so the tests can see an export move the highlight back to row 0.
        w->list().setCurrentRow(3);
        return w;
    }

    // Presses the export button and returns the pop-up it shows.
    static QMenu* pressExport(BrowseFood& w) {
        // The pop-up may appear after the click returns, so visibility is awaited. A null or
        // unshown menu records a failure but is still returned, so callers must check for null.
        click(&w, "EXPORT");
        QMenu* menu = FoodExport::of(w).menu();
        EXPECT_TRUE(menu && waitFor([&] { return menu->isVisible(); }));
        return menu;
    }

    // Clicks the centre of the entry whose text matches exactly. An unknown entry only adds a
    // failure and clicks nothing, so the caller sees no job.
    static void choose(QMenu* menu, const QString& entry) {
        for (QAction* a : menu->actions()) {
            if (a->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }

    // `finished` stays false if FoodExport::finished never arrived; `result` is meaningful only
    // when it is true.
    struct Outcome {
        bool finished = false;
        ExportResult result;
    };

    // Chooses the entry, types `path` into the setup dialog, confirms and waits for the job to end.
    Outcome exportTo(BrowseFood& w, const QString& entry, const QString& path) {
        // The connection is made before the entry is chosen so an early finish is not missed. It
        // is single-shot and captures the local Outcome, so a later export in the same test cannot
        // write into this call's Outcome after it has gone.
        Outcome o;
        FoodExport& exporter = FoodExport::of(w);
        QObject::connect(
            &exporter, &FoodExport::finished, &w,
            [&o](const ExportResult& r) {
                o.finished = true;
                o.result = r;
            },
            Qt::SingleShotConnection);
        choose(pressExport(w), entry);
        ExportJob* job = exporter.job();
        EXPECT_NE(job, nullptr);
        // Without a job there is no dialog to fill, so the unfinished Outcome is returned at once.
        if (!job)
            return o;
        job->setCompleteLinger(0);
        ExportSetupDialog* setup = job->setupDialog();
        EXPECT_TRUE(setup && waitFor([&] { return setup->isVisible(); }));
        if (!setup)
            return o;
        auto* file = setup->findChild<QLineEdit*>(QStringLiteral("ReportFile"));
        // Selecting the proposed file name first makes the typed path replace it instead of being
        // appended to it.
        file->selectAll();
        QTest::keyClicks(file, path);
        QTest::mouseClick(setup->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
        // The result comes from the finished signal, not from the dialog, so this waits for the
        // whole write to end.
        EXPECT_TRUE(waitFor([&] { return o.finished; }));
        return o;
    }

    // A fresh directory per test. The path test expects only its own file here, so files from
    // earlier cases must carry other names or suffixes.
    QTemporaryDir out;
};

// The rows of a file as the reader gives them: titles, the heading row, then the foods.
QVector<QStringList> expectedRecords(const QString& description, const QVector<QStringList>& rows) {
    // Two single-cell title records, the headings, then the rows. With "Benefit, O" and the six
    // rows that makes 9 records.
    QVector<QStringList> records = {{kTitle}, {description}, kHeadings};
    records << rows;
    return records;
}

// Readers differ in how they end a row: a spreadsheet gives titles a full-width row, a row ending in
// an empty cell may come without it. Trailing empty cells are dropped on both sides.
QVector<QStringList> normalised(QVector<QStringList> records) {
    // Example: a title row read back as {"Nutrimap food list", "", "", ...} becomes {"Nutrimap
    // food list"}. Chicken's row, whose group cell is empty, ends at "Benefit" on both sides.
    for (QStringList& r : records)
        while (!r.isEmpty() && r.back().isEmpty())
            r.removeLast();
    return records;
}

} // namespace

TEST_F(FoodExportTest, PopUpOffersTheFourOutputsAtTheButtonAndClosingItDoesNothing) {
    auto w = openBenefitOByGroup();
    QMenu* menu = pressExport(*w);
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Standard"), QStringLiteral("RTF Document"),
                                    QStringLiteral("Excel Document"), QStringLiteral("CSV file")}));
    auto* button = child<QPushButton>(w.get(), "EXPORT");
    // A box as wide as the button and twice its height, starting at its global top-left. The
    // menu's corner must fall on the button or directly below it.
    const QRect near(button->mapToGlobal(QPoint(0, 0)), button->size() + QSize(0, button->height()));
    EXPECT_TRUE(near.contains(menu->geometry().topLeft()))
        << menu->geometry().x() << "," << menu->geometry().y();

    QTest::keyClick(menu, Qt::Key_Escape);
    // menu() turns null once the pop-up is gone; that is awaited before anything else is checked.
    ASSERT_TRUE(waitFor([&] { return !FoodExport::of(*w).menu(); }));
    // Gives any queued work a chance to start a job or show a message before the checks that none
    // did.
    QTest::qWait(50);
    EXPECT_EQ(FoodExport::of(*w).job(), nullptr);
    EXPECT_EQ(w->list().currentRow(), 3); // nothing happened, not even the move to the first row
    EXPECT_TRUE(messages.entries().isEmpty());
    // `dir` is the session directory, not `out`; no export file of any kind may appear there.
    EXPECT_TRUE(
        filesIn(dir.path()).filter(QRegularExpression(QStringLiteral("\\.(csv|rtf|xlsx)$"))).isEmpty());
}

TEST_F(FoodExportTest, FilteredListByGroupIsWrittenAsTheListHoldsIt) {
    struct Case {
        QString entry;
        ExportKind kind;
        QString suffix;
        bool needsLibreOffice;
    };
    // needsLibreOffice marks the formats that can only be read back through a LibreOffice
    // conversion.
    const Case cases[] = {
        {QStringLiteral("CSV file"), ExportKind::Csv, QStringLiteral("csv"), false},
        {QStringLiteral("Excel Document"), ExportKind::Excel, QStringLiteral("xlsx"), true},
        {QStringLiteral("RTF Document"), ExportKind::Rtf, QStringLiteral("rtf"), true},
    };
    auto w = openBenefitOByGroup();
    const QVector<QStringList> expected =
        normalised(expectedRecords(QStringLiteral("Benefit, O"), kBenefitOByGroup));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        if (c.needsLibreOffice && !libreOfficeAvailable()) {
            // A missing LibreOffice counts as a failure here, not a skip, and the loop goes on
            // with the next format.
            ADD_FAILURE() << "LibreOffice is not installed";
            continue;
        }
        // Each export moves the list to row 0, so row 3 is restored before every case.
        w->list().setCurrentRow(3);
        const QString path = out.filePath(QStringLiteral("foods.") + c.suffix);
        const Outcome o = exportTo(*w, c.entry, path);
        ASSERT_TRUE(o.finished);
        ASSERT_TRUE(o.result.ok()) << o.result.text.toStdString();
        EXPECT_EQ(w->list().currentRow(), 0);
        // Chicken's notes show that the detail pane follows the move to row 0, not just the
        // highlight.
        EXPECT_EQ(child<QPlainTextEdit>(w.get(), store::fields::Food::NOTES.name())->toPlainText(),
                  QStringLiteral("no group"));
        EXPECT_TRUE(messages.entries().isEmpty());
        // The chosen path must be remembered under a key built from "File" and the kind's code,
        // one per format.
        EXPECT_EQ(
            settings
                ->value(QStringLiteral("BrowseFood:VOX6"), QStringLiteral("File") + exportKindCode(c.kind))
                .toString(),
            path);

        QVector<QStringList> records;
        if (c.suffix == u"csv") {
            bool ok = false;
            records = parseCsv(readFile(path), &ok);
            EXPECT_TRUE(ok);
        } else if (c.suffix == u"xlsx") {
            QString error;
            // Converts the spreadsheet to CSV so the same parser reads it. The parser is called
            // without the ok flag here, unlike the CSV case.
            const QByteArray csv =
                convertWithLibreOffice(path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                                       QStringLiteral("csv"), &error);
            ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
            records = parseCsv(csv);
        } else {
            QString error;
            // The RTF is turned into UTF-8 text, in which each paragraph or cell becomes a line.
            const QByteArray txt = convertWithLibreOffice(path, QStringLiteral("txt:Text (encoded):UTF8"),
                                                          QStringLiteral("txt"), &error);
            ASSERT_FALSE(txt.isEmpty()) << error.toStdString();
            QString text = QString::fromUtf8(txt);
            // A leading byte order mark would otherwise become part of the first title.
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            // Dropping carriage returns lets Windows and Unix line endings split the same way.
            text.remove(u'\r');
            QStringList lines = text.split(u'\n');
            while (!lines.isEmpty() && lines.back().isEmpty())
                lines.removeLast();
            // As text every paragraph is a line: the two titles, a spacer, then one cell a line.
            ASSERT_GE(lines.size(), 3);
            records = {{lines.at(0)}, {lines.at(1)}};
            EXPECT_EQ(lines.at(2), QString());
            // Groups the lines after the spacer into records of ten cells. With the headings and
            // six foods there are 3 + 70 = 73 lines, so i runs 3, 13, … 63 and yields 7 records.
            for (qsizetype i = 3; i + kHeadings.size() <= lines.size(); i += kHeadings.size())
                records << lines.mid(i, kHeadings.size());
            // Checks that no partial row was left over after the grouping.
            EXPECT_EQ((lines.size() - 3) % kHeadings.size(), 0);
        }
        EXPECT_EQ(normalised(records), expected);
        // Exactly one file in `out` contains the suffix: the export leaves no second or temporary
        // file behind.
        EXPECT_EQ(filesIn(out.path()).filter(c.suffix), QStringList{QStringLiteral("foods.") + c.suffix});
    }
}

TEST_F(FoodExportTest, AllFoodsAfterClearFilterCarryEveryWordAndStar) {
    auto w = openList();
    click(w.get(), "BUTTONCLEARFILTER");
    // Changing the tab there and back rebuilds the same, cleared filter: still "No Filter", no comma.
    auto* sheet = w->findChild<QTabWidget*>(QStringLiteral("SHEET1"));
    ASSERT_NE(sheet, nullptr);
    // Switching tabs and back goes through the same filter rebuild a user would trigger.
    sheet->setCurrentIndex(1);
    sheet->setCurrentIndex(0);
    EXPECT_EQ(w->filterDescription(), QStringLiteral("No Filter"));
    const QString path = out.filePath(QStringLiteral("all.csv"));
    const Outcome o = exportTo(*w, QStringLiteral("CSV file"), path);
    ASSERT_TRUE(o.finished && o.result.ok()) << o.result.text.toStdString();
    const QVector<QStringList> records = parseCsv(readFile(path));
    // Two titles and the headings, then all eight stored foods.
    ASSERT_EQ(records.size(), 3 + 8);
    EXPECT_EQ(records.at(1), QStringList{QStringLiteral("No Filter")});
    // Name order; the stars as the list has them, "*" for O and " * " for the others.
    EXPECT_EQ(
        records.at(3),
        (QStringList{QStringLiteral("Apple, red \"Gala\""), QStringLiteral(" * "), QStringLiteral("Benefit"),
                     QString(), QStringLiteral("Neutral"), QStringLiteral(" * "), QStringLiteral("Benefit"),
                     QStringLiteral("*"), QStringLiteral("Benefit"), QStringLiteral("Fruit")}));
    // A name longer than the list shows is written whole; it comes last, after "Łosoś" among the L's.
    EXPECT_EQ(records.at(3 + 7).at(0), kLongName);
    // The long name's A value is 2: no star in the blank column, "Neutral" under A.
    EXPECT_EQ(records.at(3 + 7).at(1), QString());
    EXPECT_EQ(records.at(3 + 7).at(2), QStringLiteral("Neutral"));
    // Proves the list itself would cut this name, so the whole name in the file is not a
    // coincidence.
    EXPECT_GT(kLongName.size(), foods::kNameShown);
}

TEST_F(FoodExportTest, SearchedListIsWrittenWithWhatWasSearchedInTheSecondTitle) {
    auto w = openBenefitOByGroup();
    w->showFind();
    // The plain "losos" must find "Łosoś", so the search ignores those accents.
    QTest::keyClicks(w->findBar()->field(), QStringLiteral("losos"));
    ASSERT_EQ(w->list().rowCount(), 1);
    const QString path = out.filePath(QStringLiteral("searched.csv"));
    const Outcome o = exportTo(*w, QStringLiteral("CSV file"), path);
    ASSERT_TRUE(o.finished && o.result.ok()) << o.result.text.toStdString();
    // Compared without normalising, so the titles must be written as one-cell rows with no
    // trailing empty cells.
    EXPECT_EQ(parseCsv(readFile(path)),
              expectedRecords(QStringLiteral("Benefit, O; containing \"losos\""), {kBenefitOByGroup.at(1)}));
}

// The files of the fixture, as the writers made them before the list kept its rows compact and the
// spreadsheet shared its formats: the same bytes (for the spreadsheet, the same sheet and styles; its
// zip and document properties carry the time of writing).
TEST_F(FoodExportTest, FilesKeepTheirBytesWhateverWayTheListKeepsItsRows) {
    struct Case {
        QString entry;
        QString file;
        QString part; // inside a spreadsheet
        std::string sha256;
    };
    // Reference SHA-256 digests of each file, or of a part inside the spreadsheet.
    const Case cases[] = {
        {QStringLiteral("CSV file"), QStringLiteral("foods.csv"), QString(),
         "61360fd1c46b898f6e3d10d22610c31c8d13fc59b0bacfb91ef0f246133c56dc"},
        {QStringLiteral("RTF Document"), QStringLiteral("foods.rtf"), QString(),
         "7421c478c9363db0632f86ad96ed3275c52ef2dd930d922a7411a2279a012567"},
        {QStringLiteral("Excel Document"), QStringLiteral("foods.xlsx"),
         QStringLiteral("xl/worksheets/sheet1.xml"),
         "a95f01674d9e7d758302f0cf9a133a67406d94a84d44619b9b33aa7c26950ded"},
        {QStringLiteral("Excel Document"), QStringLiteral("foods.xlsx"), QStringLiteral("xl/styles.xml"),
         "acec90accdd9508091d54c9d80b91b188788d50efd4e65642e77e2c76b48cd67"},
    };
    auto w = openBenefitOByGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part.isEmpty() ? c.file.toStdString() : c.part.toStdString());
        const QString path = out.filePath(c.file);
        // Removing the file first means each case is judged only on what this export writes.
        QFile::remove(path);
        const Outcome o = exportTo(*w, c.entry, path);
        ASSERT_TRUE(o.finished && o.result.ok()) << o.result.text.toStdString();
        QByteArray bytes = readFile(path);
        if (!c.part.isEmpty()) {
            QString error;
            // `unzip -p` prints a single member of the archive to standard output, so only the
            // sheet or the styles are hashed.
            bytes = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, c.part}, &error);
            ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
        }
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
                  c.sha256);
    }
}

TEST_F(FoodExportTest, PrintPreviewShowsThePagesTitledAndNumbered) {
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
                         !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    // Unlike LibreOffice, a missing poppler is a skip, not a failure.
    if (!poppler)
        GTEST_SKIP() << "poppler-utils is not installed";
    {
        // Enough foods for several pages, stored through one session.
        platform::Session writer(messages, dir.path());
        store::TableManager& table = writer.store().table(store::TableId::Food);
        // Zero-padded names ("Pulse 001" … "Pulse 120") sort by name in numeric order and match
        // the three-digit pattern used below.
        for (int i = 1; i <= 120; ++i) {
            ASSERT_TRUE(table.primeAutoInc().ok());
            table.buffer().setText(store::fields::Food::NAME,
                                   QStringLiteral("Pulse %1").arg(i, 3, 10, QChar(u'0')));
            table.buffer().setInteger(store::fields::Food::BLOODO, 4);
            ASSERT_TRUE(writer.store().relation(store::TableId::Food).insert().ok());
        }
    }
    auto w = openList();
    // Starts away from row 0 so the final check shows that the job moved the list.
    w->list().setCurrentRow(5);
    bool finished = false;
    ExportResult result;
    QObject::connect(&FoodExport::of(*w), &FoodExport::finished, w.get(), [&](const ExportResult& r) {
        finished = true;
        result = r;
    });
    choose(pressExport(*w), QStringLiteral("Standard"));
    ExportJob* job = FoodExport::of(*w).job();
    ASSERT_TRUE(job);
    ExportSetupDialog* setup = job->setupDialog();
    ASSERT_TRUE(setup && waitFor([&] { return setup->isVisible(); }));
    // Confirms the setup dialog unchanged; for "Standard" this leads to the print preview, not a
    // file.
    QTest::mouseClick(setup->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return job->previewDialog() && job->previewDialog()->isVisible(); }));
    QPrintPreviewDialog* preview = job->previewDialog();

    // The preview's own printer, sent to a PDF file: what printing from the preview gives.
    QPrinter* printer = preview->printer();
    ASSERT_TRUE(printer);
    const QString pdf = out.filePath(QStringLiteral("printed.pdf"));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    // Renders the report straight onto the preview's printer, giving the PDF that printing from
    // the preview would give.
    ASSERT_TRUE(job->printTo(*printer).ok());

    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    const auto pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pagesMatch.hasMatch()) << info.toStdString();
    const int pages = pagesMatch.captured(1).toInt();
    ASSERT_GE(pages, 2);
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch());
    // Width greater than height means landscape. 842 points is the long side of A4, with a
    // tolerance of 2.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()); // A4 across: portrait is off
    EXPECT_NEAR(size.captured(1).toDouble(), 842, 2);

    QStringList seen;
    int previous = 0;
    for (int p = 1; p <= pages; ++p) {
        // Extracts one page at a time (-f and -l set to the same page) to standard output.
        // Whitespace is collapsed so the page number sits at the very end.
        const QString text =
            QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                       QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")}))
                .simplified();
        // Title, "All" and the "Food Group" heading must appear on every page, not only the first.
        EXPECT_TRUE(text.contains(kTitle)) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("All"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Food Group"))) << p;
        // pdftotext may close up "1 / 4".
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2$").arg(p).arg(pages))))
            << p << ": " << text.toStdString();
        // The foods run on from page to page in the list's order.
        const auto names = QRegularExpression(QStringLiteral("Pulse (\\d{3})")).globalMatch(text);
        for (auto it = names; it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            EXPECT_EQ(n, previous + 1);
            previous = n;
        }
    }
    // The last number seen must be 120, so every food was printed.
    EXPECT_EQ(previous, 120);

    preview->reject(); // closed without printing: the service's own choice, nothing shown
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // Closing the preview ends the job as Cancelled, with no message shown. The list has still
    // moved to row 0.
    EXPECT_EQ(result.error, ExportError::Cancelled);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(w->list().currentRow(), 0);
}

TEST_F(FoodExportTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    auto w = openBenefitOByGroup();
    for (const QString& entry :
         {QStringLiteral("CSV file"), QStringLiteral("Excel Document"), QStringLiteral("RTF Document")}) {
        SCOPED_TRACE(entry.toStdString());
        messages.clearEntries();
        w->list().setCurrentRow(3);
        // The "missing" directory does not exist, so opening the file fails for each format.
        const QString path = out.filePath(QStringLiteral("missing/foods.out"));
        const Outcome o = exportTo(*w, entry, path);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.result.error, ExportError::CannotWrite);
        // Exactly one notice titled "Report setup" naming the path, written with the platform's
        // separators.
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries().at(0).kind, ScriptedMessages::Kind::Notice);
        EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Report setup"));
        EXPECT_TRUE(messages.entries().at(0).text.contains(QDir::toNativeSeparators(path)))
            << messages.entries().at(0).text.toStdString();
        // The failed write leaves no file behind.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(w->list().currentRow(), 0);
    }
    EXPECT_TRUE(filesIn(out.path()).isEmpty()) << filesIn(out.path()).join(u' ').toStdString();
    // The export does not create the missing directory either.
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("missing"))));
}

namespace {

// What was chosen in the printer set-up (paper, orientation, printer or file) is what the print
// preview starts from, in place of the report's A4 across.
TEST_F(FoodExportTest, PrintPreviewTakesThePrinterSetUpByTheUser) {
    // A user's printer choice: a PDF file on A5, portrait. It is handed to the window through
    // `services` before the list opens.
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(out.filePath(QStringLiteral("chosen.pdf")));
    chosen.setPageSize(QPageSize(QPageSize::A5));
    chosen.setPageOrientation(QPageLayout::Portrait);
    services.printer = &chosen;
    // The list opens only after services.printer is set, so the export job can find the chosen
    // printer.
    auto w = openList();
    choose(pressExport(*w), QStringLiteral("Standard"));
    ExportJob* job = FoodExport::of(*w).job();
    ASSERT_TRUE(job);
    ExportSetupDialog* setup = job->setupDialog();
    ASSERT_TRUE(setup && waitFor([&] { return setup->isVisible(); }));
    QTest::mouseClick(setup->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return job->previewDialog() && job->previewDialog()->isVisible(); }));
    QPrinter* printer = job->previewDialog()->printer();
    ASSERT_TRUE(printer);
    // The preview keeps the chosen paper, orientation and output file instead of A4 across.
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer->outputFileName(), chosen.outputFileName());
    // Closes the preview without printing, then clears services.printer, which points at this
    // local printer.
    job->previewDialog()->reject();
    services.printer = nullptr;
}

} // namespace
