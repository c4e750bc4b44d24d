#include "lockwaitwindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace nm::platform {

LockWaitWindow::~LockWaitWindow() {
    delete m_window;
}

QString LockWaitWindow::fileText(const QString& file) {
    if (file.isEmpty())
        return QStringLiteral("Waiting for the data files, which another program or another copy of "
                              "Nutrimap is using.");
    return QStringLiteral("Waiting for %1, which another program or another copy of Nutrimap is using.")
        .arg(file);
}

QString LockWaitWindow::timeText(int elapsedMs) {
    const int seconds = elapsedMs / 1000;
    return seconds == 1 ? QStringLiteral("Waiting for 1 second")
                        : QStringLiteral("Waiting for %1 seconds").arg(seconds);
}

void LockWaitWindow::show(const QString& file) {
    auto* w = new QWidget(nullptr, Qt::Dialog);
    w->setWindowTitle(QStringLiteral("Waiting for a File"));
    // Only the wait window takes input meanwhile: nothing else may use the store that is waiting.
    w->setWindowModality(Qt::ApplicationModal);
    m_file = new QLabel(fileText(file), w);
    m_file->setWordWrap(true);
    m_time = new QLabel(w);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), w);
    QObject::connect(cancel, &QPushButton::clicked, w, [this] { m_cancelled = true; });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(m_file);
    layout->addWidget(m_time);
    layout->addLayout(buttons);
    m_window = w;
    w->show();
}

bool LockWaitWindow::waiting(const QString& file, int elapsedMs) {
    if (!QCoreApplication::instance())
        return true;
    if (!m_window && elapsedMs >= kShowAfterMs && qobject_cast<QApplication*>(QCoreApplication::instance()))
        show(file);
    if (m_window)
        m_time->setText(timeText(elapsedMs));
    // Until the window shows, input waits for the store; from then on the modal window takes it.
    QCoreApplication::processEvents(m_window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !m_cancelled;
}

void LockWaitWindow::waitEnded() {
    // Called from the store, never from one of the window's own signals, so it can go at once.
    delete m_window.data();
    m_window = nullptr;
    m_cancelled = false;
}

} // namespace nm::platform
