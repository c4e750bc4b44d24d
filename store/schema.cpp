#include "schema.h"

#include "filecopies.h"
#include "record.h"
#include "sortkey.h"
#include "sqlutil.h"
#include "transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUrl>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <limits>

#include <sys/stat.h>

namespace nm::store::schema {

namespace {

using sql::quoted;
using sql::Statement;

Result run(sqlite3* db, const QString& statement) {
    const int rc = sql::exec(db, statement);
    return rc == SQLITE_OK ? Result::success() : sql::failure(db, rc);
}

struct StoredColumn {
    QString name;
    QString type;
};

Result storedColumns(sqlite3* db, const QString& schemaName, const QString& table, QList<StoredColumn>& out) {
    out.clear();
    Statement st(db, QLatin1String("PRAGMA ") + schemaName + QLatin1String(".table_info(") + quoted(table) +
                         QLatin1Char(')'));
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        out.append({st.text(1), st.text(2).toUpper()});
    return rc == SQLITE_DONE ? Result::success() : sql::failure(db, rc);
}

Result createIndexes(sqlite3* db, const TableDef& t, const QString& schemaName);

// The index definitions as SQLite stores them for a freshly created table, to compare stored ones with.
Result expectedIndexes(TableId id, QHash<QString, QString>& out) {
    static QHash<int, QHash<QString, QString>> cache;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    auto it = cache.find(static_cast<int>(id));
    if (it != cache.end()) {
        out = it.value();
        return Result::success();
    }
    QHash<QString, QString> result;
    sqlite3* mem = nullptr;
    int rc = sqlite3_open(":memory:", &mem);
    if (rc == SQLITE_OK)
        rc = sql::registerCollation(mem);
    Result r = rc == SQLITE_OK ? Result::success() : sql::failure(mem, rc);
    const TableDef& t = tableDef(id);
    const QString main = QStringLiteral("main");
    if (r.ok())
        r = run(mem, sql::createTableSql(t, main, t.label));
    if (r.ok())
        r = createIndexes(mem, t, main);
    if (r.ok()) {
        Statement st(mem, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index'"));
        while ((rc = st.step()) == SQLITE_ROW)
            result.insert(st.text(0), st.text(1));
        if (rc != SQLITE_DONE)
            r = sql::failure(mem, rc);
    }
    // With its one statement finalized, closing cannot fail.
    (void)sqlite3_close(mem);
    if (!r.ok())
        return r;
    out = result;
    cache.insert(static_cast<int>(id), result);
    return Result::success();
}

QHash<QString, FileState>& recordedStates() {
    static QHash<QString, FileState> states;
    return states;
}
QMutex& recordedMutex() {
    static QMutex m;
    return m;
}
std::atomic<qint64> gFullChecks{0};

QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

// The session file keeps the states for later runs. It holds nothing else of value, so its writes are not
// synced: a state lost or left stale only costs a full check. A session file another session is writing
// at that moment is not waited for, for the same reason.
const char* kStatesTable = "main.nm_checked_files";

struct NoWaiting {
    DataStore& store;
    int limit;
    QString file;
    explicit NoWaiting(DataStore& s) : store(s), limit(s.waitLimit()), file(s.waitFile()) {
        store.setWaitLimit(0, file);
    }
    ~NoWaiting() { store.setWaitLimit(limit, file); }
    NoWaiting(const NoWaiting&) = delete;
    NoWaiting& operator=(const NoWaiting&) = delete;
};

bool storedState(DataStore& store, const QString& path, FileState& out) {
    sqlite3* db = store.connection();
    NoWaiting noWaiting(store);
    Statement st(db, QLatin1String("SELECT counter, size, modified, inode FROM ") +
                         QLatin1String(kStatesTable) + QLatin1String(" WHERE path = ?1"));
    if (!st.ok())
        return false;
    st.bind(1, path);
    if (st.step() != SQLITE_ROW)
        return false;
    out = {st.int64(0), st.int64(1), st.int64(2), st.int64(3)};
    return true;
}

void storeState(DataStore& store, const QString& path, const FileState* state) {
    sqlite3* db = store.connection();
    NoWaiting noWaiting(store);
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE || !sqlite3_get_autocommit(db))
        return;
    (void)sql::exec(db, QStringLiteral("PRAGMA main.synchronous = OFF"));
    int rc = sql::exec(db, QLatin1String("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kStatesTable) +
                               QLatin1String(" (path TEXT PRIMARY KEY, counter INTEGER, size INTEGER, "
                                             "modified INTEGER, inode INTEGER)"));
    if (rc == SQLITE_OK) {
        Statement st(db, state ? QLatin1String("INSERT OR REPLACE INTO ") + QLatin1String(kStatesTable) +
                                     QLatin1String(" VALUES (?1, ?2, ?3, ?4, ?5)")
                               : QLatin1String("DELETE FROM ") + QLatin1String(kStatesTable) +
                                     QLatin1String(" WHERE path = ?1"));
        st.bind(1, path);
        if (state) {
            st.bind(2, state->counter);
            st.bind(3, state->size);
            st.bind(4, state->modifiedNs);
            st.bind(5, state->inode);
        }
        (void)st.step();
    }
    (void)sql::exec(db, QStringLiteral("PRAGMA main.synchronous = FULL"));
}

Result integrity(sqlite3* db, const QString& schemaName, bool& ok) {
    QVariant v;
    Result r =
        sql::scalar(db, QLatin1String("PRAGMA ") + schemaName + QLatin1String(".integrity_check(1)"), v);
    if (!r.ok()) {
        ok = false;
        if (r.code == ErrorCode::AccessDenied)
            return r;
        return Result::success(); // a check that cannot even run found damage
    }
    ok = v.toString() == QLatin1String("ok");
    return Result::success();
}

Result createIndexes(sqlite3* db, const TableDef& t, const QString& schemaName) {
    for (const KeyDef& k : t.keys) {
        Result r = run(db, sql::createIndexSql(t, k, schemaName));
        if (!r.ok())
            return r;
    }
    const QString waiting = sortkeys::staleIndexSql(t, schemaName);
    return waiting.isEmpty() ? Result::success() : run(db, waiting);
}

// Indexes, the sort-key triggers and the version of a table whose records are in place.
Result finishTable(sqlite3* db, const TableDef& t, const QString& schemaName) {
    Result r = createIndexes(db, t, schemaName);
    if (r.ok())
        r = sortkeys::createTriggers(db, t, schemaName);
    if (r.ok())
        r = run(db, QLatin1String("PRAGMA ") + schemaName + QLatin1String(".user_version = ") +
                        QString::number(t.version));
    return r;
}

bool renameFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

qint64 plus(qint64 a, qint64 b) {
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// Copies every record that can still be read from the damaged file into the table of the same name in
// `target`, attached to `db`. Where a stretch of the file cannot be read, the copy goes on after it: it
// seeks ever further past the last record read until a seek lands on readable records again, then narrows
// the gap down so that no readable record after it is left out. Fails only when not a single record could
// be read from a file that holds damage.
//
// The damaged file is read on a connection of its own, read-only, so that what SQLite concludes about its
// damage never touches the session's connection. With writable_schema on, SQLite takes a cut-short file's
// size as it is instead of refusing the whole file; the read transaction keeps writers out meanwhile.
Result rescueRecords(sqlite3* db, TableId id, const QString& damagedPath, const QString& target) {
    const TableDef& t = tableDef(id);
    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(damagedPath).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    struct Close {
        sqlite3* c;
        // Statements are finalized first, so closing cannot fail.
        ~Close() { (void)sqlite3_close_v2(c); }
    } close{src};
    if (rc == SQLITE_OK)
        rc = sql::registerCollation(src);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(src, "PRAGMA writable_schema = ON; BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return sql::failure(src, rc);
    Statement read(src, QLatin1String("SELECT rowid, ") + sql::columnList(t) + QLatin1String(" FROM ") +
                            quoted(t.label) + QLatin1String(" NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid"));
    if (!read.ok())
        return sql::failure(src, read.prepareCode());
    QStringList marks;
    for (int i = 0; i <= t.fields.size(); ++i)
        marks << QStringLiteral("?");
    Statement write(db, QLatin1String("INSERT INTO ") + target + QLatin1Char('.') + quoted(t.label) +
                            QLatin1String(" (rowid, ") + sql::columnList(t) + QLatin1String(") VALUES (") +
                            marks.join(QLatin1String(", ")) + QLatin1Char(')'));
    if (!write.ok())
        return sql::failure(db, write.prepareCode());

    // Positions the read at `from` (or the next record after it) and answers its first step.
    auto seek = [&](qint64 from) {
        read.reset();
        read.bind(1, from);
        return read.step();
    };
    qint64 rescued = 0;
    Result firstDamage;
    qint64 last = std::numeric_limits<qint64>::min();
    rc = seek(last);
    for (;;) {
        while (rc == SQLITE_ROW) {
            sqlite3_stmt* from = read.get();
            sqlite3_stmt* to = write.get();
            last = read.int64(0);
            for (int i = 0; i <= t.fields.size(); ++i)
                sqlite3_bind_value(to, i + 1, sqlite3_column_value(from, i));
            const int wrc = sqlite3_step(to);
            if (wrc != SQLITE_DONE)
                return sql::failure(db, wrc);
            sqlite3_reset(to);
            ++rescued;
            rc = read.step();
        }
        if (rc == SQLITE_DONE)
            break;
        if (firstDamage.ok())
            firstDamage = sql::failure(src, rc);
        // The unreadable stretch begins after `last`; find a seek beyond it that reads again.
        const qint64 start = last == std::numeric_limits<qint64>::min() ? 0 : last;
        qint64 bad = start;
        qint64 good = start;
        bool found = false;
        for (qint64 hop = 1; hop > 0 && bad < std::numeric_limits<qint64>::max(); hop *= 2) {
            const qint64 at = plus(start, hop);
            const int probe = seek(at);
            if (probe == SQLITE_ROW || probe == SQLITE_DONE) {
                good = at;
                found = true;
                break;
            }
            bad = at;
            if (hop > std::numeric_limits<qint64>::max() / 2)
                break;
        }
        if (!found)
            break;
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            const int probe = seek(mid);
            if (probe == SQLITE_ROW || probe == SQLITE_DONE)
                good = mid;
            else
                bad = mid;
        }
        last = good;
        rc = seek(good);
    }
    if (rescued == 0 && !firstDamage.ok())
        return firstDamage;
    return Result::success();
}

} // namespace

Result attach(sqlite3* db, const QString& path, const QString& schemaName, OpenMode mode) {
    const char* m = mode == OpenMode::ReadOnly ? "ro" : (mode == OpenMode::ReadWrite ? "rw" : "rwc");
    const QString uri =
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QLatin1String("?mode=") + QLatin1String(m);
    Statement st(db, QLatin1String("ATTACH DATABASE ?1 AS ") + schemaName);
    if (!st.ok())
        return sql::failure(db, st.prepareCode());
    st.bind(1, uri);
    const int rc = st.step();
    if (rc != SQLITE_DONE) {
        // The connection's message would name the URI; the code's own text reads better in a message.
        Result r = sql::failure(db, rc);
        if (rc == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_CANTOPEN)
            r.text = QString::fromUtf8(sqlite3_errstr(rc));
        return r;
    }
    return Result::success();
}

Result detach(sqlite3* db, const QString& schemaName) {
    return run(db, QLatin1String("DETACH DATABASE ") + schemaName);
}

bool isAttached(sqlite3* db, const QString& schemaName) {
    return sqlite3_db_filename(db, schemaName.toUtf8().constData()) != nullptr;
}

Result useRollbackJournal(sqlite3* db, const QString& schemaName) {
    QVariant mode;
    Result r =
        sql::scalar(db, QLatin1String("PRAGMA ") + schemaName + QLatin1String(".journal_mode=DELETE"), mode);
    if (!r.ok())
        return r;
    if (mode.toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("the file stays in %1 journal mode, in which a change across "
                                              "several files is not stored as one")
                                   .arg(mode.toString()));
    return Result::success();
}

Result syncFully(sqlite3* db, const QString& schemaName) {
    const QString pragma = QLatin1String("PRAGMA ") + schemaName + QLatin1String(".synchronous");
    Result r = run(db, pragma + QLatin1String("=FULL"));
    QVariant level;
    if (r.ok())
        r = sql::scalar(db, pragma, level);
    if (r.ok() && level.toInt() != 2) // FULL
        r = Result::failure(ErrorCode::Other, QStringLiteral("the file cannot be set to full syncing"));
    return r;
}

Result inspect(sqlite3* db, TableId id, Layout& layout) {
    const TableDef& t = tableDef(id);
    const QString s = sql::schemaName(id);
    QVariant version;
    Result r = sql::scalar(db, QLatin1String("PRAGMA ") + s + QLatin1String(".user_version"), version);
    if (!r.ok())
        return r;
    if (version.toInt() > t.version) {
        // Converting it down would drop whatever the newer program added.
        layout = Layout::Newer;
        return Result::success();
    }
    QList<StoredColumn> cols;
    r = storedColumns(db, s, t.label, cols);
    if (!r.ok())
        return r;
    if (cols.isEmpty()) {
        QVariant n;
        r = sql::scalar(db, QLatin1String("SELECT count(*) FROM ") + s + QLatin1String(".sqlite_master"), n);
        if (!r.ok())
            return r;
        layout = n.toInt() == 0 ? Layout::Empty : Layout::Foreign;
        return Result::success();
    }
    layout = Layout::Current;
    if (cols.size() < t.fields.size()) {
        layout = Layout::Differs;
    } else {
        for (int i = 0; i < t.fields.size(); ++i) {
            const FieldDef& f = t.fields.at(i);
            if (cols.at(i).name != f.column() || cols.at(i).type != sql::columnType(f))
                layout = Layout::Differs;
        }
    }
    if (t.version > 0 && version.toInt() != t.version)
        layout = Layout::Differs;
    if (layout == Layout::Current) {
        // After the fields, exactly the sort-key columns.
        const QList<int> keyed = sortkeys::fields(t);
        if (cols.size() != t.fields.size() + keyed.size()) {
            layout = Layout::SortKeysDiffer;
        } else {
            for (int i = 0; i < keyed.size(); ++i) {
                const StoredColumn& c = cols.at(t.fields.size() + i);
                if (c.name != sortkeys::column(t.fields.at(keyed.at(i))) || c.type != QLatin1String("TEXT"))
                    layout = Layout::SortKeysDiffer;
            }
        }
    }
    return Result::success();
}

Result create(DataStore& store, TableId id, const QString& schemaName) {
    const TableDef& t = tableDef(id);
    sqlite3* db = store.connection();
    Transaction tx(store, {id});
    if (!tx.begun().ok())
        return tx.begun();
    Result r = run(db, sql::createTableSql(t, schemaName, t.label));
    if (r.ok())
        r = finishTable(db, t, schemaName);
    if (!r.ok())
        return r;
    return tx.commit();
}

Result indexesAsDefined(sqlite3* db, TableId id, bool& asDefined) {
    const TableDef& t = tableDef(id);
    const QString s = sql::schemaName(id);
    asDefined = false;
    QHash<QString, QString> stored;
    {
        Statement st(db, QLatin1String("SELECT name, sql FROM ") + s +
                             QLatin1String(".sqlite_master WHERE type = 'index' AND tbl_name = ?1"));
        if (!st.ok())
            return sql::failure(db, st.prepareCode());
        st.bind(1, t.label);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            stored.insert(st.text(0), st.text(1));
        if (rc != SQLITE_DONE) {
            Result r = sql::failure(db, rc);
            return r.code == ErrorCode::AccessDenied ? r : Result::success();
        }
    }
    QHash<QString, QString> expected;
    Result r = expectedIndexes(id, expected);
    if (!r.ok())
        return r;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (stored.value(it.key()) != it.value())
            return Result::success();
    }
    asDefined = true;
    return Result::success();
}

Result checkKeys(DataStore& store, TableId id, const QString& path, bool& valid) {
    sqlite3* db = store.connection();
    const QString s = sql::schemaName(id);
    valid = false;
    bool asDefined = false;
    Result r = indexesAsDefined(db, id, asDefined);
    if (!r.ok() || !asDefined)
        return r;

    // One read transaction: the file cannot change between taking its state and checking it.
    if (sql::exec(db, QStringLiteral("BEGIN")) != SQLITE_OK)
        return sql::failure(db, sqlite3_errcode(db));
    FileState state;
    bool known = false;
    bool ok = false;
    bool recorded = false;
    QVariant locked;
    r = sql::scalar(db, QLatin1String("SELECT count(*) FROM ") + s + QLatin1String(".sqlite_master"), locked);
    if (r.ok()) {
        known = readState(db, s, path, state);
        if (known && asRecorded(store, path, state)) {
            ok = true;
            recorded = true;
        } else {
            ++gFullChecks;
            r = integrity(db, s, ok);
        }
    }
    // A read transaction ends without fail.
    (void)sql::exec(db, QStringLiteral("COMMIT"));
    if (!r.ok())
        return r.code == ErrorCode::AccessDenied ? r : Result::success();
    valid = ok;
    // A state found recorded is not written again: opening a file nobody changed writes nothing.
    if (ok && known && !recorded)
        record(store, path, state);
    return Result::success();
}

qint64 fullChecks() {
    return gFullChecks.load();
}

bool readState(sqlite3* db, const QString& schemaName, const QString& path, FileState& out) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schemaName.toUtf8().constData(), SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods)
        return false;
    // Read through SQLite's own handle: closing a handle of our own on the file would drop the locks
    // that SQLite holds on it for this process.
    unsigned char counter[4] = {};
    if (file->pMethods->xRead(file, counter, 4, 24) != SQLITE_OK)
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    out.counter = (qint64(counter[0]) << 24) | (qint64(counter[1]) << 16) | (qint64(counter[2]) << 8) |
                  qint64(counter[3]);
    out.size = info.st_size;
    out.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    out.inode = qint64(info.st_ino);
    return true;
}

bool asRecorded(DataStore& store, const QString& path, const FileState& state) {
    const QString key = canonical(path);
    {
        QMutexLocker lock(&recordedMutex());
        auto it = recordedStates().find(key);
        if (it != recordedStates().end() && it.value() == state)
            return true;
    }
    // Left by an earlier run or another copy of the program.
    FileState stored;
    if (!storedState(store, key, stored) || !(stored == state))
        return false;
    QMutexLocker lock(&recordedMutex());
    recordedStates().insert(key, state);
    return true;
}

void recordSound(DataStore& store, const QString& schemaName, const QString& filePath, const QString& path) {
    sqlite3* db = store.connection();
    if (sql::exec(db, QStringLiteral("BEGIN")) != SQLITE_OK)
        return;
    QVariant locked;
    FileState state;
    const bool known =
        sql::scalar(db, QLatin1String("SELECT count(*) FROM ") + schemaName + QLatin1String(".sqlite_master"),
                    locked)
            .ok() &&
        readState(db, schemaName, filePath, state);
    // A read transaction ends without fail.
    (void)sql::exec(db, QStringLiteral("COMMIT"));
    if (known)
        record(store, path, state);
}

void record(DataStore& store, const QString& path, const FileState& state) {
    const QString key = canonical(path);
    const bool known = state.counter >= 0;
    {
        QMutexLocker lock(&recordedMutex());
        if (known)
            recordedStates().insert(key, state);
        else
            recordedStates().remove(key);
    }
    storeState(store, key, known ? &state : nullptr);
}

Result upgrade(DataStore& store, TableId id, const UpgradeProgress& progress) {
    sqlite3* db = store.connection();
    const TableDef& t = tableDef(id);
    const QString s = sql::schemaName(id);
    const QString ref = sql::tableRef(id);
    const QString work = t.label + QLatin1String("_upgrade");
    QList<StoredColumn> cols;
    Result r = storedColumns(db, s, t.label, cols);
    if (!r.ok())
        return r;

    Transaction tx(store, {id});
    if (!tx.begun().ok())
        return tx.begun();
    // The transaction keeps other writers out, so the copy is the file exactly as it was.
    const QString path = store.filePath(id);
    const QString copy = copies::copyName(path, copies::Reason::Upgrade);
    r = copies::keepCopy(path, copy);
    if (!r.ok())
        return r;
    // A conversion that fails leaves the file as it was, and the copy would only be clutter.
    struct DropCopy {
        QString copy;
        bool keep = false;
        ~DropCopy() {
            if (!keep)
                QFile::remove(copy);
        }
    } dropCopy{copy};
    QVariant total;
    r = sql::scalar(db, QLatin1String("SELECT count(*) FROM ") + ref + QLatin1String(" NOT INDEXED"), total);
    if (!r.ok())
        return r;
    r = run(db, QLatin1String("DROP TABLE IF EXISTS ") + s + QLatin1Char('.') + quoted(work));
    if (r.ok())
        r = run(db, sql::createTableSql(t, s, work));
    if (!r.ok())
        return r;

    QStringList select;
    for (const FieldDef& f : t.fields) {
        QString found;
        for (const StoredColumn& c : cols) {
            if (c.name.compare(f.column(), Qt::CaseInsensitive) == 0)
                found = quoted(c.name);
        }
        select << (found.isEmpty() ? QStringLiteral("NULL") : found);
    }
    QStringList marks;
    for (int i = 0; i <= t.fields.size(); ++i)
        marks << QStringLiteral("?");
    {
        Statement read(db, QLatin1String("SELECT rowid, ") + select.join(QLatin1String(", ")) +
                               QLatin1String(" FROM ") + ref + QLatin1String(" NOT INDEXED ORDER BY rowid"));
        Statement write(db, QLatin1String("INSERT INTO ") + s + QLatin1Char('.') + quoted(work) +
                                QLatin1String(" (rowid, ") + sql::columnList(t) +
                                QLatin1String(") VALUES (") + marks.join(QLatin1String(", ")) +
                                QLatin1Char(')'));
        if (!read.ok())
            return sql::failure(db, read.prepareCode());
        if (!write.ok())
            return sql::failure(db, write.prepareCode());
        const QString fileName = t.fileName;
        const double count = std::max<double>(1.0, total.toDouble());
        if (progress)
            progress(fileName, 0.0);
        qint64 done = 0;
        int rc;
        Record rec(id);
        while ((rc = read.step()) == SQLITE_ROW) {
            sql::readRecord(read, 1, rec);
            write.bind(1, read.int64(0));
            sql::bindRecord(write, rec, 2);
            const int wrc = write.step();
            if (wrc != SQLITE_DONE)
                return sql::failure(db, wrc);
            write.reset();
            if (++done % 512 == 0 && progress)
                progress(fileName, static_cast<double>(done) / count);
        }
        if (rc != SQLITE_DONE)
            return sql::failure(db, rc);
    }
    r = sortkeys::refoldAll(db, t, s, work);
    if (r.ok())
        r = run(db, QLatin1String("DROP TABLE ") + ref);
    if (r.ok())
        r = run(db, QLatin1String("ALTER TABLE ") + s + QLatin1Char('.') + quoted(work) +
                        QLatin1String(" RENAME TO ") + quoted(t.label));
    if (r.ok())
        r = finishTable(db, t, s);
    if (!r.ok())
        return r;
    r = tx.commit();
    if (!r.ok())
        return r;
    dropCopy.keep = true;
    (void)copies::pruneCopies(path);
    if (progress)
        progress(t.fileName, 1.0);
    return Result::success();
}

Result rebuild(DataStore& store, TableId id, const QString& path) {
    sqlite3* db = store.connection();
    const TableDef& t = tableDef(id);
    const QString s = sql::schemaName(id);
    const QString f = QStringLiteral("nm_rebuild");
    Result r;
    for (const QString& name : {s, f}) {
        if (r.ok() && isAttached(db, name))
            r = detach(db, name);
    }
    if (r.ok())
        r = attach(db, path, s, OpenMode::ReadWrite);
    // A file whose very schema cannot be read is past repairing in place.
    const bool attached = r.ok();
    if (!attached && r.code != ErrorCode::KeysInvalid)
        return r;

    // The file as it was is kept beside it before anything changes.
    QString copy;
    // First in place: build every key afresh from the records.
    if (attached) {
        bool inPlace = false;
        {
            Transaction tx(store, {id});
            inPlace = tx.begun().ok();
            if (inPlace) {
                // The transaction keeps other writers out while the copy is made.
                copy = copies::copyName(path, copies::Reason::Repair);
                r = copies::keepCopy(path, copy);
                if (!r.ok()) {
                    (void)tx.rollback();
                    (void)detach(db, s);
                    return r;
                }
            }
            QStringList indexes;
            for (const KeyDef& k : t.keys)
                indexes << sql::indexName(k);
            if (!sortkeys::fields(t).isEmpty())
                indexes << sortkeys::staleIndexName(t);
            for (const QString& index : indexes) {
                if (!inPlace)
                    break;
                inPlace =
                    run(db, QLatin1String("DROP INDEX IF EXISTS ") + s + QLatin1Char('.') + quoted(index))
                        .ok();
            }
            if (inPlace)
                inPlace = createIndexes(db, t, s).ok();
            if (inPlace)
                inPlace = tx.commit().ok();
        }
        if (inPlace) {
            bool ok = false;
            if (integrity(db, s, ok).ok() && ok) {
                recordSound(store, s, path, path);
                r = detach(db, s);
                if (!r.ok())
                    return r;
                (void)copies::pruneCopies(path);
                return Result::success();
            }
        }
    }

    // A key page too damaged to be dropped: copy the records, read without any key, into a fresh file.
    const QString fresh = path + QLatin1String(".rebuild");
    QFile::remove(fresh);
    QFile::remove(fresh + QLatin1String("-journal"));
    // Undoes the attempt after a failure. The failure is what gets reported; a file left attached here
    // is detached by the next attempt before it attaches again.
    auto cleanup = [&] {
        for (const QString& name : {f, s}) {
            if (isAttached(db, name))
                (void)detach(db, name);
        }
        QFile::remove(fresh);
        QFile::remove(fresh + QLatin1String("-journal"));
    };
    r = Result::success();
    if (isAttached(db, s))
        r = detach(db, s);
    if (r.ok())
        r = attach(db, fresh, f, OpenMode::Create);
    if (!r.ok()) {
        cleanup();
        return r;
    }
    {
        Transaction tx(store);
        r = tx.begun();
        if (r.ok())
            r = run(db, sql::createTableSql(t, f, t.label));
        if (r.ok())
            r = rescueRecords(db, id, path, f);
        if (r.ok())
            r = sortkeys::refoldAll(db, t, f, t.label);
        if (r.ok())
            r = finishTable(db, t, f);
        if (r.ok())
            r = tx.commit();
    }
    bool ok = false;
    if (r.ok())
        r = integrity(db, f, ok);
    // Once in place, the rebuilt file is in the state it has now.
    if (r.ok() && ok)
        recordSound(store, f, fresh, path);
    if (r.ok())
        r = detach(db, f);
    if (!r.ok()) {
        cleanup();
        return r;
    }
    if (!ok) {
        QFile::remove(fresh);
        return Result::failure(ErrorCode::RebuildFailed, QStringLiteral("the rebuilt keys do not check out"));
    }
    // Without a copy made above, the damaged file itself is put aside as the copy.
    const bool copied = !copy.isEmpty();
    const QString aside = copied ? copy : copies::copyName(path, copies::Reason::Repair);
    if (!copied && !renameFile(path, aside)) {
        QFile::remove(fresh);
        return Result::failure(ErrorCode::RebuildFailed,
                               QStringLiteral("the damaged file could not be moved aside"));
    }
    // The damaged file's journal must never meet the rebuilt file, which it would be rolled back into.
    const QString journal = path + QLatin1String("-journal");
    const QString asideJournal = aside + QLatin1String("-journal");
    const bool hadJournal = QFile::exists(journal);
    bool placed = !hadJournal || renameFile(journal, asideJournal);
    const bool journalMoved = hadJournal && placed;
    if (placed)
        placed = renameFile(fresh, path);
    if (!placed) {
        QFile::remove(fresh);
        bool back = copied || renameFile(aside, path);
        if (back && journalMoved)
            back = renameFile(asideJournal, journal);
        if (!back)
            return Result::failure(
                ErrorCode::RebuildFailed,
                QStringLiteral("the rebuilt file could not be put in place and the damaged "
                               "file stays at %1")
                    .arg(aside));
        return Result::failure(ErrorCode::RebuildFailed,
                               QStringLiteral("the rebuilt file could not be put in place"));
    }
    (void)copies::pruneCopies(path);
    return Result::success();
}

} // namespace nm::store::schema
