/*
 * Tests the export job that turns a list's rows into a CSV, RTF or spreadsheet file, or a print
 * preview, and then reports one result to a callback. A Fixture stands in for a list window: it
 * owns the shown parent widget, scripted messages, in-memory settings and texts, and starts one
 * job per run with the awkward table's options, columns and titles. Each test then drives the
 * setup dialog, progress window or preview through widget object names, polling with waitFor
 * because the job works through the event loop. Remembered choices are checked under the
 * "BrowseFood:VOX6" settings section, and the file system is checked so that failures leave no new
 * files.
 */
#include "../fullfilesystem.h"
#include "platform/export/exportjob.h"
#include "platform/export/exportsetupdialog.h"
#include "platform/settings.h"
#include "support/exporttesthelpers.h"
#include "support/files.h"
#include "support/scriptedmessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nm::platform;
using namespace nm::platform::testing;

namespace {

// Calls back for every widget shown anywhere in the application while it lives.
class ShowWatcher : public QObject {
public:
    // Installing the filter on the application rather than on one widget means Show events of
    // windows the job creates later, such as its progress window, also reach the callback.
    explicit ShowWatcher(std::function<void(QObject*)> onShow) : m_onShow(std::move(onShow)) {
        qApp->installEventFilter(this);
    }
    // Removing the filter here stops the application from calling a callback whose captured
    // variables may already be gone.
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            m_onShow(watched);
        // Returning false only watches: the Show event still reaches the widget as usual.
        return false;
    }

private:
    std::function<void(QObject*)> m_onShow;
};

// Checks the condition first, so an already-true condition returns at once. Otherwise it spins the
// event loop in 5 ms steps so the job's timers and queued work can proceed, and it gives up with
// false once more than ms milliseconds (20 s by default) have passed.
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

// A list window as the food list will use the service: the window, its services, one job per run.
struct Fixture {
    // Parent of every job and of its dialogs. It is shown so those dialogs have a visible owner,
    // and destroying it takes a running job with it.
    QWidget window;
    ScriptedMessages messages;
    MemoryExportSettings settings;
    ExportTexts texts;
    QStringList opened;
    bool finished = false;
    ExportResult result;
    // A guarded pointer, so a test can see the job delete itself after reporting, and lambdas can
    // check it before touching the job.
    QPointer<ExportJob> job;

    Fixture() {
        window.resize(400, 300);
        window.show();
    }

    // Every run gets fresh services pointing at the fixture's members. An empty fileName replaces
    // the table's option, which lets the job propose its own file, such as BrowseFood.rtf in the
    // current directory in the first test. With showSetup false the job goes straight to writing
    // the given path.
    ExportJob* start(ExportKind kind, std::unique_ptr<RowSource> rows, bool showSetup = true,
                     const QString& fileName = QString()) {
        ExportServices services;
        services.texts = &texts;
        services.settings = &settings;
        services.messages = &messages;
        // Records the path instead of opening anything and reports success, so tests can check
        // which document would have been opened.
        services.openDocument = [this](const QString& path) {
            opened << path;
            return true;
        };
        // Cleared before each run so one fixture can run several jobs in turn, as the first test
        // does with three kinds.
        finished = false;
        job = new ExportJob(kind, services, &window);
        ExportTable table = awkwardTable();
        table.options.fileName = fileName;
        job->setOptions(table.options);
        job->setRows(std::move(rows));
        job->setName(table.name);
        for (const ExportColumn& c : table.columns)
            job->addColumn(c);
        for (const QString& t : table.titles)
            job->addTitle(t);
        job->setShowSetup(showSetup);
        // A linger of zero lets the job finish without holding the progress window open. The
        // progress test raises it to 300 so the final "Complete" text stays long enough to be
        // seen.
        job->setCompleteLinger(0);
        // The result must arrive exactly once per run; a second call within the same run fails the
        // test here.
        job->run([this](const ExportResult& r) {
            EXPECT_FALSE(finished) << "the job reported twice";
            finished = true;
            result = r;
        });
        return job;
    }

    // The common case: the awkward rows with the setup dialog shown.
    ExportJob* start(ExportKind kind) {
        return start(kind, std::make_unique<VectorRowSource>(awkwardRows()));
    }

    // Looks a child up by object name and gives null for a null container, so a test can assert
    // that a control is absent without crashing.
    template <typename T> T* control(QWidget* in, const char* name) {
        return in ? in->findChild<T*>(QLatin1String(name)) : nullptr;
    }
};

// Builds the records a CSV of the awkward table should parse into: each title as a one-field
// record, then the header row, then the awkward rows.
QVector<QStringList> expectedCsv() {
    const ExportTable table = awkwardTable();
    QVector<QStringList> records;
    for (const QString& t : table.titles)
        records << QStringList{t};
    QStringList h;
    for (const ExportColumn& c : table.columns)
        h << c.header;
    records << h << awkwardRows();
    return records;
}

} // namespace

TEST(ExportJob, SetupDialogCarriesTheProgramTextsForEachKind) {
    Fixture f;
    f.start(ExportKind::Rtf);
    ExportSetupDialog* d = f.job->setupDialog();
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitFor([&] { return d->isVisible(); }));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Report setup"));
    EXPECT_TRUE(d->isModal());
    QStringList labels;
    for (QLabel* l : d->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Report file:")));
    EXPECT_EQ(f.control<QPushButton>(d, "SelectFile")->text(), QStringLiteral("Select file"));
    EXPECT_EQ(f.control<QGroupBox>(d, "PageSetup")->title(), QStringLiteral("Page setup"));
    EXPECT_EQ(f.control<QRadioButton>(d, "Portrait")->text(), QStringLiteral("Portrait"));
    EXPECT_EQ(f.control<QRadioButton>(d, "Landscape")->text(), QStringLiteral("Landscape"));
    EXPECT_TRUE(f.control<QRadioButton>(d, "Landscape")->isChecked()) << "the options ask for landscape";
    EXPECT_EQ(f.control<QCheckBox>(d, "OpenAfter")->text(), QStringLiteral("Open created document after"));
    EXPECT_EQ(f.control<QPushButton>(d, "OK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.control<QPushButton>(d, "Cancel")->text(), QStringLiteral("Cancel"));
    // With no file name in the options, the dialog proposes the list's name with the kind's
    // suffix, as an absolute path in the current directory.
    EXPECT_EQ(d->fileName(), QDir::current().absoluteFilePath(QStringLiteral("BrowseFood.rtf")));

    // Cancel is the user's own choice: reported back, not shown, nothing written or remembered.
    QTest::mouseClick(f.control<QPushButton>(d, "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return f.finished; }));
    EXPECT_EQ(f.result.error, ExportError::Cancelled);
    EXPECT_TRUE(f.messages.entries().isEmpty());
    EXPECT_TRUE(f.settings.entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("BrowseFood.rtf")));
    // The job deletes itself after reporting, and the guarded pointer turns null.
    EXPECT_TRUE(waitFor([&] { return f.job.isNull(); })) << "the job releases itself";

    // A CSV file has no pages; a print has no file. The texts are the ones handed in.
    f.texts.windowText = QStringLiteral("Set up the report");
    f.start(ExportKind::Csv);
    ExportSetupDialog* csv = f.job->setupDialog();
    EXPECT_EQ(csv->windowTitle(), QStringLiteral("Set up the report"));
    // findChild gives null for widgets the dialog never created, which is what these checks rely
    // on.
    EXPECT_FALSE(f.control<QGroupBox>(csv, "PageSetup"));
    EXPECT_TRUE(f.control<QLineEdit>(csv, "ReportFile"));
    csv->reject();
    ASSERT_TRUE(waitFor([&] { return f.finished; }));

    f.start(ExportKind::Print);
    ExportSetupDialog* print = f.job->setupDialog();
    EXPECT_FALSE(f.control<QLineEdit>(print, "ReportFile"));
    EXPECT_FALSE(f.control<QCheckBox>(print, "OpenAfter"));
    EXPECT_TRUE(f.control<QGroupBox>(print, "PageSetup"));
    print->reject();
    ASSERT_TRUE(waitFor([&] { return f.finished; }));
}

TEST(ExportJob, WritesTheChosenFileShowsProgressAndRemembersTheChoices) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foods")); // the kind's suffix is added
    Fixture f;
    QVector<QStringList> rows;
    // Repeats the awkward rows by index modulo their count. With five rows, for example, row 7
    // would be a copy of row 2. This makes the file long enough for the progress window to appear.
    for (int i = 0; i < 30000; ++i)
        rows << awkwardRows().at(i % awkwardRows().size());
    f.start(ExportKind::Csv, std::make_unique<VectorRowSource>(rows));
    f.job->setCompleteLinger(300);
    ExportSetupDialog* d = f.job->setupDialog();
    ASSERT_TRUE(waitFor([&] { return d->isVisible(); }));
    QLineEdit* file = f.control<QLineEdit>(d, "ReportFile");
    // Selecting everything first makes the typed path replace the proposed one rather than extend
    // it.
    file->selectAll();
    QTest::keyClicks(file, path);
    f.control<QCheckBox>(d, "OpenAfter")->setChecked(true);
    QTest::mouseClick(f.control<QPushButton>(d, "OK"), Qt::LeftButton);

    QStringList seen;
    // Adds a text only when it differs from the last one noted, so repeated polls of an unchanged
    // label count once, and the list records the order of distinct texts.
    const auto note = [&seen](const QString& text) {
        if (seen.isEmpty() || seen.back() != text)
            seen << text;
    };
    // A fast machine may write every row between two polls: take the text the window first shows too.
    ShowWatcher watcher([&](QObject* shown) {
        if (auto* window = qobject_cast<ExportProgressWindow*>(shown))
            note(window->labelText());
    });
    // Polls the label while the progress window is visible and ends once the callback has run. The
    // watcher above catches the first text if the work ends between polls.
    ASSERT_TRUE(waitFor([&] {
        if (f.job && f.job->progressWindow() && f.job->progressWindow()->isVisible())
            note(f.job->progressWindow()->labelText());
        return f.finished;
    }));
    ASSERT_TRUE(f.result.ok()) << f.result.text.toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Report creation..."), QStringLiteral("Complete")}));
    const QString written = path + QStringLiteral(".csv");
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("foods.csv")});
    QVector<QStringList> expected = expectedCsv();
    // Cuts off the trailing awkward rows from the expected records and appends the 30000 rows,
    // converted to CSV field text, in their place.
    expected.resize(expected.size() - awkwardRows().size());
    expected << asCsvText(rows);
    EXPECT_EQ(parseCsv(readFile(written)), expected);
    EXPECT_EQ(f.opened, QStringList{written});
    EXPECT_TRUE(f.messages.entries().isEmpty());

    const QString section = QStringLiteral("BrowseFood:VOX6");
    // The file is remembered under a key made of "File" and the kind's code, and the open-after
    // choice under ShowDoc as 1.
    EXPECT_EQ(f.settings.value(section, QStringLiteral("FileCSV"), {}).toString(), written);
    EXPECT_EQ(f.settings.value(section, QStringLiteral("ShowDoc"), {}).toInt(), 1);

    // The next export of this list proposes the remembered choices.
    f.start(ExportKind::Csv);
    EXPECT_EQ(f.job->setupDialog()->fileName(), written);
    EXPECT_TRUE(f.job->setupDialog()->openAfter());
    f.job->setupDialog()->reject();
    ASSERT_TRUE(waitFor([&] { return f.finished; }));
}

TEST(ExportJob, AFileThatCannotBeWrittenIsShownAndLeavesNoFile) {
    QTemporaryDir dir;
    Fixture f;
    // The "missing" subdirectory does not exist, so each kind's file cannot be created.
    for (ExportKind kind : {ExportKind::Csv, ExportKind::Rtf, ExportKind::Excel}) {
        // Clearing the messages per kind lets the check expect exactly one notice for each
        // failure.
        f.messages.clearEntries();
        const QString path = dir.filePath(QStringLiteral("missing/report.") + exportFileSuffix(kind));
        f.start(kind, std::make_unique<VectorRowSource>(awkwardRows()), false, path);
        ASSERT_TRUE(waitFor([&] { return f.finished; }));
        EXPECT_EQ(f.result.error, ExportError::CannotWrite);
        ASSERT_EQ(f.messages.entries().size(), 1);
        EXPECT_EQ(f.messages.entries().at(0).kind, ScriptedMessages::Kind::Notice);
        EXPECT_EQ(f.messages.entries().at(0).title, QStringLiteral("Report setup"));
        // The message shows the path with native separators, so the comparison uses the same form.
        EXPECT_TRUE(f.messages.entries().at(0).text.contains(QDir::toNativeSeparators(path)));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(f.opened.isEmpty());
        // A path that failed is not proposed next time.
        EXPECT_EQ(
            f.settings
                .value(QStringLiteral("BrowseFood:VOX6"), QStringLiteral("File") + exportKindCode(kind), {})
                .toString(),
            QString())
            << exportKindCode(kind).toStdString();
    }
    // Not even the missing directory is created by the failed attempts.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(ExportJob, AFullDiskIsShownInPlainWordsAndKeepsEveryOlderFile) {
    nm::testing::FullFileSystem disk;
    const QList<ExportKind> kinds = {ExportKind::Csv, ExportKind::Rtf, ExportKind::Excel};
    QStringList names;
    for (ExportKind kind : kinds) {
        names << QStringLiteral("report.") + exportFileSuffix(kind);
        QFile old(disk.path(names.back()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older " + exportKindCode(kind).toLatin1());
    }
    // The older files are written before the disk is filled, so each one exists with known
    // contents when the export tries to replace it.
    disk.fill();
    QVector<QStringList> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QStringList{QStringLiteral("Food %1").arg(i), QStringLiteral("Benefit")};
    Fixture f;
    for (ExportKind kind : kinds) {
        f.messages.clearEntries();
        const QString path = disk.path(QStringLiteral("report.") + exportFileSuffix(kind));
        f.start(kind, std::make_unique<VectorRowSource>(rows), false, path);
        ASSERT_TRUE(waitFor([&] { return f.finished; }));
        EXPECT_EQ(f.result.error, ExportError::CannotWrite) << path.toStdString();
        ASSERT_EQ(f.messages.entries().size(), 1);
        EXPECT_EQ(f.messages.entries().at(0).title, QStringLiteral("Report setup"));
        EXPECT_EQ(
            f.messages.entries().at(0).text,
            QStringLiteral("The report file %1 could not be written: No space left on device").arg(path));
        // A failed write leaves the previous file byte for byte as it was.
        EXPECT_EQ(readFile(path), "older " + exportKindCode(kind).toLatin1());
        EXPECT_TRUE(f.opened.isEmpty());
    }
    // Only the older files remain, so no partial or temporary file is left on the full disk.
    EXPECT_EQ(disk.files(), names);
}

TEST(ExportJob, ATextTooLongForASpreadsheetIsShownAndKeepsTheOlderFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    Fixture f;
    QVector<QStringList> rows = awkwardRows();
    // The 33000-character field is longer than the 32767 characters the message names as the
    // spreadsheet's limit.
    rows << QStringList{QStringLiteral("ok"), QString(33000, u'y')};
    f.start(ExportKind::Excel, std::make_unique<VectorRowSource>(rows), false, path);
    ASSERT_TRUE(waitFor([&] { return f.finished; }));
    EXPECT_EQ(f.result.error, ExportError::LimitExceeded);
    ASSERT_EQ(f.messages.entries().size(), 1);
    EXPECT_TRUE(f.messages.entries().at(0).text.contains(QStringLiteral("32767")));
    // The older spreadsheet survives the refused export unchanged.
    EXPECT_EQ(readFile(path), QByteArray("older"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("report.xlsx")});
}

TEST(ExportJob, CancelWhileWritingOrClosingTheWindowLeavesNoFile) {
    QTemporaryDir dir;
    auto manyRows = [] {
        // Rows are produced on demand from their index, so a million of them cost no memory up
        // front and take long enough to write that the run can be interrupted.
        return std::make_unique<CallbackRowSource>(1000000, [](qsizetype i) {
            return QStringList{QStringLiteral("Food %1").arg(i), QStringLiteral("Benefit"), QString(),
                               QStringLiteral("Group")};
        });
    };
    {
        Fixture f;
        f.start(ExportKind::Rtf, manyRows(), false, dir.filePath(QStringLiteral("cancelled.rtf")));
        ASSERT_TRUE(waitFor(
            [&] { return f.job && f.job->progressWindow() && f.job->progressWindow()->isVisible(); }));
        // The short wait lets writing get under way before the cancel, so the test covers a
        // part-written file.
        QTest::qWait(100);
        QTest::mouseClick(f.control<QPushButton>(f.job->progressWindow(), "Cancel"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return f.finished; }));
        EXPECT_EQ(f.result.error, ExportError::Cancelled);
        EXPECT_TRUE(f.messages.entries().isEmpty());
    }
    {
        // Held in a unique_ptr so the fixture, and with it the parent window, can be destroyed
        // while the job is still writing.
        auto f = std::make_unique<Fixture>();
        f->start(ExportKind::Excel, manyRows(), false, dir.filePath(QStringLiteral("closed.xlsx")));
        ASSERT_TRUE(waitFor(
            [&] { return f->job && f->job->progressWindow() && f->job->progressWindow()->isVisible(); }));
        QTest::qWait(100);
        f.reset(); // the list window closes and takes the job with it
    }
    // Neither the cancelled RTF nor the spreadsheet closed mid-write leaves a file behind.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(u' ').toStdString();
}

TEST(ExportJob, PrintPreviewKeepsItsPositionAndPrintsThePages) {
    Fixture f;
    const QString section = QStringLiteral("PrintPreview");
    // The stored geometry is x, y, width, height; the preview must open at the stored 640 by 480
    // size.
    f.settings.setValue(section, QStringLiteral("Geometry"), QStringLiteral("40,50,640,480"));
    f.start(ExportKind::Print, std::make_unique<VectorRowSource>(awkwardRows()), false);
    ASSERT_TRUE(
        waitFor([&] { return f.job && f.job->previewDialog() && f.job->previewDialog()->isVisible(); }));
    QPrintPreviewDialog* preview = f.job->previewDialog();
    EXPECT_EQ(preview->size(), QSize(640, 480));

    // What the preview prints is the report itself.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(f.job->printTo(printer).ok());
    const QByteArray pdf = readFile(printer.outputFileName());
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Counts page objects followed by a newline, carriage return or space, which leaves out the
    // "/Type /Pages" tree node; the awkward rows fit on one page.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);

    // Resizing before closing checks that the preview saves its geometry on close, not only on
    // open.
    preview->resize(700, 500);
    preview->reject(); // closed without printing
    ASSERT_TRUE(waitFor([&] { return f.finished; }));
    EXPECT_EQ(f.result.error, ExportError::Cancelled);
    EXPECT_TRUE(f.messages.entries().isEmpty());
    const QStringList saved =
        f.settings.value(section, QStringLiteral("Geometry"), {}).toString().split(u',');
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved.at(2), QStringLiteral("700"));
    EXPECT_EQ(saved.at(3), QStringLiteral("500"));
}

TEST(ExportJob, RemembersChoicesInTheSettingsFileUnderTheListsSection) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("timesheet.INI"));
    SettingsService service(ini);
    // Adapts the real settings service, so choices reach the INI file on disk rather than memory.
    SettingsServiceExportSettings settings(service);
    QWidget window;
    window.show();
    bool finished = false;
    ExportServices services;
    services.settings = &settings;
    // Only settings are given here, so the run needs no texts, messages or document opener to
    // succeed.
    auto* job = new ExportJob(ExportKind::Rtf, services, &window);
    ExportOptions options = awkwardTable().options;
    options.fileName = dir.filePath(QStringLiteral("report.rtf"));
    job->setOptions(options);
    job->setName(QStringLiteral("BrowseFood"));
    job->addColumn({QString(), 20, Qt::AlignCenter});
    job->setRows(std::make_unique<VectorRowSource>(awkwardRows()));
    job->setCompleteLinger(0);
    job->run([&](const ExportResult& r) {
        EXPECT_TRUE(r.ok()) << r.text.toStdString();
        finished = true;
    });
    ExportSetupDialog* d = job->setupDialog();
    ASSERT_TRUE(d);
    // Overrides the landscape orientation the awkward table's options ask for.
    d->findChild<QRadioButton*>(QStringLiteral("Portrait"))->setChecked(true);
    d->accept();
    ASSERT_TRUE(waitFor([&] { return finished; }));

    const QString text = QString::fromUtf8(readFile(ini));
    EXPECT_TRUE(text.contains(QStringLiteral("[BrowseFood:VOX6]"))) << text.toStdString();
    EXPECT_EQ(service.value(QStringLiteral("BrowseFood:VOX6"), QStringLiteral("Portrait")).toInt(), 1);
    EXPECT_EQ(service.value(QStringLiteral("BrowseFood:VOX6"), QStringLiteral("FileRTF")).toString(),
              dir.filePath(QStringLiteral("report.rtf")));
    // \pgwsxn and \pghsxn are the RTF section page width and height, width first, so the smaller
    // first value shows the portrait choice reached the file.
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("report.rtf"))).contains("\\pgwsxn11906\\pghsxn16838"))
        << "portrait A4 as chosen";
}
