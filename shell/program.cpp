/*
 * Owns the program-wide services and the first session, and runs the main frame until the frame
 * reports it has closed. The constructor fills every service the caller left empty in `Parts` with
 * a default and publishes raw pointers to them in `m_services`. The set-up steps must come before
 * `runMainFrame`, which dereferences `m_session`. Once `registerUpgrade` has run, every session,
 * first or later, sends its store's upgrade progress to one shared progress dialog.
 */
#include "program.h"

#include "mainframe.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/dialogunits.h"
#include "platform/export/exporttypes.h"
#include "platform/helpviewer.h"
#include "platform/messageservice.h"
#include "platform/session.h"
#include "platform/settings.h"
#include "platform/textmatcher.h"
#include "platform/traylink.h"
#include "resources/resourcepaths.h"
#include "starticons.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QProgressDialog>

namespace nm::shell {

Program::Program(ListLaunchers launchers) : Program(std::move(launchers), Parts{}) {}

// A part supplied by the caller wins over the default. The browser is built after the message
// service because it takes `*m_parts.messages`.
Program::Program(ListLaunchers launchers, Parts parts)
    : m_launchers(std::move(launchers)), m_parts(std::move(parts)),
      m_exportTexts(std::make_unique<platform::ExportTexts>()),
      m_matcher(std::make_unique<platform::TextMatcher>()) {
    // The program-wide objects come first, before the first session's steps.
    if (!m_parts.messages)
        m_parts.messages = std::make_unique<platform::DialogMessageService>();
    if (!m_parts.help)
        m_parts.help = std::make_unique<platform::HelpWindowViewer>();
    if (!m_parts.browser)
        m_parts.browser = std::make_unique<platform::DesktopBrowser>(*m_parts.messages);
    if (!m_parts.tray)
        m_parts.tray = std::make_unique<platform::SystemTrayLink>();
    if (!m_parts.desktop)
        m_parts.desktop = std::make_unique<platform::SystemDesktop>();
    // These pointers do not own anything: the objects belong to `m_parts` and `m_exportTexts`, so
    // they live as long as the Program. The desktop part is not published and is used only by the
    // full-window-drag calls.
    m_services.messages = m_parts.messages.get();
    m_services.help = m_parts.help.get();
    m_services.browser = m_parts.browser.get();
    m_services.tray = m_parts.tray.get();
    m_services.exportTexts = m_exportTexts.get();
}

Program::~Program() {
    // The frame and its windows go before the sessions and services they use.
    m_frame.reset();
    m_session.reset();
    m_upgradeWindow.reset();
}

// Only sessions made after a successful `registerUpgrade` get the progress callback; earlier ones
// keep none.
std::unique_ptr<platform::Session> Program::newSession() {
    auto session = std::make_unique<platform::Session>(*m_services.messages);
    if (m_upgradeRegistered)
        session->store().setUpgradeProgress(
            [this](const QString& fileName, double fraction) { showUpgradeProgress(fileName, fraction); });
    return session;
}

void Program::showUpgradeProgress(const QString& fileName, double fraction) {
    // The dialog is made on the first report and reused for later files. It has no cancel button
    // and a minimum duration of 0, so it shows at once.
    if (!m_upgradeWindow) {
        m_upgradeWindow = std::make_unique<QProgressDialog>();
        m_upgradeWindow->setObjectName(QStringLiteral("UpgradeProgress"));
        m_upgradeWindow->setWindowTitle(QStringLiteral("Nutrimap"));
        m_upgradeWindow->setCancelButton(nullptr);
        m_upgradeWindow->setRange(0, 100);
        m_upgradeWindow->setMinimumDuration(0);
    }
    m_upgradeWindow->setLabelText(QFileInfo(fileName).fileName());
    // Rounds to the nearest percent: 0.456 gives 45.6 + 0.5 = 46.1, which becomes 46.
    m_upgradeWindow->setValue(int(fraction * 100.0 + 0.5));
    // A full bar resets the dialog, ending this file's display while keeping the dialog for the
    // next one.
    if (fraction >= 1.0)
        m_upgradeWindow->reset();
    // Lets the bar repaint while the store works; input stays with the store's caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Program::setUpMessages() {
    // Messages name the window that raises them; nothing is registered before the frame opens.
}

void Program::setUpTextMatcher() {
    // Matching ignores case and also finds text inside words.
    m_matcher->setUp({/*ignoreCase*/ true, /*wholeWordsOnly*/ false});
}

void Program::setUpSettings() {
    m_settings = std::make_unique<platform::SettingsService>(m_parts.settingsFile);
    // Problems the settings service meets are shown as notices under its own title.
    m_settings->setProblemReporter([this](const QString& text) {
        m_services.messages->notice(platform::SettingsService::problemTitle(), text);
    });
    m_services.settings = m_settings.get();
}

void Program::setUpDataStore() {
    m_session = std::make_unique<platform::Session>(*m_services.messages);
}

void Program::setProgramIcon() {
    QApplication::setWindowIcon(drawnIcon(res::sunIcon()));
}

void Program::createUpgradeService() {
    m_upgradeCreated = true;
}

bool Program::upgradeRegistered() const {
    return m_upgradeRegistered;
}

void Program::registerUpgrade() {
    // The store knows each table's structure version; registering means its upgrades report progress
    // in the wait window from now on.
    m_upgradeRegistered = m_upgradeCreated;
    if (m_upgradeRegistered)
        m_session->store().setUpgradeProgress(
            [this](const QString& fileName, double fraction) { showUpgradeProgress(fileName, fraction); });
}

bool Program::fullWindowDrag() {
    return m_parts.desktop->fullWindowDrag();
}

void Program::setFullWindowDrag(bool on) {
    m_parts.desktop->setFullWindowDrag(on);
}

int Program::runMainFrame() {
    deferOverflowIcons();
    m_frame = std::make_unique<Main>(m_services, *m_session, m_launchers);
    m_frame->setSessionFactory([this] { return newSession(); });
    m_frame->setSplashOnOpen(m_parts.splashOnOpen);
    // The frame ends the run, not the last window: help or a splash screen may outlive it for a moment.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(
        m_frame.get(), &Main::closed, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    m_frame->open();
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    // The frame is released here, while the session and services it refers to still exist.
    m_frame.reset();
    return status;
}

void Program::shutDownSettings() {
    // Does nothing when `setUpSettings` never ran.
    if (m_settings)
        m_settings->shutdown();
}

void Program::shutDownTextMatcher() {
    m_matcher->shutDown();
}

} // namespace nm::shell
