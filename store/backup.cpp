/*
 * Makes, reads, restores and checks backups of the program's table files. snapshot attaches every
 * existing table file to an in-memory connection, holds one read transaction over all of them and
 * copies each file whole into bytes. writeBackupFile stores those images as blobs in a new SQLite
 * file tagged with an application id, built under a partial name and linked into place. read
 * parses such a file back. restore, under an exclusive table lock, checks every image, writes them
 * beside the live files, keeps the current data as a backup of its own, records a pending note and
 * renames. finishRenames completes an interrupted restore later, and check reports each file's
 * state.
 */
#include "backup.h"

#include "datastore.h"
#include "schema.h"
#include "search.h"
#include "sqlutil.h"
#include "tablelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace nm::store::backup {

namespace {

// Marks the file as ours, so a restore never takes some other SQLite file for a backup.
constexpr int kApplicationId = 0x4E4D4231; // "NMB1"
// Milliseconds a scratch connection waits on a locked file before a statement fails as busy: ten
// seconds.
constexpr int kBusyMs = 10000;

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every file-system failure is ErrorCode::Other, with the text "what: system message" built from
// the errno the caller passes.
Result ioFailure(const QString& what, int error) {
    return Result::failure(ErrorCode::Other, QStringLiteral("%1: %2").arg(what, systemText(error)));
}

// An owned connection, closed on every path.
struct Connection {
    sqlite3* db = nullptr;
    // sqlite3_close_v2 accepts a null handle, so a Connection never opened, or one whose db was
    // set to null after an explicit close, is harmless here; a failed open's handle is also
    // closed.
    ~Connection() { (void)sqlite3_close_v2(db); }
    int open(const QString& path, int flags, const char* vfs = nullptr) {
        // SQLITE_OPEN_URI is always added, so a name beginning with "file:" is read as a URI;
        // extended result codes are switched on only after a successful open.
        const int rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_URI, vfs);
        if (rc == SQLITE_OK)
            (void)sqlite3_extended_result_codes(db, 1);
        return rc;
    }
};

Result fail(sqlite3* db, int rc, const QString& context) {
    // The message comes from the connection's own error state and gets the context in front, as
    // "context: text".
    Result r = sql::failure(db, rc);
    r.text = QStringLiteral("%1: %2").arg(context, r.text);
    return r;
}

// A connection of its own in memory (to which table files are attached, or a backup's image loaded),
// with the program's SQL functions that the files' triggers and keys may call.
Result openScratch(Connection& c, const QString& name = QStringLiteral(":memory:"), const char* vfs = nullptr,
                   const QString& failure = QStringLiteral("no database connection could be made")) {
    // Each step runs only if the previous one succeeded; the first failing code is reported with
    // the given failure text, and the busy timeout is set only on success. checkImage names its
    // database and uses the "memdb" VFS instead of the private ":memory:" default.
    int rc = c.open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc == SQLITE_OK)
        rc = sql::registerCollation(c.db);
    if (rc == SQLITE_OK)
        rc = search::registerFunctions(c.db);
    if (rc != SQLITE_OK)
        return fail(c.db, rc, failure);
    (void)sqlite3_busy_timeout(c.db, kBusyMs);
    return Result::success();
}

Result run(sqlite3* db, const QString& text, const QString& context) {
    const int rc = sql::exec(db, text);
    return rc == SQLITE_OK ? Result::success() : fail(db, rc, context);
}

bool syncPath(const QString& path, bool directory) {
    // A directory is opened read-only and a file read-write, then fsynced; syncing the directory
    // makes a new or renamed entry last, not only the file's bytes. False means open or fsync
    // failed, and callers read errno for the reason.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes bytes to a new file and syncs it; what fails is reported with the system's words.
Result writeSynced(const QString& path, const QByteArray& bytes) {
    // Any existing file at path is truncated.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ioFailure(QStringLiteral("%1 could not be created").arg(path), errno);
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    // A short write resumes where it stopped: 10000 bytes with a first write of 4096 leave 5904 to
    // go from the advanced pointer.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes carries no errno and is reported as no space; on each failure
            // the file is closed and removed, so a half-written file never stays under the name.
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            QFile::remove(path);
            return ioFailure(QStringLiteral("%1 could not be written").arg(path), err);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        QFile::remove(path);
        return ioFailure(QStringLiteral("%1 could not be written to the disk").arg(path), err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        QFile::remove(path);
        return ioFailure(QStringLiteral("%1 could not be written").arg(path), err);
    }
    return Result::success();
}

Result renameSynced(const QString& from, const QString& to) {
    // Only renames, replacing an existing target; the directory is synced afterwards by the
    // callers.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return ioFailure(QStringLiteral("%1 could not be renamed to %2").arg(from, to), errno);
    return Result::success();
}

// Copies an attached file, inside the connection's read transaction, into bytes.
Result imageOf(sqlite3* db, const QString& schemaName, QByteArray& bytes) {
    Connection mem;
    // The copy goes to a database in the "memdb" VFS, which sqlite3_serialize can then hand out as
    // one buffer.
    int rc = mem.open(QStringLiteral("image"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "memdb");
    if (rc != SQLITE_OK)
        return fail(mem.db, rc, QStringLiteral("no room in memory for the copy"));
    sqlite3_backup* b = sqlite3_backup_init(mem.db, "main", db, schemaName.toUtf8().constData());
    if (!b)
        return fail(mem.db, sqlite3_errcode(mem.db), QStringLiteral("the copy could not start"));
    // A step of -1 copies every page at once; because the caller holds a read transaction, the
    // pages all come from one moment of the source file.
    rc = sqlite3_backup_step(b, -1);
    // Finish is always called, to release the backup object, but the step's failure is reported
    // first and against the source connection.
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return fail(db, rc, QStringLiteral("the file could not be read whole"));
    if (finish != SQLITE_OK)
        return fail(mem.db, finish, QStringLiteral("the copy could not be completed"));
    sqlite3_int64 size = 0;
    // Flags 0 ask for a copy in a new buffer, which is moved into the QByteArray and then freed.
    unsigned char* data = sqlite3_serialize(mem.db, "main", &size, 0);
    if (!data)
        return Result::failure(ErrorCode::Other, QStringLiteral("no room in memory for the copy"));
    bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    sqlite3_free(data);
    return Result::success();
}

Result countRows(sqlite3* db, const QString& schemaName, const QString& label, qint64& rows) {
    QVariant n;
    // A file without a table of the given label counts as 0 rows with success; if this first query
    // fails, rows is still 0 and its failure is returned.
    Result r = sql::scalar(db,
                           QLatin1String("SELECT count(*) FROM ") + schemaName +
                               QLatin1String(".sqlite_master WHERE type = 'table' AND name = ?1"),
                           n, {label});
    if (!r.ok() || n.toInt() == 0) {
        rows = 0;
        return r;
    }
    r = sql::scalar(
        db, QLatin1String("SELECT count(*) FROM ") + schemaName + QLatin1Char('.') + sql::quoted(label), n);
    rows = n.toLongLong();
    return r;
}

QString tablePath(const QString& directory, TableId id) {
    return QDir(directory).filePath(tableDef(id).fileName);
}

// For example "a.db" becomes "a.db.restoring", the name the new file has until it is renamed over
// the live one.
QString restoringName(const QString& fileName) {
    return fileName + QLatin1String(".restoring");
}

} // namespace

QString defaultFileName(const QDateTime& when) {
    // The stamp has minute resolution, so two backups in the same minute get the same name;
    // freePath is the call that avoids this.
    return QStringLiteral("nutrimap-backup-%1.sqlite").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

QString freePath(const QString& directory, const QString& stem, const QDateTime& when) {
    const QString base = QStringLiteral("%1-%2").arg(stem, when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
    QString path = QDir(directory).filePath(base + QLatin1String(".sqlite"));
    // Tries "stem-stamp.sqlite", then "-2", "-3" and on: with the first two taken, the result is
    // "stem-stamp-3.sqlite". The check is only at call time; writeBackupFile still refuses a name
    // that appears later.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(directory).filePath(QStringLiteral("%1-%2.sqlite").arg(base).arg(n));
    return path;
}

Result snapshot(const QString& directory, QList<TableImage>& images) {
    // images gets one entry per table in allTables order, even for a missing file, whose entry
    // keeps 0 rows, version 0 and empty content.
    images.clear();
    Connection c;
    if (Result r = openScratch(c); !r.ok())
        return r;

    QList<TableId> present;
    for (TableId id : allTables()) {
        const TableDef& t = tableDef(id);
        TableImage image{t.fileName, t.label, 0, 0, {}};
        images.append(image);
        const QString path = tablePath(directory, id);
        if (!QFileInfo::exists(path))
            continue;
        // Read-write, so that a change another session left half done is rolled back before the copy.
        Result r = schema::attach(c.db, path, sql::schemaName(id), schema::OpenMode::ReadWrite);
        if (!r.ok()) {
            r.text = QStringLiteral("%1: %2").arg(t.fileName, r.text);
            return r;
        }
        present.append(id);
    }
    // One read transaction over every file: the images agree with each other, as no session can commit
    // to any of them until the last is copied.
    Result r = run(c.db, QStringLiteral("BEGIN"), QStringLiteral("the tables could not be read"));
    if (!r.ok())
        return r;
    // Every file's read lock is taken before the first image: no change that spans several files can
    // then be half in the images.
    for (TableId id : present) {
        const QString s = sql::schemaName(id);
        TableImage& image = images[static_cast<int>(id)];
        QVariant v;
        // The structure version and the row count are read inside the same transaction as the
        // images, so they describe exactly the bytes copied.
        r = sql::scalar(c.db, QLatin1String("PRAGMA ") + s + QLatin1String(".user_version"), v);
        if (r.ok()) {
            image.structureVersion = v.toInt();
            r = countRows(c.db, s, image.label, image.rows);
        }
        if (!r.ok()) {
            (void)sql::exec(c.db, QStringLiteral("ROLLBACK"));
            r.text = QStringLiteral("%1: %2").arg(image.fileName, r.text);
            return r;
        }
    }
    for (TableId id : present) {
        TableImage& image = images[static_cast<int>(id)];
        r = imageOf(c.db, sql::schemaName(id), image.content);
        if (!r.ok()) {
            (void)sql::exec(c.db, QStringLiteral("ROLLBACK"));
            r.text = QStringLiteral("%1: %2").arg(image.fileName, r.text);
            return r;
        }
    }
    (void)sql::exec(c.db, QStringLiteral("COMMIT"));
    return Result::success();
}

namespace {

Result writeBackupFile(const QString& target, const Contents& contents) {
    // Refused before any work; link() below refuses again if the name appears while the file is
    // being built.
    if (QFileInfo::exists(target))
        return Result::failure(ErrorCode::Other, QStringLiteral("%1 already exists").arg(target));
    const QString partial = target + QLatin1String(".partial");
    // A partial file left by an earlier failed attempt is removed before the new one is opened.
    QFile::remove(partial);
    Result r;
    {
        Connection c;
        int rc = c.open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (rc != SQLITE_OK)
            return fail(c.db, rc, QStringLiteral("%1 could not be created").arg(target));
        const QString ctx = QStringLiteral("%1 could not be written").arg(target);
        // The file only gets its name once it is whole and on the disk, so it needs no journal.
        r = run(c.db,
                QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA application_id=%1; PRAGMA user_version=%2;"
                               "BEGIN;"
                               "CREATE TABLE backup_info(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                               "CREATE TABLE backup_files(position INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                               " label TEXT NOT NULL, structure_version INTEGER NOT NULL,"
                               " row_count INTEGER NOT NULL, content BLOB NOT NULL)")
                    .arg(kApplicationId)
                    .arg(contents.formatVersion),
                ctx);
        const QList<std::pair<QString, QString>> info = {
            {QStringLiteral("format_version"), QString::number(contents.formatVersion)},
            {QStringLiteral("program_version"), contents.programVersion},
            {QStringLiteral("made"), contents.made.toUTC().toString(Qt::ISODate)},
        };
        // Each insert runs only while r is still ok, so the first failure skips the rest and also
        // the COMMIT.
        for (const auto& [key, value] : info) {
            if (!r.ok())
                break;
            sql::Statement st(c.db, QStringLiteral("INSERT INTO backup_info VALUES (?1, ?2)"));
            st.bind(1, key);
            st.bind(2, value);
            rc = st.step();
            if (rc != SQLITE_DONE)
                r = fail(c.db, rc, ctx);
        }
        for (int i = 0; r.ok() && i < contents.tables.size(); ++i) {
            const TableImage& t = contents.tables.at(i);
            sql::Statement st(c.db,
                              QStringLiteral("INSERT INTO backup_files VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
            // The position is the index in contents.tables, and read orders by it, so the tables
            // come back in the order they were written.
            st.bind(1, i);
            st.bind(2, t.fileName);
            st.bind(3, t.label);
            st.bind(4, t.structureVersion);
            st.bind(5, t.rows);
            // Bound directly: the bytes are the file itself and must not pass through any text form.
            if (sqlite3_bind_blob64(st.get(), 6, t.content.constData(),
                                    static_cast<sqlite3_uint64>(t.content.size()),
                                    SQLITE_STATIC) != SQLITE_OK) {
                r = fail(c.db, sqlite3_errcode(c.db), ctx);
                break;
            }
            // SQLITE_STATIC is enough because t.content belongs to the const contents and does not
            // change before this step.
            rc = st.step();
            if (rc != SQLITE_DONE)
                r = fail(c.db, rc, ctx);
        }
        if (r.ok())
            r = run(c.db, QStringLiteral("COMMIT"), ctx);
        if (r.ok()) {
            // Closed explicitly so its result can be checked; db is set to null so the destructor
            // does not close it a second time.
            rc = sqlite3_close(c.db);
            c.db = nullptr;
            if (rc != SQLITE_OK)
                r = Result::failure(ErrorCode::Other, ctx);
        }
    }
    // The partial file is fsynced only after its connection is closed, so every byte SQLite wrote
    // is covered.
    if (r.ok() && !syncPath(partial, false))
        r = ioFailure(QStringLiteral("%1 could not be written to the disk").arg(target), errno);
    if (r.ok()) {
        // link() refuses an existing name where rename() would replace it: a file that appeared
        // meanwhile is never lost.
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            r = ioFailure(QStringLiteral("%1 could not be made").arg(target), errno);
    }
    // Removed on every path; on success target is a second link to the same file, so only the
    // partial name goes and the data stays under target.
    QFile::remove(partial);
    if (r.ok())
        (void)syncPath(QFileInfo(target).absolutePath(), true);
    return r;
}

} // namespace

Result write(const QString& directory, const QString& target, const QString& programVersion, Contents* made) {
    Contents contents;
    contents.formatVersion = kFormatVersion;
    contents.programVersion = programVersion;
    // The time is local; writeBackupFile stores it in UTC and read converts it back to local time.
    contents.made = QDateTime::currentDateTime();
    Result r = snapshot(directory, contents.tables);
    if (r.ok())
        r = writeBackupFile(target, contents);
    // made gets the full contents, image bytes included, and only when both the snapshot and the
    // write succeeded.
    if (r.ok() && made)
        *made = contents;
    return r;
}

Result read(const QString& path, Contents& contents, bool withContent) {
    contents = {};
    const Result notOurs =
        Result::failure(ErrorCode::Other, QStringLiteral("%1 is not a Nutrimap backup").arg(path));
    // A path that is not a regular file gets FileNotFound, separate from the "not a backup"
    // answers below.
    if (!QFileInfo(path).isFile())
        return Result::failure(ErrorCode::FileNotFound, QStringLiteral("%1 does not exist").arg(path));
    Connection c;
    int rc = c.open(path, SQLITE_OPEN_READONLY);
    if (rc != SQLITE_OK)
        return fail(c.db, rc, QStringLiteral("%1 could not be opened").arg(path));
    QVariant app;
    // Any other SQLite file, or one whose id cannot be read, is taken as not a backup before any
    // of its tables is touched.
    if (!sql::scalar(c.db, QStringLiteral("PRAGMA application_id"), app).ok() ||
        app.toInt() != kApplicationId)
        return notOurs;
    {
        sql::Statement st(c.db, QStringLiteral("SELECT key, value FROM backup_info"));
        if (!st.ok())
            return notOurs;
        while ((rc = st.step()) == SQLITE_ROW) {
            const QString key = st.text(0), value = st.text(1);
            // Unknown keys are passed over.
            if (key == QLatin1String("format_version"))
                contents.formatVersion = value.toInt();
            else if (key == QLatin1String("program_version"))
                contents.programVersion = value;
            else if (key == QLatin1String("made"))
                contents.made = QDateTime::fromString(value, Qt::ISODate).toLocalTime();
        }
        if (rc != SQLITE_DONE)
            return fail(c.db, rc, QStringLiteral("%1 could not be read").arg(path));
    }
    // A format_version that does not parse gives 0 and is treated as not a backup.
    if (contents.formatVersion < 1)
        return notOurs;
    // A backup from a newer format is refused, naming the program version that wrote it.
    if (contents.formatVersion > kFormatVersion)
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("%1 was made by a newer version of Nutrimap (%2), which this "
                                              "version cannot read")
                                   .arg(path, contents.programVersion));
    // Without content the blob column is not selected, so listing a backup does not load the table
    // images.
    sql::Statement st(c.db, withContent
                                ? QStringLiteral("SELECT name, label, structure_version, row_count, content "
                                                 "FROM backup_files ORDER BY position")
                                : QStringLiteral("SELECT name, label, structure_version, row_count "
                                                 "FROM backup_files ORDER BY position"));
    if (!st.ok())
        return notOurs;
    while ((rc = st.step()) == SQLITE_ROW) {
        // Column 3 is row_count and column 2 structure_version, taken across in the order the
        // TableImage fields need them.
        TableImage t{st.text(0), st.text(1), st.int64(3), static_cast<int>(st.int64(2)), {}};
        if (withContent) {
            const void* data = sqlite3_column_blob(st.get(), 4);
            t.content = QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(st.get(), 4));
        }
        contents.tables.append(t);
    }
    if (rc != SQLITE_DONE)
        return fail(c.db, rc, QStringLiteral("%1 could not be read").arg(path));
    return Result::success();
}

// Shown when the exclusive table lock is held by another session or process.
QString inUseText() {
    return QStringLiteral("The tables are open in other windows of Nutrimap or in another copy of it. Close "
                          "every list window, and any other copy of Nutrimap that works on this folder, then "
                          "try again.");
}

QString pendingNoteName() {
    // A file in the tables folder listing, one per line, the names of files whose restored copies
    // are still waiting to be renamed into place.
    return QStringLiteral(".nutrimap-restore.pending");
}

namespace {

// Whether an image is a whole database whose every page, record and key is sound.
Result checkImage(const TableImage& image) {
    // An empty image is accepted: it stands for a table that starts empty and is written as a
    // zero-byte file.
    if (image.content.isEmpty())
        return Result::success();
    Connection c;
    if (Result r = openScratch(c, QStringLiteral("check"), "memdb",
                               QStringLiteral("no room in memory to check the backup"));
        !r.ok())
        return r;
    const auto size = static_cast<sqlite3_int64>(image.content.size());
    // The bytes are copied into a buffer from sqlite3_malloc64 because the FREEONCLOSE flag leaves
    // that buffer for SQLite to free when the connection closes.
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
    if (!buffer)
        return Result::failure(ErrorCode::Other, QStringLiteral("no room in memory to check the backup"));
    std::memcpy(buffer, image.content.constData(), static_cast<size_t>(size));
    const int rc = sqlite3_deserialize(c.db, "main", buffer, size, size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    QVariant v;
    // integrity_check(1) stops at the first problem; the scratch connection has the program's
    // collation and functions, so keys built with them can be checked.
    const Result r = rc == SQLITE_OK ? sql::scalar(c.db, QStringLiteral("PRAGMA integrity_check(1)"), v)
                                     : fail(c.db, rc, QString());
    // A failed deserialize, a failed check or any answer but "ok" all report the image as damaged
    // with KeysInvalid.
    if (!r.ok() || v.toString() != QLatin1String("ok"))
        return Result::failure(ErrorCode::KeysInvalid,
                               QStringLiteral("the backup's copy of %1 is damaged").arg(image.fileName));
    return Result::success();
}

QStringList finishRenames(const QString& directory) {
    QDir dir(directory);
    QFile note(dir.filePath(pendingNoteName()));
    // No note, or one that cannot be opened, means nothing is pending.
    if (!note.open(QIODevice::ReadOnly))
        return {};
    const QStringList names = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    note.close();
    QStringList renamed;
    for (const QString& name : names) {
        const QString from = dir.filePath(restoringName(name));
        // A name with no restoring copy left was renamed on an earlier call and is not counted
        // again.
        if (QFileInfo::exists(from) && renameSynced(from, dir.filePath(name)).ok())
            renamed.append(name);
    }
    (void)syncPath(directory, true);
    // The note is removed only when no restoring copy of any listed name is left. Example: with a
    // and b listed, a renamed last time and b failing now, the note stays and the result is empty.
    bool all = true;
    for (const QString& name : names)
        all = all && !QFileInfo::exists(dir.filePath(restoringName(name)));
    // The note stays until every file is in place, so a failed rename is tried again next time.
    if (all) {
        QFile::remove(note.fileName());
        (void)syncPath(directory, true);
    }
    return renamed;
}

} // namespace

QStringList finishInterruptedRestore(const QString& directory) {
    // Checked first so no lock is taken when nothing is pending.
    if (!QFileInfo::exists(QDir(directory).filePath(pendingNoteName())))
        return {};
    TableLock lock;
    // Without the exclusive lock nothing is renamed, and the note waits for a later call.
    if (!lock.acquire(directory, TableLock::Mode::Exclusive, 0))
        return {};
    return finishRenames(directory);
}

Result restore(const QString& backupPath, const QString& directory, const QString& programVersion,
               Messenger& messenger, RestoreOutcome& outcome) {
    outcome = {};
    QDir dir(directory);
    TableLock lock;
    if (!lock.acquire(directory, TableLock::Mode::Exclusive, 0)) {
        // Another holder gets the standard in-use text; any other failure names the folder and the
        // lock's own error.
        if (lock.heldByOthers())
            return Result::failure(ErrorCode::AccessDenied, inUseText());
        return Result::failure(
            ErrorCode::AccessDenied,
            QStringLiteral("The folder %1 cannot be changed: %2").arg(directory, lock.errorText()));
    }
    (void)finishRenames(directory);

    Contents contents;
    Result r = read(backupPath, contents, true);
    if (!r.ok())
        return r;
    // Every table file of this program gets the backup's image; a table the backup does not hold (one
    // added after it was made) starts empty.
    QList<TableImage> images;
    for (TableId id : allTables()) {
        const TableDef& t = tableDef(id);
        TableImage image{t.fileName, t.label, 0, 0, {}};
        for (const TableImage& held : contents.tables) {
            // Names match case-insensitively and a later match replaces an earlier one; the
            // program's own spelling is then put back, so the files written use that name.
            if (held.fileName.compare(t.fileName, Qt::CaseInsensitive) == 0)
                image = held;
        }
        image.fileName = t.fileName;
        // Every image is checked before anything is written, so a damaged backup leaves the folder
        // unchanged.
        r = checkImage(image);
        if (!r.ok())
            return r;
        images.append(image);
    }

    // 1. The new files beside the old ones, whole and on the disk.
    for (const TableImage& image : images) {
        r = writeSynced(dir.filePath(restoringName(image.fileName)), image.content);
        if (!r.ok()) {
            // All restoring names are removed, including ones never written; removing a missing
            // file does no harm.
            for (const TableImage& written : images)
                QFile::remove(dir.filePath(restoringName(written.fileName)));
            return r;
        }
    }
    auto discard = [&] {
        for (const TableImage& image : images)
            QFile::remove(dir.filePath(restoringName(image.fileName)));
    };
    // 2. The data about to be replaced, kept as a backup of its own.
    const QString previous =
        freePath(directory, QStringLiteral("nutrimap-before-restore"), QDateTime::currentDateTime());
    // The live files are still untouched here, so this snapshot holds the data the restore will
    // replace.
    r = write(directory, previous, programVersion);
    if (!r.ok()) {
        discard();
        r.text = QStringLiteral("The data now in use could not be kept before the restore: %1").arg(r.text);
        return r;
    }
    outcome.previousData = previous;
    // A change another session left half done was rolled back by the copy; a journal still there would
    // be played into the restored file.
    for (const TableImage& image : images) {
        // Each file's journal is looked for; finding one stops the restore before any live file is
        // replaced.
        if (QFileInfo::exists(dir.filePath(image.fileName + QLatin1String("-journal")))) {
            discard();
            return Result::failure(ErrorCode::AccessDenied,
                                   QStringLiteral("%1 has a change that is not finished; open Nutrimap once, "
                                                  "close it and try again")
                                       .arg(image.fileName));
        }
    }
    // 3. The note, then the renames.
    QStringList names;
    for (const TableImage& image : images)
        names.append(image.fileName);
    const QString notePath = dir.filePath(pendingNoteName());
    // Written under a ".new" name and renamed, so the note is never seen half written; the
    // directory sync then makes the restoring files and the note last before any live file is
    // replaced.
    r = writeSynced(notePath + QLatin1String(".new"), names.join(QLatin1Char('\n')).toUtf8());
    if (r.ok())
        r = renameSynced(notePath + QLatin1String(".new"), notePath);
    if (r.ok() && !syncPath(directory, true))
        r = ioFailure(QStringLiteral("%1 could not be written to the disk").arg(directory), errno);
    // On failure the note, its ".new" file and every restoring file are removed, leaving the live
    // files as they were.
    if (!r.ok()) {
        QFile::remove(notePath + QLatin1String(".new"));
        QFile::remove(notePath);
        discard();
        return r;
    }
    (void)finishRenames(directory);
    // A remaining note means some rename failed; the note and the restoring files stay so that a
    // later finishRenames completes them, while previousData is already set.
    if (QFileInfo::exists(notePath))
        return Result::failure(ErrorCode::Other,
                               QStringLiteral("The restore could not put every file in place; it is finished "
                                              "the next time Nutrimap opens the tables"));
    lock.release();

    // 4. Restored files of an older structure are brought to this one.
    {
        // Each table is opened once through a DataStore; a file that cannot be opened fails the
        // restore even though its files are already in place.
        DataStore store(messenger, directory);
        for (TableId id : allTables()) {
            if (!store.openTable(id))
                return Result::failure(
                    ErrorCode::Other,
                    QStringLiteral("The restored %1 could not be opened").arg(tableDef(id).fileName));
        }
    }
    outcome.restored = contents;
    // The backup's metadata with the program's full table list, one entry per table including
    // those that started empty; the bytes are cleared so the outcome does not carry them.
    outcome.restored.tables = images;
    for (TableImage& t : outcome.restored.tables)
        t.content.clear();
    return Result::success();
}

Result check(const QString& directory, QList<FileCheck>& results) {
    results.clear();
    (void)finishInterruptedRestore(directory);
    Connection c;
    if (Result r = openScratch(c); !r.ok())
        return r;
    for (TableId id : allTables()) {
        const TableDef& t = tableDef(id);
        FileCheck fc;
        fc.fileName = t.fileName;
        const QString path = tablePath(directory, id);
        fc.present = QFileInfo::exists(path);
        if (!fc.present) {
            fc.state = QStringLiteral("missing: created empty when first opened");
            results.append(fc);
            continue;
        }
        const QString s = sql::schemaName(id);
        // Attached read-only, so checking changes nothing, not even a change left half done.
        Result r = schema::attach(c.db, path, s, schema::OpenMode::ReadOnly);
        schema::Layout layout = schema::Layout::Empty;
        if (r.ok())
            r = schema::inspect(c.db, id, layout);
        if (!r.ok()) {
            fc.damaged = true;
            fc.state = QStringLiteral("damaged: %1").arg(r.text);
        } else if (layout == schema::Layout::Foreign) {
            fc.damaged = true;
            fc.state = QStringLiteral("damaged: it holds no %1 table").arg(t.label);
        } else {
            QVariant v;
            r = sql::scalar(c.db, QLatin1String("PRAGMA ") + s + QLatin1String(".integrity_check(1)"), v);
            if (!r.ok() || v.toString() != QLatin1String("ok")) {
                fc.damaged = true;
                // simplified() collapses the check's line breaks and runs of spaces into one line
                // of text.
                fc.state = QStringLiteral("damaged: %1").arg((r.ok() ? v.toString() : r.text).simplified());
            } else if (layout == schema::Layout::Current) {
                bool valid = false;
                // The records were checked against the keys just above.
                r = schema::indexesAsDefined(c.db, id, valid);
                fc.damaged = !r.ok() || !valid;
                fc.state =
                    fc.damaged ? QStringLiteral("damaged: its keys must be rebuilt") : QStringLiteral("ok");
            } else if (layout == schema::Layout::Newer) {
                fc.state = QStringLiteral("ok, written by a newer version of Nutrimap");
            } else if (layout == schema::Layout::Empty) {
                fc.state = QStringLiteral("ok, empty");
            } else {
                fc.state = QStringLiteral("ok, of an older structure: brought up to date when first opened");
            }
        }
        // Detached whenever it was attached, whatever the checks found.
        if (schema::isAttached(c.db, s))
            (void)schema::detach(c.db, s);
        results.append(fc);
    }
    return Result::success();
}

} // namespace nm::store::backup
