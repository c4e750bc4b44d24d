#pragma once
// A lock file beside the tables tells who has them open. Every session holds it shared while its
// connection is open, in this program or another copy; a restore holds it alone, so it can tell that
// nobody else has the tables open and nobody opens them while their files are being replaced.

#include <QString>

namespace nm::store {

class TableLock {
public:
    enum class Mode { Shared, Exclusive };

    TableLock() = default;
    ~TableLock() { release(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // Tries for up to waitMs milliseconds. False when another holder keeps it for longer, or when the
    // lock file cannot be made (a directory we cannot write to); errorText() then says which.
    bool acquire(const QString& directory, Mode mode, int waitMs);
    void release();
    bool held() const { return m_fd >= 0; }
    // Whether the last failed acquire() failed because someone else held the lock.
    bool heldByOthers() const { return m_heldByOthers; }
    QString errorText() const { return m_error; }

    static QString fileName() { return QStringLiteral(".nutrimap-tables.lock"); }

private:
    int m_fd = -1;
    bool m_heldByOthers = false;
    QString m_error;
};

} // namespace nm::store
