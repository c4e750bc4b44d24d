// Window positions in timesheet.INI: what is written when a window closes and what a later opening
// makes of it, including files that were damaged or edited by hand.
#include "../fullfilesystem.h"
#include "platform/dialogunits.h"
#include "platform/inidocument.h"
#include "platform/settings.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

using nm::platform::DialogUnits;
using nm::platform::IniDocument;
using nm::platform::SettingsService;

namespace {

// Each test gets a fresh temporary directory. doc() parses the file again on every call, so each
// check sees what is on disk at that moment.
class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("timesheet.INI")); }
    void write(const QByteArray& text) { nm::testing::writeFile(path(), text); }
    QByteArray read() const { return nm::testing::readFile(path()); }
    IniDocument doc() const { return IniDocument::parse(read()); }
    QString entry(const QString& section, const QString& key) const {
        return doc().value(section, key).value_or(QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
};

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Without a file, restore leaves the geometry as set and creates nothing; the first save creates
// the file with six keys in a fixed order.
TEST_F(SettingsTest, FirstRunWithoutFileOpensAtDefinedPlaceAndCreatesFileOnSave) {
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(40, 50, 300, 200);
    const QRect before = w.geometry();
    settings.restoreWindow(w, s("Main"));
    EXPECT_EQ(w.geometry(), before);
    EXPECT_FALSE(QFile::exists(path()));

    settings.saveWindow(w, s("Main"));
    // Expected positions and sizes are the widget's pixels converted to dialog units through the
    // widget's own font.
    const DialogUnits du(w.font());
    EXPECT_EQ(entry(s("Main"), s("Maximize")), s("No"));
    EXPECT_EQ(entry(s("Main"), s("Minimize")), s("No"));
    EXPECT_EQ(entry(s("Main"), s("XPos")), QString::number(du.toX(w.x())));
    EXPECT_EQ(entry(s("Main"), s("YPos")), QString::number(du.toY(w.y())));
    EXPECT_EQ(entry(s("Main"), s("Width")), QString::number(du.toX(300)));
    EXPECT_EQ(entry(s("Main"), s("Height")), QString::number(du.toY(200)));
    EXPECT_EQ(doc().keys(s("Main")),
              QStringList({s("Maximize"), s("Minimize"), s("XPos"), s("YPos"), s("Width"), s("Height")}));
}

// The values restored into pixels and saved again give a byte-identical file, so the conversion
// does not drift from one save to the next.
TEST_F(SettingsTest, PositionRoundTripsThroughDialogUnits) {
    write("[BrowseFood]\nMaximize=No\nMinimize=No\nXPos=20\nYPos=16\nWidth=400\nHeight=200\n");
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(0, 0, 100, 100);
    settings.restoreWindow(w, s("BrowseFood"));
    const DialogUnits du(w.font());
    EXPECT_EQ(w.pos(), QPoint(du.x(20), du.y(16)));
    EXPECT_EQ(w.size(), du.size(400, 200));

    settings.saveWindow(w, s("BrowseFood"));
    EXPECT_EQ(
        read(),
        QByteArray("[BrowseFood]\nMaximize=No\nMinimize=No\nXPos=20\nYPos=16\nWidth=400\nHeight=200\n"));
}

// maximize and minimize are the expected key texts; positionKept and sizeKept say whether the
// XPos/YPos and Width/Height keys remain after the save.
struct StateCase {
    const char* name;
    Qt::WindowState state;
    bool resizable;
    const char* maximize;
    const char* minimize;
    bool positionKept;
    bool sizeKept;
};

class SaveStateTest : public SettingsTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SaveStateTest, WritesStateAndRemovesKeysThatDoNotApply) {
    const StateCase& c = GetParam();
    // Every key present beforehand, so removal shows.
    write("[MntFood]\nMaximize=No\nMinimize=No\nXPos=1\nYPos=2\nWidth=3\nHeight=4\n");
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(30, 30, 240, 160);
    w.setWindowState(c.state);
    // The third argument says whether the window can be resized; a fixed-size window has no size
    // worth storing.
    settings.saveWindow(w, s("MntFood"), c.resizable);
    EXPECT_EQ(entry(s("MntFood"), s("Maximize")), QString::fromLatin1(c.maximize));
    EXPECT_EQ(entry(s("MntFood"), s("Minimize")), QString::fromLatin1(c.minimize));
    EXPECT_EQ(doc().value(s("MntFood"), s("XPos")).has_value(), c.positionKept);
    EXPECT_EQ(doc().value(s("MntFood"), s("YPos")).has_value(), c.positionKept);
    EXPECT_EQ(doc().value(s("MntFood"), s("Width")).has_value(), c.sizeKept);
    EXPECT_EQ(doc().value(s("MntFood"), s("Height")).has_value(), c.sizeKept);
}

// A fixed-size window loses only Width and Height, while maximized or minimized windows lose all
// four place keys whether resizable or not; the name lambda gives each case a readable test name.
INSTANTIATE_TEST_SUITE_P(
    States, SaveStateTest,
    ::testing::Values(StateCase{"normal", Qt::WindowNoState, true, "No", "No", true, true},
                      StateCase{"fixedSize", Qt::WindowNoState, false, "No", "No", true, false},
                      StateCase{"maximized", Qt::WindowMaximized, true, "Yes", "No", false, false},
                      StateCase{"minimized", Qt::WindowMinimized, true, "No", "Yes", false, false},
                      StateCase{"minimizedFixed", Qt::WindowMinimized, false, "No", "Yes", false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The maximized state written by one widget is applied to a new one, and an explicit Maximize=No
// restores an already maximized widget to normal.
TEST_F(SettingsTest, MaximizedWindowReopensMaximizedAndNoMeansUnmaximize) {
    SettingsService settings(path());
    QWidget closing;
    closing.setWindowState(Qt::WindowMaximized);
    settings.saveWindow(closing, s("Main"));

    QWidget opening;
    settings.restoreWindow(opening, s("Main"));
    EXPECT_TRUE(opening.isMaximized());

    write("[Main]\nMaximize=No\nMinimize=No\n");
    QWidget maximized;
    maximized.setWindowState(Qt::WindowMaximized);
    settings.restoreWindow(maximized, s("Main"));
    EXPECT_FALSE(maximized.isMaximized());
}

// Minimize=Yes is read without error, but the window is not opened minimized.
TEST_F(SettingsTest, MinimizeYesIsWrittenButNotActedOn) {
    write("[BrRecepies]\nMaximize=No\nMinimize=Yes\n");
    SettingsService settings(path());
    QWidget w;
    settings.restoreWindow(w, s("BrRecepies"));
    EXPECT_FALSE(w.isMinimized());
}

// Maximize must be exactly "Yes" or "No": "yes", "", "1" and longer texts make the whole section
// ignored, leaving both geometry and maximized state untouched.
TEST_F(SettingsTest, SectionWithoutValidMaximizeIsIgnoredWhole) {
    SettingsService settings(path());
    for (const char* maximize : {"Maybe", "yes", "", "1", "Yes please"}) {
        write(QByteArray("[UpRecepies]\nMaximize=") + maximize +
              "\nXPos=50\nYPos=60\nWidth=200\nHeight=150\n");
        QWidget w;
        w.setGeometry(10, 20, 110, 120);
        w.setWindowState(Qt::WindowMaximized);
        settings.restoreWindow(w, s("UpRecepies"));
        EXPECT_EQ(w.geometry(), QRect(10, 20, 110, 120)) << maximize;
        EXPECT_TRUE(w.isMaximized()) << maximize;
    }
    // A section with no Maximize key at all is ignored in the same way.
    write("[UpRecepies]\nXPos=50\nYPos=60\n");
    QWidget w;
    w.setGeometry(10, 20, 110, 120);
    settings.restoreWindow(w, s("UpRecepies"));
    EXPECT_EQ(w.geometry(), QRect(10, 20, 110, 120));
}

// With resizable false the saved position is used, but the stored 400 by 400 size is ignored.
TEST_F(SettingsTest, WindowThatCannotBeResizedKeepsItsSize) {
    write("[SplashScreen]\nMaximize=No\nMinimize=No\nXPos=10\nYPos=10\nWidth=400\nHeight=400\n");
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(0, 0, 150, 120);
    settings.restoreWindow(w, s("SplashScreen"), false);
    const DialogUnits du(w.font());
    EXPECT_EQ(w.pos(), QPoint(du.x(10), du.y(10)));
    EXPECT_EQ(w.size(), QSize(150, 120));
}

// Trace: "[main]" matches "Main" and keys match whatever their case, with blanks trimmed; the
// quoted "12" is read as 12, so x moves, while "twelve" leaves y at 8; neither -5 nor a height
// beyond int range is used, so the size stays 90x80.
TEST_F(SettingsTest, PartialAndUnreadableEntriesLeaveTheRestWorking) {
    // Hand-edited: other case, blanks round the equals sign, a quoted value, a bad number, no height.
    write("[main]\n  maximize = No \nXPOS=\"12\"\nYPos=twelve\nWidth=-5\nheight=99999999999\n");
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(7, 8, 90, 80);
    settings.restoreWindow(w, s("Main"));
    const DialogUnits du(w.font());
    EXPECT_EQ(w.pos(), QPoint(du.x(12), 8));
    EXPECT_EQ(w.size(), QSize(90, 80));
}

// Binary junk, 70000 bytes of 0xff and a repeated section must each load, restore, save and shut
// down without stopping.
TEST_F(SettingsTest, DamagedFilesNeverStopTheProgram) {
    const QList<QByteArray> damaged = {
        QByteArray("\x00\x01\xff\xfe[Main\n=No\n[]\n==\n\x89PNG\r\n", 26), QByteArray(70000, '\xff'),
        QByteArray("[Main]\nMaximize=No\nXPos=5\n[Main]\nMaximize=Yes\n"), // the first section wins
    };
    for (const QByteArray& bytes : damaged) {
        write(bytes);
        SettingsService settings(path());
        QWidget w;
        w.setGeometry(1, 2, 100, 100);
        settings.restoreWindow(w, s("Main"));
        EXPECT_FALSE(w.isMaximized());
        settings.saveWindow(w, s("Main"));
        EXPECT_EQ(entry(s("Main"), s("Maximize")), s("No"));
        settings.shutdown();
        // After shutdown, Sectors must equal the number of named sections other than the index
        // section itself.
        qsizetype named = 0;
        for (const QString& section : doc().sections())
            named += !section.isEmpty() && section != SettingsService::indexSection();
        EXPECT_EQ(entry(SettingsService::indexSection(), s("Sectors")).toLongLong(), named);
    }
}

// A comment line, another section and CRLF line ends survive a save; XPos is rewritten in place as
// 0 because the window sits at x 0.
TEST_F(SettingsTest, HandEditedLinesAndOtherSectionsSurviveASave) {
    const QByteArray original = "; my notes\r\n[Export]\r\nLastFile=C:\\list.csv\r\n\r\n[Main]\r\nXPos=1\r\n";
    write(original);
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(0, 0, 100, 100);
    settings.saveWindow(w, s("Main"));
    const QByteArray after = read();
    EXPECT_TRUE(
        after.startsWith("; my notes\r\n[Export]\r\nLastFile=C:\\list.csv\r\n\r\n[Main]\r\nXPos=0\r\n"))
        << after.constData();
    // value() reads entries of sections that the service did not write.
    EXPECT_EQ(settings.value(s("Export"), s("LastFile")).toString(), s("C:\\list.csv"));
}

// Trace: the index starts as 1=BrowseFood, 2=Gone; after saving Main and shutting down it reads
// 1=BrowseFood, 2=Main, with no 3, so a listed section absent from the file drops out and the new
// one takes its number.
TEST_F(SettingsTest, IndexSectionIsKeptAndRewrittenAtShutdown) {
    write("[__Dont_Touch_Me__]\nSectors=2\n1=BrowseFood\n2=Gone\n\n[BrowseFood]\nMaximize=No\n");
    SettingsService settings(path());
    EXPECT_EQ(settings.indexedSections(), QStringList({s("BrowseFood"), s("Gone")}));
    QWidget w;
    settings.saveWindow(w, s("Main"));
    // Saving a window leaves the index as it was until shut-down.
    EXPECT_EQ(entry(SettingsService::indexSection(), s("Sectors")), s("2"));
    EXPECT_EQ(entry(SettingsService::indexSection(), s("2")), s("Gone"));

    settings.shutdown();
    EXPECT_EQ(entry(SettingsService::indexSection(), s("Sectors")), s("2"));
    EXPECT_EQ(entry(SettingsService::indexSection(), s("1")), s("BrowseFood"));
    EXPECT_EQ(entry(SettingsService::indexSection(), s("2")), s("Main"));
    EXPECT_FALSE(doc().value(SettingsService::indexSection(), s("3")).has_value());
    EXPECT_EQ(entry(s("Main"), s("Maximize")), s("No"));

    // A Sectors value that is not a number makes the whole index read as empty.
    write("[__Dont_Touch_Me__]\nSectors=lots\n7=x\n");
    SettingsService damaged(path());
    EXPECT_TRUE(damaged.indexedSections().isEmpty());
}

// With nothing saved, shutdown must not create a settings file.
TEST_F(SettingsTest, NothingSavedMeansNoFileAtShutdown) {
    SettingsService settings(path());
    settings.shutdown();
    EXPECT_FALSE(QFile::exists(path()));
}

// Each read goes back to the file, so a value set by a second service on the same path is seen by
// the first; a missing key gives the passed default.
TEST_F(SettingsTest, ReadsWhatAnotherCopyWroteMeanwhile) {
    SettingsService settings(path());
    settings.setValue(s("Export"), s("Folder"), s("one"));
    SettingsService other(path());
    other.setValue(s("Export"), s("Folder"), s("two"));
    EXPECT_EQ(settings.value(s("Export"), s("Folder")).toString(), s("two"));
    EXPECT_EQ(settings.value(s("Export"), s("Missing"), s("fallback")).toString(), s("fallback"));
}

// For a widget inside a QMdiArea, restore and save act on its QMdiSubWindow's position and size
// within the area.
TEST_F(SettingsTest, DocumentWindowPositionIsItsSubWindowsInsideTheArea) {
    write("[BrowseJobs]\nMaximize=No\nMinimize=No\nXPos=8\nYPos=8\nWidth=200\nHeight=120\n");
    SettingsService settings(path());
    QMdiArea area;
    area.resize(800, 600);
    auto* list = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(list);
    area.show();
    settings.restoreWindow(*list, s("BrowseJobs"));
    const DialogUnits du(list->font());
    EXPECT_EQ(sub->pos(), QPoint(du.x(8), du.y(8)));
    EXPECT_EQ(sub->size(), du.size(200, 120));
    // A larger minimum size on the inner widget wins over the stored size when the place is
    // restored again.
    list->setMinimumSize(400, 300);
    settings.restoreWindow(*list, s("BrowseJobs"));
    EXPECT_GE(sub->width(), 400) << "never smaller than the window inside";
    EXPECT_GE(sub->height(), 300);
    // Moving the sub-window to du.x(20), du.y(24) must save back exactly 20 and 24.
    sub->move(du.x(20), du.y(24));
    settings.saveWindow(*list, s("BrowseJobs"));
    EXPECT_EQ(entry(s("BrowseJobs"), s("XPos")), s("20"));
    EXPECT_EQ(entry(s("BrowseJobs"), s("YPos")), s("24"));
}

// The place and size are given in dialog units, as the settings file holds them.
struct OffScreenCase {
    const char* name;
    int xDu, yDu, widthDu, heightDu;
};

class OffScreenTest : public SettingsTest, public ::testing::WithParamInterface<OffScreenCase> {};

// A place saved under another screen layout comes back wholly inside the nearest screen, next to the
// edge it was beyond; a window larger than the screen is cut to it.
TEST_P(OffScreenTest, WindowComesBackInsideTheNearestScreen) {
    const OffScreenCase& c = GetParam();
    write(QStringLiteral("[Main]\nMaximize=No\nMinimize=No\nXPos=%1\nYPos=%2\nWidth=%3\nHeight=%4\n")
              .arg(c.xDu)
              .arg(c.yDu)
              .arg(c.widthDu)
              .arg(c.heightDu)
              .toUtf8());
    SettingsService settings(path());
    QWidget w;
    w.setGeometry(10, 10, 100, 100);
    settings.restoreWindow(w, s("Main"));
    // The window must lie wholly within the screen's available area, with each dimension cut to
    // the screen's only when larger.
    const QRect screen = w.screen()->availableGeometry();
    const DialogUnits du(w.font());
    EXPECT_TRUE(screen.contains(w.geometry())) << c.name;
    const QRect wanted(du.x(c.xDu), du.y(c.yDu), du.x(c.widthDu), du.y(c.heightDu));
    EXPECT_EQ(w.width(), std::min(wanted.width(), screen.width())) << c.name;
    EXPECT_EQ(w.height(), std::min(wanted.height(), screen.height())) << c.name;
    // Edge placement is checked only for an edge the wanted rectangle crossed.
    if (wanted.left() < screen.left()) {
        EXPECT_EQ(w.x(), screen.left()) << c.name;
    }
    if (wanted.top() < screen.top()) {
        EXPECT_EQ(w.y(), screen.top()) << c.name;
    }
    // The right edge is checked only when the window fits; a wider window is only cut to the
    // screen width.
    if (wanted.right() > screen.right() && wanted.width() <= screen.width()) {
        EXPECT_EQ(w.geometry().right(), screen.right()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, OffScreenTest,
                         ::testing::Values(OffScreenCase{"far above and left", -90000, -90000, 200, 100},
                                           OffScreenCase{"far below and right", 90000, 90000, 200, 100},
                                           OffScreenCase{"title bar above the top", 40, -30, 200, 100},
                                           OffScreenCase{"partly past the right edge", 500, 20, 300, 100},
                                           OffScreenCase{"larger than the screen", 0, 0, 3000, 3000}));

// A place already wholly on the screen is applied without any adjustment.
TEST_F(SettingsTest, PlaceWhollyOnTheScreenIsKeptExactly) {
    write("[Main]\nMaximize=No\nMinimize=No\nXPos=3\nYPos=5\nWidth=200\nHeight=100\n");
    SettingsService settings(path());
    QWidget w;
    settings.restoreWindow(w, s("Main"));
    const DialogUnits du(w.font());
    EXPECT_EQ(w.geometry(), QRect(du.x(3), du.y(5), du.x(200), du.y(100)));
}

// Units -> pixels -> units gives the same units everywhere, also left of and above the first screen,
// so that a window saved and restored again and again never creeps.
TEST(DialogUnitsRoundTrip, EveryUnitComesBackUnchanged) {
    // A default-constructed DialogUnits must invert exactly for every value from -3000 to 3000,
    // and negative values must mirror positive ones.
    const DialogUnits du;
    for (int n = -3000; n <= 3000; ++n) {
        ASSERT_EQ(du.toX(du.x(n)), n);
        ASSERT_EQ(du.toY(du.y(n)), n);
    }
    EXPECT_EQ(du.x(-20), -du.x(20));
    EXPECT_EQ(du.toY(-du.y(7)), -7);
}

// Saving windows, a value and the index into a file, with whatever the service reports.
QStringList saveEverything(const QString& path) {
    // Each call uses its own service, so the reporter collects only that call's problems; shutdown
    // also writes the index.
    QStringList told;
    SettingsService settings(path);
    settings.setProblemReporter([&](const QString& text) { told << text; });
    QWidget w;
    w.setGeometry(10, 20, 300, 200);
    settings.saveWindow(w, s("Main"));
    settings.saveWindow(w, s("BrowseFood"));
    settings.setValue(s("BrowseFood:VOX6"), s("FileCSV"), s("list.csv"));
    settings.shutdown();
    return told;
}

// Runs the settings helper: `count` windows saving under "<prefix><n>".
QProcess* startHelper(const QString& path, const QString& prefix, int count, const QStringList& wrap = {}) {
    // wrap, when given, is a program and its arguments that run the helper, for example to start
    // it as another user.
    auto* p = new QProcess;
    QStringList args{s("save"), path, prefix, QString::number(count)};
    if (wrap.isEmpty()) {
        p->start(s(SETTINGS_HELPER), args);
    } else {
        p->start(wrap.front(), wrap.mid(1) + QStringList{s(SETTINGS_HELPER)} + args);
    }
    return p;
}

// Sections are appended until the file is over 4 MiB; after two window saves, a value and the
// index, the file is byte-identical and the problem was reported only once.
TEST_F(SettingsTest, AFileTooLargeToReadWholeIsNeverWrittenOver) {
    QByteArray big;
    for (int i = 0; big.size() <= 4 * 1024 * 1024; ++i)
        big += "[Other" + QByteArray::number(i) + "]\nKey=Value\n";
    write(big);
    const QStringList told = saveEverything(path());
    EXPECT_EQ(read(), big) << "every other section is still there";
    ASSERT_EQ(told.size(), 1) << "told once, not at every save";
    EXPECT_EQ(told.at(0),
              s("The settings could not be saved in %1: it is larger than 4 MB, more than a settings "
                "file can be. The file was left as it was.")
                  .arg(path()));
}

TEST_F(SettingsTest, AFileThatCanBeWrittenButNotReadIsNeverWrittenOver) {
    const QByteArray original = "[Other]\nKey=Value\n";
    write(original);
    // Mode 0222 lets the file be written but not read.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0222), 0);
    QString output;
    // Root ignores the mode, so the helper runs under uid and gid 65534; the temporary directory
    // is made 0777 first because it is created for its owner only.
    if (::geteuid() == 0) {
        // Root reads every file: the save runs in a second copy of the program as another user.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        std::unique_ptr<QProcess> helper(
            startHelper(path(), s("Main"), 3,
                        {s("setpriv"), s("--reuid=65534"), s("--regid=65534"), s("--clear-groups")}));
        ASSERT_TRUE(helper->waitForFinished(60000));
        ASSERT_EQ(helper->exitCode(), 0) << helper->readAllStandardError().constData();
        output = QString::fromUtf8(helper->readAllStandardOutput());
    } else {
        for (const QString& text : saveEverything(path()))
            output += s("problem|") + text + u'\n';
    }
    // Read access is restored before read(), which would otherwise get nothing when not running as
    // root.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    EXPECT_EQ(read(), original);
    // Both branches give the same "problem|" lines, so one expectation covers root and other
    // users.
    EXPECT_EQ(output,
              s("problem|") +
                  SettingsService::problemText(path(), s("it could not be read (Permission denied)")) +
                  u'\n');
}

// Bytes that are not UTF-8, comments and mixed line ends before Main are kept exactly, while Main
// is rewritten and the new section is added without any problem reported.
TEST_F(SettingsTest, BytesInOtherEncodingsAndLineEndsAreWrittenBackUnchanged) {
    const QByteArray others =
        "; Notiz f\xfcr mich\r\n[Other]\r\nName=Caf\xe9 cr\xe8me\nPath=C:\\Daten\\\xe4\r\n"
        "[\xff\xfe]\n\x80=\x81\n\n";
    write(others + "[Main]\nMaximize=Yes\n");
    EXPECT_TRUE(saveEverything(path()).isEmpty());
    const QByteArray after = read();
    EXPECT_TRUE(after.startsWith(others + "[Main]\n")) << after.constData();
    EXPECT_EQ(entry(s("Main"), s("Maximize")), s("No"));
    EXPECT_EQ(entry(s("BrowseFood:VOX6"), s("FileCSV")), s("list.csv"));
}

// On a full file system every save fails, the file keeps its older contents, one message is
// reported, and no other file is left behind.
TEST_F(SettingsTest, AFullDiskKeepsTheFileAndSaysSoOnce) {
    nm::testing::FullFileSystem disk;
    const QString ini = disk.path(s("timesheet.INI"));
    const QByteArray original = "[Other]\nKey=Value\n[Main]\nMaximize=Yes\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    disk.fill();
    const QStringList told = saveEverything(ini);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_EQ(told, QStringList{SettingsService::problemText(ini, s("No space left on device"))});
    EXPECT_EQ(disk.files(), QStringList{s("timesheet.INI")});
}

// Two helper processes each save 100 windows into the same file at once; all 200 sections and the
// other section must survive, with no problem printed and no stray files.
TEST_F(SettingsTest, TwoCopiesSavingAtTheSameMomentLoseNothing) {
    write("[Other]\nKey=Value\n");
    std::unique_ptr<QProcess> first(startHelper(path(), s("First"), 100));
    std::unique_ptr<QProcess> second(startHelper(path(), s("Second"), 100));
    for (QProcess* p : {first.get(), second.get()}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        EXPECT_TRUE(p->readAllStandardOutput().isEmpty());
    }
    const IniDocument saved = doc();
    EXPECT_EQ(saved.value(s("Other"), s("Key")), s("Value"));
    int present = 0;
    for (const char* prefix : {"First", "Second"})
        for (int n = 1; n <= 100; ++n)
            present += saved.value(s(prefix) + QString::number(n), s("Maximize")) == s("No");
    EXPECT_EQ(present, 200);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{s("timesheet.INI")});
}

// Trace: the BOM and "top line" survive, lookups ignore case, quotes are stripped and "# note" is
// no key; "key" changes in place, "added" goes after the last line of A with its line break turned
// into a space, x is removed from B, and C is appended at the end.
TEST(IniDocument, KeepsLinesItCannotReadAndChangesEntriesInPlace) {
    IniDocument doc = IniDocument::parse(
        "\xEF\xBB\xBFtop line\n[A]\n# note\nkey = \"quoted value\"\nnot an entry\n\n[B]\nx=1\n");
    EXPECT_EQ(doc.sections(), QStringList({s("A"), s("B")}));
    EXPECT_EQ(doc.value(s("a"), s("KEY")).value(), s("quoted value"));
    EXPECT_FALSE(doc.value(s("A"), s("# note")).has_value());
    doc.setValue(s("A"), s("key"), s("new"));
    doc.setValue(s("A"), s("added"), s("two\nlines"));
    doc.setValue(s("C"), s("y"), s("2"));
    doc.remove(s("B"), s("x"));
    EXPECT_EQ(doc.toBytes(), QByteArray("\xEF\xBB\xBFtop line\n[A]\n# note\nkey=new\nnot an entry\nadded=two "
                                        "lines\n\n[B]\n\n[C]\ny=2\n"));
}

// Each unchanged document comes back byte for byte, including NUL bytes, a lone CR and a last line
// with no line end.
TEST(IniDocument, WritesBackEveryLineItDidNotChangeByteForByte) {
    const QByteArray cases[] = {
        "",
        "no line end",
        "[Other]\r\nName=Caf\xe9 cr\xe8me\nmixed=ends\r\n\r\n",
        QByteArray("\xEF\xBB\xBF[\xff\xfe]\n\x00\x01=\x80\n", 14),
        "\n\n\r\r\n[A]\r[B]\nx = \"quoted\" \n",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(IniDocument::parse(bytes).toBytes(), bytes) << bytes.toHex().constData();

    // A change touches only its own line; a last line without an end gets one when more follows.
    IniDocument doc = IniDocument::parse("[Other]\nName=Caf\xe9\n[Main]\r\nXPos=1");
    doc.setValue(s("Main"), s("XPos"), s("2"));
    doc.setValue(s("Main"), s("YPos"), s("3"));
    EXPECT_EQ(doc.toBytes(), QByteArray("[Other]\nName=Caf\xe9\n[Main]\r\nXPos=2\r\nYPos=3\r\n"));
}

} // namespace
