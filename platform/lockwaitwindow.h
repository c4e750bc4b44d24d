#pragma once
// The small window shown while a session's store waits for a file that another copy of the program or
// another program holds locked. The store calls it every few milliseconds during the wait; it keeps the
// program's events flowing (the clock ticks on, windows repaint), appears after half a second naming the
// file and the time waited so far, and offers Cancel, which gives the wait up.

#include "store/lockwait.h"

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace nm::platform {

class LockWaitWindow : public store::LockWait {
public:
    static constexpr int kShowAfterMs = 500;

    LockWaitWindow() = default;
    ~LockWaitWindow() override;
    LockWaitWindow(const LockWaitWindow&) = delete;
    LockWaitWindow& operator=(const LockWaitWindow&) = delete;

    bool waiting(const QString& file, int elapsedMs) override;
    void waitEnded() override;

    // The window while it is shown, for tests and for whoever wants to place it.
    QWidget* window() const { return m_window; }

    // The words the window shows.
    static QString fileText(const QString& file);
    static QString timeText(int elapsedMs);

private:
    void show(const QString& file);

    QPointer<QWidget> m_window;
    QLabel* m_file = nullptr;
    QLabel* m_time = nullptr;
    bool m_cancelled = false;
};

} // namespace nm::platform
