#include "openpolicy.h"

#include "datastore_p.h"
#include "schema.h"
#include "search.h"
#include "sortkey.h"
#include "sqlutil.h"
#include "upgrade.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

namespace nm::store {

namespace {

enum class Outcome { Opened, AccessDenied, NotFound, KeysInvalid, Other };

struct Attempt {
    Outcome outcome;
    Result result;
};

// Locks and read-only files deny access; damaged pages (SQLITE_CORRUPT) call for a rebuild of the keys;
// anything else, a file that is no database (SQLITE_NOTADB) among them, fails the open.
Outcome outcomeOf(const Result& r) {
    switch (r.code) {
    case ErrorCode::AccessDenied:
        return Outcome::AccessDenied;
    case ErrorCode::KeysInvalid:
        return Outcome::KeysInvalid;
    case ErrorCode::FileNotFound:
        return Outcome::NotFound;
    default:
        return Outcome::Other;
    }
}

// One try at opening the file as it is: any damage found is reported, not repaired.
Attempt tryOpen(DataStore& store, TableId id, bool readOnly, int busyMs, const UpgradeProgress& progress) {
    sqlite3* db = store.connection();
    const TableDef& t = tableDef(id);
    const QString s = sql::schemaName(id);
    const QString path = store.filePath(id);
    if (schema::isAttached(db, s)) {
        const Result r = schema::detach(db, s);
        if (!r.ok())
            return {Outcome::Other, r};
    }
    if (!QFileInfo::exists(path))
        return {Outcome::NotFound,
                Result::failure(ErrorCode::FileNotFound, QStringLiteral("file not found"))};

    store.setWaitLimit(busyMs, t.fileName);
    struct RestoreLimit {
        DataStore& store;
        ~RestoreLimit() { store.setWaitLimit(store.busyTimeout(), QString()); }
    } restore{store};

    Result r =
        schema::attach(db, path, s, readOnly ? schema::OpenMode::ReadOnly : schema::OpenMode::ReadWrite);
    if (!r.ok()) {
        // Attaching reads the file's schema, so locks and damage show up here already.
        if (r.code == ErrorCode::FileNotFound && QFileInfo::exists(path))
            return {Outcome::AccessDenied, Result::failure(ErrorCode::AccessDenied, r.text, r.sqliteCode)};
        return {outcomeOf(r), r};
    }
    auto fail = [&](Outcome o, Result res) {
        // The failure is what gets reported; a file left attached is detached by the next try first.
        (void)schema::detach(db, s);
        return Attempt{o, res};
    };

    // The first read shows whether the file is a database at all and whether another holds it locked.
    QVariant dummy;
    r = sql::scalar(db, QLatin1String("SELECT count(*) FROM ") + s + QLatin1String(".sqlite_master"), dummy);
    if (!r.ok())
        return fail(outcomeOf(r), r);
    // Before anything is set on the file: a file of a newer program is left exactly as it is.
    schema::Layout layout;
    r = schema::inspect(db, id, layout);
    if (!r.ok())
        return fail(outcomeOf(r), r);
    if (layout == schema::Layout::Newer)
        return fail(
            Outcome::Other,
            Result::failure(ErrorCode::Other, QStringLiteral("the file comes from a newer version of "
                                                             "Nutrimap and cannot be used by this one")));
    if (!readOnly) {
        const bool dirWritable = ::access(QFile::encodeName(store.directory()).constData(), W_OK) == 0;
        const int fileReadOnly = sqlite3_db_readonly(db, s.toUtf8().constData());
        if (fileReadOnly < 0)
            return fail(Outcome::Other,
                        Result::failure(ErrorCode::Other, QStringLiteral("the file is not attached")));
        if (fileReadOnly == 1 || !dirWritable) {
            return fail(Outcome::AccessDenied, sql::readOnlyFailure());
        }
        r = schema::useRollbackJournal(db, s);
        if (!r.ok())
            return fail(outcomeOf(r), r);
    }
    r = schema::syncFully(db, s);
    if (!r.ok())
        return fail(outcomeOf(r), r);

    switch (layout) {
    case schema::Layout::Newer:
    case schema::Layout::Current:
        break;
    case schema::Layout::Empty:
        // An empty file is an empty table.
        if (readOnly)
            return fail(Outcome::Other,
                        Result::failure(ErrorCode::Other, QStringLiteral("the file holds no table")));
        r = schema::create(store, id, s);
        if (!r.ok())
            return fail(Outcome::Other, r);
        schema::recordSound(store, s, path, path);
        break;
    case schema::Layout::Foreign:
        return fail(
            Outcome::Other,
            Result::failure(ErrorCode::Other, QStringLiteral("the file holds no table %1").arg(t.label)));
    case schema::Layout::SortKeysDiffer:
    case schema::Layout::Differs:
        // Sort-key columns are the keys' own: they are brought up to date in every table, registered or not.
        if (layout == schema::Layout::Differs && !isRegisteredForUpgrade(id))
            return fail(Outcome::Other, Result::failure(ErrorCode::Other,
                                                        QStringLiteral("the stored record layout differs")));
        if (readOnly)
            return fail(
                Outcome::Other,
                Result::failure(ErrorCode::Other,
                                QStringLiteral("the file needs converting to the current record layout "
                                               "but is open read-only")));
        r = schema::upgrade(store, id, progress);
        if (!r.ok())
            return fail(
                Outcome::Other,
                Result::failure(ErrorCode::Other,
                                QStringLiteral("conversion to the current record layout failed, the file "
                                               "is unchanged: %1")
                                    .arg(r.text),
                                r.sqliteCode));
        break;
    }

    bool valid = false;
    r = schema::checkKeys(store, id, path, valid);
    if (!r.ok())
        return fail(Outcome::AccessDenied, r);
    if (!valid)
        return fail(Outcome::KeysInvalid,
                    Result::failure(ErrorCode::KeysInvalid, QStringLiteral("keys invalid")));
    return {Outcome::Opened, Result::success()};
}

} // namespace

OpenPolicy::OpenPolicy(DataStore& store, TableId id) : m_store(store), m_id(id) {}

Result OpenPolicy::fatal(ErrorCode code, const texts::Message& message, const Result& cause) {
    m_store.m_failed = true;
    m_store.messenger().fatal(message.title, message.text);
    return Result::failure(code, cause.text, cause.sqliteCode);
}

Result OpenPolicy::run() {
    if (m_store.m_failed || m_store.inTransaction())
        return runPolicy();
    // Every session attaches the files in one fixed order, the order of the tables, whatever order its
    // windows open them in: SQLite takes a statement's locks and a commit's write locks in the order the
    // files are attached, so two sessions never wait on each other's locks crosswise. Files attached after
    // this one in that order are detached for the open and attached again behind it.
    sqlite3* db = m_store.connection();
    QList<TableId> later;
    for (TableId other : allTables()) {
        if (other > m_id && schema::isAttached(db, sql::schemaName(other)))
            later << other;
    }
    for (TableId other : later) {
        const Result d = schema::detach(db, sql::schemaName(other));
        if (!d.ok())
            return fatal(ErrorCode::Other, texts::fileAccessError(tableDef(m_id).fileName, d.text), d);
    }
    const Result r = runPolicy();
    for (TableId other : later) {
        const QString s = sql::schemaName(other);
        const bool readOnly = m_store.table(other).readOnly();
        Result a = schema::attach(db, m_store.filePath(other), s,
                                  readOnly ? schema::OpenMode::ReadOnly : schema::OpenMode::ReadWrite);
        if (a.ok() && !readOnly)
            a = schema::useRollbackJournal(db, s);
        if (a.ok())
            a = schema::syncFully(db, s);
        if (!a.ok())
            return fatal(a.code == ErrorCode::None ? ErrorCode::Other : a.code,
                         texts::fileAccessError(tableDef(other).fileName, a.text), a);
    }
    return r;
}

Result OpenPolicy::runPolicy() {
    if (m_store.m_failed)
        return Result::failure(ErrorCode::Other, QStringLiteral("the data store failed to open a table"));
    if (m_store.inTransaction())
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("tables cannot be opened inside a transaction"));
    const QString file = tableDef(m_id).fileName;
    sqlite3* db = m_store.connection();
    const Result& setup = m_store.m_impl->setupError;
    if (!setup.ok())
        return fatal(setup.code, texts::fileAccessError(file, setup.text), setup);

    Messenger& msg = m_store.messenger();
    const QString path = m_store.filePath(m_id);
    const QString s = sql::schemaName(m_id);
    const UpgradeProgress& progress = m_store.m_impl->progress;
    m_readOnly = false;
    Result last;

    for (int pass = 0; pass < 2; ++pass) {
        Attempt a = tryOpen(m_store, m_id, m_readOnly, m_store.busyTimeout(), progress);
        if (a.outcome == Outcome::AccessDenied && !m_store.lockWaitCancelled()) {
            // Lock recovery: wait for the holder of the lock for the recovery time, then try again at once.
            a = tryOpen(m_store, m_id, m_readOnly, m_store.lockRecoveryTime(), progress);
        }
        if (a.outcome != Outcome::Opened && m_store.lockWaitCancelled()) {
            const Result cancelled = Result::failure(
                ErrorCode::Cancelled, QStringLiteral("the wait for the file to be freed was cancelled"));
            return fatal(ErrorCode::Cancelled, texts::fileAccessError(file, cancelled.text), cancelled);
        }
        last = a.result;
        switch (a.outcome) {
        case Outcome::Opened:
            // The sort keys written by other programs and the search index are brought up to date where
            // the file can be written; where it cannot, the records waiting for their sort key are ordered
            // by their text and searches compare the records directly. Either failing leaves the file as
            // sound as it was, so the open goes on.
            if (!m_readOnly) {
                (void)sortkeys::ensure(m_store, m_id);
                (void)search::ensure(m_store, m_id);
            }
            return Result::success();
        case Outcome::AccessDenied: {
            if (m_readOnly)
                return fatal(ErrorCode::AccessDenied, texts::fileAccessError(file, a.result.text), a.result);
            m_readOnly = true;
            const texts::Message notice = texts::accessDenied(file);
            msg.notice(notice.title, notice.text);
            break;
        }
        case Outcome::NotFound: {
            Result c = schema::attach(db, path, s, schema::OpenMode::Create);
            if (c.ok()) {
                c = schema::create(m_store, m_id, s);
                const Result detached = schema::detach(db, s);
                if (c.ok())
                    c = detached;
            }
            if (!c.ok())
                return fatal(ErrorCode::CreateFailed, texts::fileCreationError(file, c.text), c);
            break;
        }
        case Outcome::KeysInvalid: {
            const texts::Message notice = texts::invalidKey(file);
            msg.notice(notice.title, notice.text);
            const Result b = schema::rebuild(m_store, m_id, path);
            if (!b.ok())
                return fatal(ErrorCode::RebuildFailed, texts::keyNotBuilt(file, b.text), b);
            break;
        }
        case Outcome::Other:
            return fatal(a.result.code == ErrorCode::None ? ErrorCode::Other : a.result.code,
                         texts::fileAccessError(file, a.result.text), a.result);
        }
    }
    if (last.text.isEmpty())
        last.text = QStringLiteral("the file could not be opened in two passes");
    return fatal(ErrorCode::Other, texts::fileAccessError(file, last.text), last);
}

} // namespace nm::store
