// Starts its own X server (Xvfb) with a window manager (openbox), then runs the placement tests on it.
// Where either cannot be started the tests still run, and each one skips with the reason.
#include "placement.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

QProcess* g_server = nullptr;
QProcess* g_manager = nullptr;

void stop(QProcess*& process) {
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(3000))
        process->kill();
    process->waitForFinished(1000);
    delete process;
    process = nullptr;
}

// The display number of a fresh Xvfb, or an empty string with the reason set.
QString startServer() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        nm::placement::skipReason() = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    g_server = new QProcess;
    g_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    if (!g_server->waitForStarted(5000)) {
        nm::placement::skipReason() = "Xvfb could not be started";
        return {};
    }
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        g_server->waitForReadyRead(100);
        number += g_server->readAllStandardOutput();
    }
    if (number.trimmed().isEmpty()) {
        nm::placement::skipReason() = "Xvfb gave no display number";
        return {};
    }
    return QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

bool startManager(const QString& display) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        nm::placement::skipReason() = "openbox is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    g_manager = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    g_manager->setProcessEnvironment(env);
    g_manager->start(openbox, {QStringLiteral("--sm-disable")});
    if (!g_manager->waitForStarted(5000)) {
        nm::placement::skipReason() = "openbox could not be started";
        return false;
    }
    // openbox has no "ready" signal; it owns the screen within a moment or has ended.
    QThread::msleep(1500);
    if (g_manager->state() != QProcess::Running) {
        nm::placement::skipReason() = "openbox ended at once";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const QString display = startServer();
    const bool ready = !display.isEmpty() && startManager(display);
    if (ready) {
        qputenv("DISPLAY", display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    stop(g_manager);
    stop(g_server);
    return status;
}
