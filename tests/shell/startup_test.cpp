// Start-up and shut-down: the order of the steps, the drag setting, and a whole run of the program on
// fakes ending with status 0 after Exit.
#include "shelltesting.h"

#include "platform/textmatcher.h"
#include "shell/mainframe.h"
#include "shell/program.h"
#include "shell/splashscreen.h"
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace nm;

namespace {

// Each step only appends one word to log, so a test can compare the order of calls as a plain
// list. upgradeRegistered answers from the public registered flag. fullWindowDrag answers from
// m_drag, which setFullWindowDrag changes, so a later read sees what the run set.
class RecordingSteps : public shell::StartupSteps {
public:
    explicit RecordingSteps(bool dragOn) : m_drag(dragOn) {}
    void setUpMessages() override { log << QStringLiteral("messages"); }
    void setUpTextMatcher() override { log << QStringLiteral("matcher"); }
    void setUpSettings() override { log << QStringLiteral("settings"); }
    void setUpDataStore() override { log << QStringLiteral("store"); }
    void setProgramIcon() override { log << QStringLiteral("icon"); }
    void createUpgradeService() override { log << QStringLiteral("upgrade"); }
    // This step logs nothing, so the expected lists show only whether "register" followed it.
    bool upgradeRegistered() const override { return registered; }
    void registerUpgrade() override { log << QStringLiteral("register"); }
    // Logged on every read, so the expected log proves the setting is read once, before the main
    // frame runs.
    bool fullWindowDrag() override {
        log << QStringLiteral("drag?");
        return m_drag;
    }
    void setFullWindowDrag(bool on) override {
        m_drag = on;
        log << (on ? QStringLiteral("drag on") : QStringLiteral("drag off"));
    }
    int runMainFrame() override {
        log << QStringLiteral("main");
        return 0;
    }
    void shutDownSettings() override { log << QStringLiteral("settings down"); }
    void shutDownTextMatcher() override { log << QStringLiteral("matcher down"); }

    QStringList log;
    bool registered = false;

private:
    bool m_drag;
};

// Both runs begin with the six steps in head; they differ only in what comes after "upgrade".
TEST(StartUp, StepsInOrderAndDragSwitchedOnlyWhenItWasOn) {
    const QStringList head = {QStringLiteral("messages"), QStringLiteral("matcher"),
                              QStringLiteral("settings"), QStringLiteral("store"),
                              QStringLiteral("icon"),     QStringLiteral("upgrade")};
    RecordingSteps off(false);
    // With registration not made and drag off, register is called and drag is read, but no "drag
    // on" or "drag off" surrounds "main".
    EXPECT_EQ(shell::runStartUp(off), 0);
    EXPECT_EQ(off.log,
              head + QStringList({QStringLiteral("register"), QStringLiteral("drag?"), QStringLiteral("main"),
                                  QStringLiteral("settings down"), QStringLiteral("matcher down")}));

    // With drag on, the log shows it switched off before "main" and back on after it, before
    // settings and then the matcher shut down.
    RecordingSteps on(true);
    // With registered already true, runStartUp skips "register", so the expected list has no such
    // entry.
    on.registered = true; // registration is made once per run
    shell::runStartUp(on);
    EXPECT_EQ(on.log, head + QStringList({QStringLiteral("drag?"), QStringLiteral("drag off"),
                                          QStringLiteral("main"), QStringLiteral("drag on"),
                                          QStringLiteral("settings down"), QStringLiteral("matcher down")}));
}

// status starts at -1 and matcherSetUpAfter at true, the opposite of a passing run, so a run that
// never sets them fails the test.
struct RunResult {
    int status = -1;
    QList<bool> dragChanges;
    bool matcherSetUpDuringRun = false;
    bool matcherSetUpAfter = true;
    bool iconSet = false;
    int splashScreens = 0;
    QStringList notices; // "title|text"
};

// Raw pointers to the fake desktop and messages are taken before their owners move into parts, so
// their records can be read after run returns. They stay valid while program, a local here, lives.
RunResult runProgram(const QString& settingsFile, bool dragOn) {
    RunResult result;
    auto desktop = std::make_unique<platform::FakeDesktop>(dragOn);
    platform::FakeDesktop* drag = desktop.get();
    shell::Program::Parts parts;
    auto messages = std::make_unique<platform::ScriptedMessages>();
    platform::ScriptedMessages* told = messages.get();
    parts.messages = std::move(messages);
    parts.help = std::make_unique<platform::FakeHelpViewer>();
    parts.browser = std::make_unique<platform::FakeBrowser>();
    parts.tray = std::make_unique<platform::FakeTrayLink>();
    parts.desktop = std::move(desktop);
    parts.settingsFile = settingsFile;
    shell::Program program({}, std::move(parts));
    // Fires inside program.run()'s event loop after 300 ms. It samples the matcher, window icon
    // and splash screens while the program is running, then triggers the EXIT action, which makes
    // run return.
    QTimer::singleShot(300, qApp, [&] {
        result.matcherSetUpDuringRun = program.textMatcher().isSetUp();
        result.iconSet = !QApplication::windowIcon().isNull();
        result.splashScreens = int(program.mainFrame()->findChildren<shell::SplashScreen*>().size());
        program.mainFrame()->findChild<QAction*>(QStringLiteral("EXIT"))->trigger();
    });
    result.status = program.run();
    result.dragChanges = drag->changes;
    result.matcherSetUpAfter = program.textMatcher().isSetUp();
    // Only Notice entries are kept, each as "title|text", so a test can compare them with one
    // string.
    for (const auto& entry : told->entries())
        if (entry.kind == platform::ScriptedMessages::Kind::Notice)
            result.notices << entry.title + QLatin1Char('|') + entry.text;
    return result;
}

TEST(StartUp, WholeRunEndsWithStatusZeroAfterExitAndLeavesItsSettings) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("timesheet.INI"));
    // The first run starts in an empty temporary directory, so the ini it checks below was written
    // by this run.
    const RunResult run = runProgram(ini, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.dragChanges.isEmpty()) << "a drag setting that was off is never touched";
    EXPECT_TRUE(run.matcherSetUpDuringRun);
    // After run returns, shut-down has taken the matcher down again.
    EXPECT_FALSE(run.matcherSetUpAfter);
    EXPECT_TRUE(run.iconSet);
    EXPECT_EQ(run.splashScreens, 1);

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const platform::IniDocument doc = platform::IniDocument::parse(f.readAll());
    EXPECT_EQ(doc.value(QStringLiteral("Main"), QStringLiteral("Maximize")), QStringLiteral("No"));
    EXPECT_EQ(doc.value(QStringLiteral("Main"), QStringLiteral("Width")), QStringLiteral("643"));
    EXPECT_EQ(doc.value(QStringLiteral("SplashScreen"), QStringLiteral("Maximize")), QStringLiteral("No"))
        << "the splash screen still open at the end saves its position too";
    EXPECT_EQ(doc.value(QStringLiteral("__Dont_Touch_Me__"), QStringLiteral("Sectors")), QStringLiteral("2"));

    // The second run reuses the ini the first one wrote. With drag on, the fake desktop records
    // false and then true: off for the run, back on after it.
    const RunResult dragOn = runProgram(ini, true);
    EXPECT_EQ(dragOn.status, 0);
    EXPECT_EQ(dragOn.dragChanges, QList<bool>({false, true}));
}

TEST(StartUp, ASettingsFileTooLargeToRewriteIsKeptAndToldOnce) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("timesheet.INI"));
    QByteArray big;
    // Appends sections such as "[Other0]\nKey=Value\n" until the size passes 4 * 1024 * 1024 =
    // 4194304 bytes. The <= makes the file strictly larger than that.
    for (int i = 0; big.size() <= 4 * 1024 * 1024; ++i)
        big += "[Other" + QByteArray::number(i) + "]\nKey=Value\n";
    {
        // The inner scope closes the file, so every byte is on disk before the program reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    // The frame, the splash screen and shut-down all save: one message for all of them.
    const RunResult run = runProgram(ini, false);
    EXPECT_EQ(run.status, 0);
    // Exactly one notice, although several saves fail during the run.
    EXPECT_EQ(
        run.notices,
        QStringList{QStringLiteral("Settings Not Saved|") +
                    platform::SettingsService::problemText(
                        ini, QStringLiteral("it is larger than 4 MB, more than a settings file can be"))});
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The oversized file is left byte for byte as written.
    EXPECT_EQ(f.readAll(), big);
}

} // namespace
