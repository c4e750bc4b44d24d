// The splash screen: its controls, its link, and the three ways it closes.
#include "shelltesting.h"

#include "platform/dialogunits.h"
#include "platform/hyperlink.h"
#include "shell/splashscreen.h"

#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace nm;
using nm::shell::SplashScreen;

namespace {

using namespace std::chrono_literals;

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.resize(900, 700);
        frame.show();
        // The splash screen waits for the frame to be on the screen before it centres itself over it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // Each splash screen is created on the heap as a child of the frame. The QPointer clears
    // itself once the widget is deleted, which is how the tests tell that a splash screen really
    // closed rather than merely hid.
    QPointer<SplashScreen> openSplash(std::chrono::milliseconds closeAfter = SplashScreen::kCloseAfter) {
        auto* splash = new SplashScreen(program.services, program.newSession(), &frame, closeAfter);
        splash->open();
        return splash;
    }
    // The check waits until the splash screen holds the focus, which the focus-loss tests rely on.
    // It is an EXPECT, so the pointer is returned even when the wait fails.
    QPointer<SplashScreen> openActive() {
        QPointer<SplashScreen> splash = openSplash();
        EXPECT_TRUE(QTest::qWaitForWindowActive(splash.data()));
        return splash;
    }

    // Members are destroyed in reverse order, so the frame, and any splash screens still parented
    // to it, go before the services they were given.
    shelltest::FakeProgram program;
    QWidget frame;
};

TEST_F(SplashTest, ControlsWhereTheLayoutPutsThem) {
    QPointer<SplashScreen> splash = openSplash();
    // Converts the dialog-unit sizes and positions below into pixels, using the splash screen's
    // own font.
    const platform::DialogUnits du(splash->font());
    EXPECT_EQ(splash->size(), du.size(309, 316));
    EXPECT_TRUE(splash->windowTitle().isEmpty());
    const struct {
        const char* useName;
        QRect at;
    } controls[] = {
        {"STRINGEMAIL", du.rect(8, 280, 296, 10)}, {"GROUPMAIN", du.rect(7, 4, 295, 258)},
        {"IMAGE1", du.rect(16, 18, 277, 177)},     {"IMAGENUTRIMAP", du.rect(16, 196, 277, 40)},
        {"STRINGCOPY", du.rect(16, 244, 278, 10)}, {"CLOSE", du.rect(7, 296, 50, 14)},
    };
    for (const auto& c : controls) {
        auto* w = splash->findChild<QWidget*>(QString::fromLatin1(c.useName));
        ASSERT_NE(w, nullptr) << c.useName;
        EXPECT_EQ(w->geometry(), c.at) << c.useName;
    }
    // Only the link's top-left corner is compared, not its size.
    auto* site = splash->findChild<QLabel*>(QStringLiteral("STRINGCOM"));
    EXPECT_EQ(site->pos(), du.rect(7, 266, 296, 10).topLeft());
    EXPECT_EQ(site->text(), SplashScreen::webAddress());
    EXPECT_TRUE(QUrl(SplashScreen::webAddress()).scheme().startsWith(QLatin1String("http")));

    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("STRINGEMAIL"))->text(),
              QStringLiteral("email: ") + SplashScreen::supportAddress());
    const QString notice = splash->findChild<QLabel*>(QStringLiteral("STRINGCOPY"))->text();
    EXPECT_TRUE(notice.contains(QStringLiteral(NUTRIMAP_VERSION))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QRegularExpression(QStringLiteral("\\b20\\d\\d\\b"))))
        << notice.toStdString();
    EXPECT_EQ(splash->findChild<QPushButton*>(QStringLiteral("CLOSE"))->text(),
              QStringLiteral("&Continue..."));
    EXPECT_TRUE(splash->findChild<QGroupBox*>(QStringLiteral("GROUPMAIN"))->title().isEmpty());
    for (const char* picture : {"IMAGE1", "IMAGENUTRIMAP"}) {
        const QPixmap pixmap = splash->findChild<QLabel*>(QString::fromLatin1(picture))->pixmap();
        ASSERT_FALSE(pixmap.isNull()) << picture;
        // A drawn picture, not a blank box: more than a handful of colours in it.
        const QImage image = pixmap.toImage();
        // Sampling every fourth pixel in each direction keeps this quick: a 100 by 100 picture
        // gives 625 samples.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << picture;
    }
    // While the splash screen is open, the scripted messages report it as the current procedure.
    // After it closes, that is cleared again, as checked in the next test.
    EXPECT_EQ(program.messages.currentProcedure(), SplashScreen::procedureName());
    splash->close();
}

TEST_F(SplashTest, ContinueClosesAndSavesPositionWithoutSize) {
    QPointer<SplashScreen> splash = openSplash();
    splash->move(40, 50);
    QTest::mouseClick(splash->findChild<QPushButton*>(QStringLiteral("CLOSE")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); })) << "Continue closes the splash screen";
    // Closing writes the window's place and that it was not maximized, but writes no width or
    // height.
    EXPECT_EQ(program.entry("SplashScreen", "Maximize"), QStringLiteral("No"));
    EXPECT_TRUE(program.entry("SplashScreen", "XPos").has_value());
    EXPECT_FALSE(program.entry("SplashScreen", "Width").has_value());
    EXPECT_FALSE(program.entry("SplashScreen", "Height").has_value());
    EXPECT_TRUE(program.messages.currentProcedure().isEmpty());

    // The next one opens where this one was, to the dialog unit.
    QPointer<SplashScreen> next = openSplash();
    const platform::DialogUnits du(next->font());
    // The saved position goes through dialog units and back, so the new window lands on the
    // dialog-unit grid nearest to 40, 50 rather than exactly there.
    EXPECT_EQ(next->pos(), QPoint(du.x(du.toX(40)), du.y(du.toY(50))));
    next->close();
}

TEST_F(SplashTest, LosingTheFocusClosesIt) {
    QPointer<SplashScreen> splash = openActive();
    // Giving the focus to the frame is the loss of focus that should close the splash screen.
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); })) << "the splash screen stayed open";
}

TEST_F(SplashTest, ASecondSplashTakesTheFocusAndTheFirstCloses) {
    QPointer<SplashScreen> first = openActive();
    // Opening the second splash screen takes the focus from the first, which then closes through
    // the same focus-loss path.
    QPointer<SplashScreen> second = openActive();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); })) << "the first splash screen stayed open";
    EXPECT_FALSE(second.isNull());
    second->close();
}

TEST_F(SplashTest, ClosesByItselfAfterItsTime) {
    QPointer<SplashScreen> standard = openSplash();
    auto* timer = standard->findChild<QTimer*>(QStringLiteral("CloseTimer"));
    ASSERT_NE(timer, nullptr);
    // With the default closing time, the timer named CloseTimer runs for 99000 ms and is already
    // started once the screen is open.
    EXPECT_EQ(timer->interval(), 99000);
    EXPECT_TRUE(timer->isActive());
    standard->close();

    QPointer<SplashScreen> quick = openSplash(60ms);
    // At 20 ms of a 60 ms lifetime the splash screen must still be open. The wait that follows
    // allows up to 2000 ms for it to go.
    QTest::qWait(20);
    EXPECT_FALSE(quick.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return quick.isNull(); }, 2000)) << "it stayed open past its time";
}

TEST_F(SplashTest, LinkOpensTheWebSiteAndF1ShowsTheContents) {
    QPointer<SplashScreen> splash = openActive();
    auto* site = splash->findChild<QLabel*>(QStringLiteral("STRINGCOM"));
    // The link is drawn blue and underlined, with a cursor made from a pixmap.
    EXPECT_EQ(site->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(site->font().underline());
    EXPECT_FALSE(site->cursor().pixmap().isNull());
    QTest::mouseClick(site, Qt::LeftButton);
    // One click hands exactly one URL, the web address, to the browser service.
    ASSERT_EQ(program.browser.opened.size(), 1);
    EXPECT_EQ(program.browser.opened.first(), QUrl(SplashScreen::webAddress()));

    QTest::keyClick(splash.data(), Qt::Key_F1);
    ASSERT_EQ(program.help.topics.size(), 1);
    // F1 asks the help viewer for a single topic, and that topic is empty.
    EXPECT_TRUE(program.help.topics.first().isEmpty());
    splash->close();
}

// A browser that cannot start and says so in a real message box, as the program's own does.
class FailingBrowser : public platform::Browser {
public:
    // exec blocks in its own event loop. The timer set just before it accepts whichever message
    // box is modal after 300 ms, so open returns and reports failure. The box's parent is the
    // active window, so it appears over the splash screen.
    bool open(const QUrl&) override {
        QTimer::singleShot(300, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        QMessageBox box(QMessageBox::Information, QStringLiteral("Web Browser"), QStringLiteral("failed"),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
        return false;
    }
};

TEST_F(SplashTest, BrowserFailureReportStaysOverAnOpenSplash) {
    FailingBrowser failing;
    // The failing browser is put in place before the splash screen is created from the services.
    program.services.browser = &failing;
    QPointer<SplashScreen> splash = openActive();
    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("STRINGCOM")), Qt::LeftButton);
    // Gives any focus change caused by the report time to be handled before the splash screen is
    // checked.
    QTest::qWait(300);
    EXPECT_FALSE(splash.isNull()) << "the report is not the user leaving the splash screen";
    if (splash)
        splash->close();
}

} // namespace

namespace {

TEST_F(SplashTest, EscapeClosesIt) {
    QPointer<SplashScreen> splash = openActive();
    ASSERT_FALSE(splash.isNull());
    QTest::keyClick(splash.data(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Deferred deletions are delivered by hand on each poll, so a splash screen closed with
        // deleteLater is destroyed and the pointer clears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return splash.isNull();
    }));
    // Escape saves the window's place just as Continue does.
    EXPECT_TRUE(program.entry("SplashScreen", "XPos").has_value()) << "closed without saving its place";
}

} // namespace
