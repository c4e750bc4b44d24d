#pragma once
// Inside of a session's data store, shared by the store's own classes.

#include "datastore.h"
#include "lockwait.h"
#include "relationmanager.h"
#include "sqlutil.h"
#include "tablelock.h"
#include "tablemanager.h"

#include <QElapsedTimer>
#include <QSet>

#include <QList>

#include <array>
#include <memory>

namespace nm::store {

struct DataStore::Impl {
    sqlite3* db = nullptr;
    // Why the connection is not fit for the tables, when it is not: every open reports it.
    Result setupError;
    std::array<std::unique_ptr<TableManager>, kTableCount> tables;
    std::array<std::unique_ptr<RelationManager>, kTableCount> relations;
    UpgradeProgress progress;
    int busyTimeoutMs = 5000;
    // How long the running statement may wait for a lock: the busy timeout, or the lock recovery time
    // during the open policy's recovery.
    int waitLimitMs = 5000;
    QElapsedTimer waitClock;
    bool waitShown = false;
    bool waitCancelled = false;
    QString waitFile; // the table file being opened, if any
    LockWait* lockWait = nullptr;
    int lockRecoveryMs = 10000;
    int txDepth = 0;
    bool txAborted = false;
    QSet<int> written; // tables written by the running transaction
    // Tables whose files the running transaction holds for writing, and of those, the ones that were
    // exactly as last recorded sound when the hold began: only their state after the commit is recorded.
    QSet<int> held;
    QSet<int> heldSound;
    // Held shared while the connection is open, so a restore can tell the tables are in use.
    TableLock useLock;
};

} // namespace nm::store
