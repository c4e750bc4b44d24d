#include "backup.h"
#include "datastore_p.h"
#include "filecopies.h"
#include "schema.h"
#include "search.h"
#include "sortkey.h"
#include "sqlutil.h"
#include "upgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <sqlite3.h>
#include <utility>

namespace nm::store {

namespace {

// Commits that span several table files are only atomic when the connection's main database is a real
// file: SQLite writes its super-journal beside it. It holds only the states in which the program last
// left its table files sound (schema.h).
const char* kSessionFile = ".nutrimap-session.db";
constexpr int kSuperJournalAgeSeconds = 10;

sqlite3* openConnection(const QString& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    bool usable = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) == SQLITE_OK &&
                  sqlite3_extended_result_codes(db, 1) == SQLITE_OK;
    if (usable) {
        sql::Statement probe(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
        usable = probe.ok() && probe.step() == SQLITE_ROW;
    }
    if (!usable) {
        // Closing a connection that runs no statement cannot fail.
        (void)sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The connection's own settings. The session file must keep a rollback journal: in WAL mode, which a
// program other than ours may have left it in, commits across the table files would not be atomic.
Result prepareConnection(sqlite3* db, int (*onBusy)(void*, int), void* store, bool inMemory) {
    if (!db)
        return Result::failure(ErrorCode::Other, QStringLiteral("no database connection could be made"));
    int rc = sql::registerCollation(db);
    if (rc == SQLITE_OK)
        rc = search::registerFunctions(db);
    if (rc == SQLITE_OK)
        rc = sortkeys::registerFunction(db);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(db, onBusy, store);
    if (rc != SQLITE_OK)
        return sql::failure(db, rc);
    const QString main = QStringLiteral("main");
    Result r = inMemory ? Result::success() : schema::useRollbackJournal(db, main);
    if (r.ok())
        r = schema::syncFully(db, main);
    if (!r.ok())
        r.text = QStringLiteral("the session file %1: %2").arg(QLatin1String(kSessionFile), r.text);
    return r;
}

} // namespace

DataStore::DataStore(Messenger& messenger, QString directory)
    : m_messenger(messenger),
      m_directory(QDir(directory.isEmpty() ? QDir::currentPath() : directory).absolutePath()),
      m_impl(std::make_unique<Impl>()) {
    // SQLite keeps allocation statistics, which nothing here reads, under one lock for the whole process:
    // sessions reading on threads of their own would wait on each other for it at every allocation. It
    // can only be switched off before SQLite is first used, as the first store is made.
    static std::once_flag quietAllocations;
    std::call_once(quietAllocations, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    registerUpgradeService();
    for (TableId id : allTables()) {
        const auto i = static_cast<std::size_t>(id);
        m_impl->tables[i] = std::make_unique<TableManager>(*this, id);
    }
    for (TableId id : allTables()) {
        const auto i = static_cast<std::size_t>(id);
        m_impl->relations[i] = std::make_unique<RelationManager>(*this, *m_impl->tables[i]);
    }
}

DataStore::~DataStore() {
    // Each table manager finalizes its statements before the connection closes; closing rolls back
    // whatever a failed rollback may have left open.
    m_impl->relations = {};
    m_impl->tables = {};
    // sqlite3_close_v2 always succeeds: a connection with statements left would close once they go.
    (void)sqlite3_close_v2(m_impl->db);
}

TableManager& DataStore::table(TableId id) {
    return *m_impl->tables.at(static_cast<std::size_t>(id));
}

RelationManager& DataStore::relation(TableId id) {
    return *m_impl->relations.at(static_cast<std::size_t>(id));
}

Record& DataStore::buffer(TableId id) {
    return table(id).buffer();
}

QString DataStore::filePath(TableId id) const {
    return QDir(m_directory).filePath(tableDef(id).fileName);
}

sqlite3* DataStore::connection() {
    if (m_impl->db)
        return m_impl->db;
    // Made when a table first needs it, so a session that opens no table leaves no file behind.
    const QString sessionPath = QDir(m_directory).filePath(QLatin1String(kSessionFile));
    m_impl->db = openConnection(sessionPath);
    if (!m_impl->db && QFile::exists(sessionPath)) {
        // A damaged session file holds nothing of value: start it afresh.
        QFile::remove(sessionPath);
        m_impl->db = openConnection(sessionPath);
    }
    const bool inMemory = !m_impl->db;
    if (inMemory) {
        // A directory we cannot write to: nothing will be written anyway.
        m_impl->db = openConnection(QStringLiteral(":memory:"));
    }
    m_impl->setupError = prepareConnection(m_impl->db, &DataStore::onBusy, this, inMemory);
    if (!inMemory) {
        // A restore killed between its renames is finished before anyone reads a table.
        (void)backup::finishInterruptedRestore(m_directory);
        if (!m_impl->useLock.acquire(m_directory, TableLock::Mode::Shared, m_impl->busyTimeoutMs) &&
            m_impl->useLock.heldByOthers() && m_impl->setupError.ok())
            m_impl->setupError = Result::failure(
                ErrorCode::AccessDenied, QStringLiteral("the tables are being restored from a backup"));
    }
    if (!inMemory) {
        // A commit writes its super-journal and names it in the table journals within moments: one
        // that no journal names after some seconds belongs to a session killed mid-commit.
        (void)copies::removeOrphanSuperJournals(
            m_directory, QLatin1String(kSessionFile),
            QDateTime::currentDateTime().addSecs(-kSuperJournalAgeSeconds));
    }
    return m_impl->db;
}

void DataStore::setUpgradeProgress(UpgradeProgress progress) {
    m_impl->progress = std::move(progress);
}

Result DataStore::begin(const QList<TableId>& writes) {
    if (m_impl->txDepth == 0) {
        Result r = endLeftoverTransaction();
        if (!r.ok())
            return r;
        // Deferred: each file is held for writing below, the others are only read.
        const int rc = sql::exec(connection(), QStringLiteral("BEGIN"));
        if (rc != SQLITE_OK)
            return sql::failure(m_impl->db, rc);
        m_impl->txAborted = false;
        m_impl->held.clear();
        m_impl->heldSound.clear();
    }
    // In the order the files are attached, as every session takes them, so that no two wait on each other.
    QList<TableId> order = writes;
    std::sort(order.begin(), order.end());
    for (TableId id : order) {
        Result r = hold(id);
        if (!r.ok()) {
            if (m_impl->txDepth == 0)
                (void)endLeftoverTransaction();
            return r;
        }
    }
    ++m_impl->txDepth;
    return Result::success();
}

Result DataStore::hold(TableId id) {
    const int i = static_cast<int>(id);
    if (m_impl->held.contains(i))
        return Result::success();
    // A table not (yet) in its file is held by the first statement that writes it.
    sql::Statement st(m_impl->db,
                      QLatin1String("DELETE FROM ") + sql::tableRef(id) + QLatin1String(" WHERE 0"));
    if (!st.ok())
        return Result::success();
    // A write that changes nothing: it takes the file's write lock, waiting for it like any write.
    const int rc = st.step();
    if (rc != SQLITE_DONE)
        return sql::failure(m_impl->db, rc);
    m_impl->held.insert(i);
    schema::FileState state;
    const QString path = filePath(id);
    if (schema::readState(m_impl->db, sql::schemaName(id), path, state) &&
        schema::asRecorded(*this, path, state))
        m_impl->heldSound.insert(i);
    return Result::success();
}

Result DataStore::commit() {
    if (m_impl->txDepth == 0)
        return Result::failure(ErrorCode::Other, QStringLiteral("no transaction is active"));
    if (--m_impl->txDepth > 0)
        return Result::success();
    if (m_impl->txAborted) {
        m_impl->written.clear();
        Result r = endLeftoverTransaction();
        if (!r.ok())
            return r;
        return Result::failure(ErrorCode::Other, QStringLiteral("the transaction was rolled back"));
    }
    // The sort keys the triggers left waiting and the search index take in the records written, in the
    // same transaction.
    for (int id : std::as_const(m_impl->written)) {
        Result r = sortkeys::catchUp(m_impl->db, static_cast<TableId>(id));
        if (r.ok())
            r = search::catchUp(m_impl->db, static_cast<TableId>(id));
        if (!r.ok()) {
            m_impl->written.clear();
            (void)endLeftoverTransaction();
            return r;
        }
    }
    // Every file held may have been written. A read left running keeps each of them locked against other
    // writers past the commit, so that the state taken after it is the one this commit left.
    const QSet<int> touched = m_impl->written | m_impl->held;
    std::vector<std::unique_ptr<sql::Statement>> keepLocked;
    for (int id : touched) {
        const auto t = static_cast<TableId>(id);
        auto st = std::make_unique<sql::Statement>(m_impl->db, QLatin1String("SELECT 1 FROM ") +
                                                                   sql::schemaName(t) +
                                                                   QLatin1String(".sqlite_master"));
        if (st->ok() && st->step() == SQLITE_ROW)
            keepLocked.push_back(std::move(st));
    }
    const int rc = sql::exec(m_impl->db, QStringLiteral("COMMIT"));
    m_impl->written.clear();
    const QSet<int> sound = std::exchange(m_impl->heldSound, {});
    m_impl->held.clear();
    if (rc != SQLITE_OK) {
        keepLocked.clear();
        // The commit's own error is the one to report; should the rollback fail as well, the next
        // transaction ends this one before it begins.
        Result r = sql::failure(m_impl->db, rc);
        (void)endLeftoverTransaction();
        return r;
    }
    // A file that was sound before and changed only by this commit is sound after it; any other written
    // file gets its full check at its next open.
    QList<QPair<QString, schema::FileState>> states;
    for (int id : touched) {
        const auto t = static_cast<TableId>(id);
        schema::FileState state;
        if (!sound.contains(id) || !schema::readState(m_impl->db, sql::schemaName(t), filePath(t), state))
            state = {};
        states.append({filePath(t), state});
    }
    keepLocked.clear();
    for (const auto& [path, state] : std::as_const(states))
        schema::record(*this, path, state);
    return Result::success();
}

void DataStore::noteWritten(TableId id) {
    m_impl->written.insert(static_cast<int>(id));
}

Result DataStore::rollback() {
    if (m_impl->txDepth == 0)
        return Result::success();
    if (--m_impl->txDepth > 0) {
        m_impl->txAborted = true;
        return Result::success();
    }
    m_impl->written.clear();
    m_impl->held.clear();
    m_impl->heldSound.clear();
    return endLeftoverTransaction();
}

Result DataStore::endLeftoverTransaction() {
    if (sqlite3_get_autocommit(m_impl->db))
        return Result::success();
    const int rc = sql::exec(m_impl->db, QStringLiteral("ROLLBACK"));
    return rc == SQLITE_OK ? Result::success() : sql::failure(m_impl->db, rc);
}

bool DataStore::inTransaction() const {
    return m_impl->txDepth > 0;
}

void DataStore::setBusyTimeout(int milliseconds) {
    m_impl->busyTimeoutMs = milliseconds;
    m_impl->waitLimitMs = milliseconds;
}

void DataStore::setWaitLimit(int milliseconds, const QString& file) {
    m_impl->waitLimitMs = milliseconds;
    m_impl->waitFile = file;
}

int DataStore::waitLimit() const {
    return m_impl->waitLimitMs;
}

QString DataStore::waitFile() const {
    return m_impl->waitFile;
}

int DataStore::onBusy(void* store, int count) {
    Impl& d = *static_cast<DataStore*>(store)->m_impl;
    if (count == 0) {
        d.waitClock.start();
        d.waitCancelled = false;
    }
    const qint64 elapsed = d.waitClock.elapsed();
    bool goOn = elapsed < d.waitLimitMs;
    if (goOn && d.lockWait) {
        d.waitShown = true;
        goOn = d.lockWait->waiting(d.waitFile, static_cast<int>(elapsed));
        d.waitCancelled = !goOn;
    }
    if (!goOn) {
        if (d.waitShown && d.lockWait)
            d.lockWait->waitEnded();
        d.waitShown = false;
        return 0;
    }
    // Short steps: a lock freed for a moment between another copy's transactions is taken then, not
    // after a long sleep in which the other copy has taken it again.
    const qint64 step = std::min<qint64>(count < 20 ? 1 : 4, d.waitLimitMs - elapsed);
    (void)sqlite3_sleep(static_cast<int>(std::max<qint64>(step, 1)));
    return 1;
}

void DataStore::setLockWait(LockWait* wait) {
    m_impl->lockWait = wait;
}

bool DataStore::lockWaitCancelled() const {
    return m_impl->waitCancelled;
}

void DataStore::setLockRecoveryTime(int milliseconds) {
    m_impl->lockRecoveryMs = milliseconds;
}

int DataStore::busyTimeout() const {
    return m_impl->busyTimeoutMs;
}

int DataStore::lockRecoveryTime() const {
    return m_impl->lockRecoveryMs;
}

bool DataStore::openTable(TableId id) {
    return relation(id).open().ok();
}

void DataStore::setPageCache(TableId id, int kibibytes) {
    if (!table(id).isOpen())
        return;
    constexpr int kDefaultKibibytes = 2000; // SQLite's own
    (void)sql::exec(
        m_impl->db,
        QLatin1String("PRAGMA ") + sql::schemaName(id) +
            QStringLiteral(".cache_size = -%1").arg(kibibytes > 0 ? kibibytes : kDefaultKibibytes));
}

qint64 DataStore::changeCount(TableId id) {
    if (!table(id).isOpen())
        return -1;
    QVariant v;
    if (!sql::scalar(m_impl->db,
                     QLatin1String("PRAGMA ") + sql::schemaName(id) + QLatin1String(".data_version"), v)
             .ok())
        return -1;
    return v.toLongLong();
}

} // namespace nm::store
