#pragma once
// What the store tells while it waits for a file another session or program holds locked. The store
// never blocks for long without calling it: the window layer keeps the program responsive there and
// shows the wait, and may cancel it.

#include <QString>

namespace nm::store {

class LockWait {
public:
    virtual ~LockWait() = default;
    // Called again and again, every few milliseconds, while the store waits; `file` is the table file
    // being opened, or empty when a statement over several files waits. Returns false to give up the wait,
    // which then fails as a lock that was never released does.
    virtual bool waiting(const QString& file, int elapsedMs) = 0;
    // The wait is over, one way or the other.
    virtual void waitEnded() = 0;
};

} // namespace nm::store
