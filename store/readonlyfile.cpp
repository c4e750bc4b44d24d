#include "readonlyfile.h"

#include "sqlutil.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <sqlite3.h>

namespace nm::store {

ReadOnlyFile::ReadOnlyFile(const QString& directory, TableId table, int busyMs)
    : m_path(QDir(directory).filePath(tableDef(table).fileName)), m_table(table), m_busyMs(busyMs) {}

ReadOnlyFile::~ReadOnlyFile() {
    close();
}

Result ReadOnlyFile::open() {
    if (m_db)
        return Result::success();
    // Read-only and without "create": SQLite then neither makes the file nor rolls a journal back.
    int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_extended_result_codes(m_db, 1);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_timeout(m_db, m_busyMs);
    // What the file's schema holds runs with no rights beyond plain SQL, and a column the file lacks is
    // an error, not the text of its quoted name.
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sql::exec(m_db, QStringLiteral("PRAGMA main.cache_size = -256"));
    if (rc != SQLITE_OK) {
        const Result r = m_db ? sql::failure(m_db, rc)
                              : Result::failure(ErrorCode::Other, QString::fromUtf8(sqlite3_errstr(rc)), rc);
        close();
        return r;
    }
    return Result::success();
}

void ReadOnlyFile::close() {
    // sqlite3_close_v2 always succeeds: a connection with statements left would close once they go.
    (void)sqlite3_close_v2(m_db);
    m_db = nullptr;
}

qint64 ReadOnlyFile::changeCount() {
    QVariant v;
    if (!m_db || !sql::scalar(m_db, QStringLiteral("PRAGMA main.data_version"), v).ok())
        return -1;
    return v.toLongLong();
}

} // namespace nm::store
