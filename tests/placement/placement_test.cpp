// Window placement under a real window manager: every window and form, opened and closed twenty times,
// keeps the position the settings file holds for it, and the splash screen opens over the frame.
#include "placement.h"

#include "foods/browsefood.h"
#include "foods/browsejobs.h"
#include "platform/inidocument.h"
#include "platform/listwindow.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/settings.h"
#include "platform/updateform.h"
#include "recipes/brrecepies.h"
#include "recipes/uprecepies.h"
#include "shell/mainframe.h"
#include "shell/splashscreen.h"
#include "support/fakeservices.h"
#include "support/scriptedmessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>

namespace {

using nm::platform::Request;

constexpr int kCycles = 20;

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!nm::placement::skipReason().empty())
            GTEST_SKIP() << "no X server with a window manager: " << nm::placement::skipReason();
        ASSERT_TRUE(dir.isValid());
        settings =
            std::make_unique<nm::platform::SettingsService>(dir.filePath(QStringLiteral("timesheet.INI")));
        services.messages = &messages;
        services.settings = settings.get();
        services.help = &help;
        services.browser = &browser;
        services.tray = &tray;
        frameSession = std::make_unique<nm::platform::Session>(messages, dir.path());
    }

    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    nm::shell::ListLaunchers launchers() const {
        nm::shell::ListLaunchers l;
        l.foods = &nm::foods::createBrowseFood;
        l.groups = &nm::foods::createBrowseJobs;
        l.recipes = &nm::recipes::createBrRecepies;
        return l;
    }

    std::unique_ptr<nm::shell::Main> openFrame() {
        auto main = std::make_unique<nm::shell::Main>(services, *frameSession, launchers());
        main->setSplashOnOpen(false);
        main->setSessionFactory(
            [this] { return std::make_unique<nm::platform::Session>(messages, dir.path()); });
        main->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        settle();
        return main;
    }

    // The window manager answers asynchronously; give it time to place and frame what was shown.
    static void settle() { QTest::qWait(150); }

    // The position keys of a section as the settings file holds them.
    std::string stored(const QString& section) const {
        QFile f(settings->filePath());
        if (!f.open(QIODevice::ReadOnly))
            return "<no file>";
        const auto doc = nm::platform::IniDocument::parse(f.readAll());
        QStringList parts;
        for (const char* key : {"Maximize", "XPos", "YPos", "Width", "Height"})
            parts << QString::fromLatin1(key) + QLatin1Char('=') +
                         doc.value(section, QString::fromLatin1(key)).value_or(QStringLiteral("-"));
        return parts.join(QLatin1Char(' ')).toStdString();
    }

    // Runs `cycle` (one open and close) twenty times; the first close saves the place, every later
    // opening restores it, and the place saved again must be the same each time.
    void expectSteady(const QString& section, const std::function<void()>& cycle) {
        cycle();
        const std::string first = stored(section);
        ASSERT_EQ(first.find("XPos=-"), std::string::npos) << first;
        for (int i = 2; i <= kCycles; ++i) {
            cycle();
            ASSERT_EQ(stored(section), first) << section.toStdString() << " moved at opening " << i;
        }
    }

    QMdiSubWindow* openList(const nm::shell::ListLauncher& launcher) {
        QMdiSubWindow* sub = frame->openList(launcher);
        EXPECT_NE(sub, nullptr);
        settle();
        return sub;
    }

    static void closeList(QMdiSubWindow* sub) {
        QPointer<QMdiSubWindow> watched(sub);
        sub->close();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watched.isNull();
        }));
    }

    // Opens the list's form for a new record and cancels it untouched.
    static void formCycle(nm::platform::ListControl& list) {
        list.update(Request::Insert);
        nm::platform::UpdateForm* form = list.openForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        settle();
        form->pressCancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.formOpen(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    QTemporaryDir dir;
    nm::platform::ScriptedMessages messages;
    nm::platform::FakeHelpViewer help;
    nm::platform::FakeBrowser browser;
    nm::platform::FakeTrayLink tray;
    std::unique_ptr<nm::platform::SettingsService> settings;
    nm::platform::Services services;
    std::unique_ptr<nm::platform::Session> frameSession;
    std::unique_ptr<nm::shell::Main> frame;
};

TEST_F(PlacementTest, MainFrameKeepsItsPlace) {
    expectSteady(QStringLiteral("Main"), [this] {
        frame = openFrame();
        frame->close();
        EXPECT_FALSE(frame->isOpened());
        frame.reset();
        settle();
    });
}

TEST_F(PlacementTest, SplashScreenOpensOverTheFrameAndKeepsItsPlace) {
    // The frame comes back at a place of its own, and the splash screen opens with it, as at start-up.
    settings->setValue(QStringLiteral("Main"), QStringLiteral("Maximize"), QStringLiteral("No"));
    settings->setValue(QStringLiteral("Main"), QStringLiteral("XPos"), 300);
    settings->setValue(QStringLiteral("Main"), QStringLiteral("YPos"), 260);
    frame = std::make_unique<nm::shell::Main>(services, *frameSession, launchers());
    frame->setSessionFactory(
        [this] { return std::make_unique<nm::platform::Session>(messages, dir.path()); });
    frame->open();
    const auto splash = [this] { return frame->findChild<nm::shell::SplashScreen*>(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash() && splash()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash()));
    settle();
    const QPoint offset = splash()->frameGeometry().center() - frame->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2)
        << "splash centre off the frame's by " << offset.x() << "," << offset.y();

    const auto closeSplash = [&] {
        QPointer<nm::shell::SplashScreen> watched(splash());
        ASSERT_FALSE(watched.isNull());
        watched->close();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watched.isNull();
        }));
    };
    closeSplash();
    // "&About" again and again: the splash screen comes back where it was.
    expectSteady(QStringLiteral("SplashScreen"), [&] {
        frame->openSplash();
        ASSERT_TRUE(QTest::qWaitFor([&] { return splash() && splash()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash()));
        settle();
        closeSplash();
    });
}

// The document windows and their forms: a list opened and closed from the frame, and the form it
// calls opened and cancelled, twenty times each.
TEST_F(PlacementTest, ListWindowsAndTheirFormsKeepTheirPlaces) {
    frame = openFrame();
    const nm::shell::ListLaunchers l = launchers();

    expectSteady(QStringLiteral("BrowseFood"), [&] { closeList(openList(l.foods)); });
    expectSteady(QStringLiteral("BrowseJobs"), [&] { closeList(openList(l.groups)); });
    expectSteady(QStringLiteral("BrRecepies"), [&] { closeList(openList(l.recipes)); });

    QMdiSubWindow* foods = openList(l.foods);
    auto* browseFood = qobject_cast<nm::platform::ListWindow*>(foods->widget());
    ASSERT_NE(browseFood, nullptr);
    expectSteady(QStringLiteral("MntFood"), [&] { formCycle(browseFood->list()); });
    closeList(foods);

    QMdiSubWindow* groups = openList(l.groups);
    auto* browseJobs = qobject_cast<nm::platform::ListWindow*>(groups->widget());
    ASSERT_NE(browseJobs, nullptr);
    expectSteady(QStringLiteral("MnTJobs"), [&] { formCycle(browseJobs->list()); });
    closeList(groups);

    QMdiSubWindow* recipes = openList(l.recipes);
    auto* brRecepies = qobject_cast<nm::platform::ListWindow*>(recipes->widget());
    ASSERT_NE(brRecepies, nullptr);
    expectSteady(QStringLiteral("UpRecepies"), [&] { formCycle(brRecepies->list()); });

    // The ingredient form, called from the ingredient list of an open recipe form.
    brRecepies->list().update(Request::Insert);
    auto* recipe = qobject_cast<nm::recipes::UpRecepies*>(brRecepies->list().openForm());
    ASSERT_NE(recipe, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recipe));
    expectSteady(QStringLiteral("UpdIngedients"), [&] { formCycle(recipe->ingredients()); });
    recipe->pressCancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !brRecepies->list().formOpen(); }));
    closeList(recipes);
}

// A frame saved maximized opens maximized, and its size and place from before come back when the
// user restores it.
TEST_F(PlacementTest, MaximizedFrameRoundTrips) {
    frame = openFrame();
    frame->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }));
    settle();
    frame->close();
    frame.reset();
    EXPECT_EQ(stored(QStringLiteral("Main")).rfind("Maximize=Yes XPos=- YPos=- Width=- Height=-", 0), 0u)
        << stored(QStringLiteral("Main"));
    frame = openFrame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }));
}

} // namespace
