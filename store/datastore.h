#pragma once
// The data store of one session: one SQLite connection with the six table files attached, six table
// managers and six relation managers, each with its own record buffer. Sessions never share any of it;
// only the files on disk are shared.

#include "messenger.h"
#include "record.h"
#include "result.h"
#include "tables.h"

#include <functional>
#include <memory>
#include <QString>

struct sqlite3;

namespace nm::store {

class TableManager;
class RelationManager;
class LockWait;

// Reports the structure upgrade's progress: the file being written and the fraction done (0..1).
using UpgradeProgress = std::function<void(const QString& fileName, double fraction)>;

class DataStore {
public:
    // Data-store set-up: the managers of the six tables, relation managers initialised with their
    // relations. Files are opened on first use, in `directory` (the working directory by default).
    explicit DataStore(Messenger& messenger, QString directory = QString());
    // Data-store tear-down: managers destroyed, tables closed.
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    TableManager& table(TableId id);
    RelationManager& relation(TableId id);
    Record& buffer(TableId id);

    Messenger& messenger() { return m_messenger; }
    QString directory() const { return m_directory; }
    QString filePath(TableId id) const;

    // The connection, for the store's own classes and views; no window touches it. It is made on first
    // use, with the session file beside the tables.
    sqlite3* connection();
    void setUpgradeProgress(UpgradeProgress progress);

    // Set once a fatal open failure was reported: no window may work on a partly opened set.
    bool failed() const { return m_failed; }

    // Whether a Transaction (transaction.h) is running; tables are opened before one begins.
    bool inTransaction() const;

    // How long a statement waits for another session's or program's lock, and how long the open policy's
    // lock recovery waits before a lock counts as held (10 seconds by default).
    void setBusyTimeout(int milliseconds);
    void setLockRecoveryTime(int milliseconds);
    int busyTimeout() const;
    int lockRecoveryTime() const;
    // Told about every wait for a lock, and asked whether to go on waiting; none by default.
    void setLockWait(LockWait* wait);
    // Whether the last wait for a lock was given up through the LockWait.
    bool lockWaitCancelled() const;
    // How long statements wait for a lock from now on and which file opening waits for; the open policy
    // sets it for its lock recovery and sets it back to the busy timeout.
    void setWaitLimit(int milliseconds, const QString& file);
    int waitLimit() const;
    QString waitFile() const;

    // Opens the table through its relation manager (readying the connected tables) and reports whether
    // it opened: what a window does when it starts.
    bool openTable(TableId id);

    // How much of the table's file the session keeps in memory, in kibibytes; 0 gives the default back.
    // A transaction that writes many records runs much faster when the pages it changes fit: otherwise
    // they are written out and read back again and again before it commits. Only a matter of speed: when
    // it cannot be set, nothing else changes. The table must be open.
    void setPageCache(TableId id, int kibibytes);

    // A number that changes whenever another session or program has committed a change to the table's
    // file since this session opened it; -1 while the table is not open. This session's own writes do
    // not change it.
    qint64 changeCount(TableId id);

private:
    friend class TableManager;
    friend class RelationManager;
    friend class Transaction;
    friend class OpenPolicy;
    // One transaction across the attached files, counted so that nested ones join the outermost. Only the
    // files of `writes` are held for writing: a commit that changes one file writes no super-journal.
    Result begin(const QList<TableId>& writes);
    Result commit();
    Result rollback();
    // Takes the write lock of the table's file for the running transaction.
    Result hold(TableId id);
    // Rolls back a transaction that a failed rollback left open.
    Result endLeftoverTransaction();
    // Records that the running transaction writes the table's file. Once committed, the file's key check
    // stays valid: only changes made by others call for checking it again.
    void noteWritten(TableId id);
    // Waits for locks by polling in short steps, asking the LockWait between them.
    static int onBusy(void* store, int count);
    struct Impl;
    Messenger& m_messenger;
    QString m_directory;
    bool m_failed = false;
    std::unique_ptr<Impl> m_impl;
};

} // namespace nm::store
