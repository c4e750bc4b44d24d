#pragma once
// One table's file read through a connection of its own, read-only, beside a session that has opened
// the file already and holds the tables' use lock meanwhile: a read on another thread, which neither
// waits for the session's connection nor gets in its way. It never changes the file. A file that would
// need a change first (one that is missing, of another layout, or with a journal to roll back) fails
// the read, and the session's own read then meets the trouble and tells the user.

#include "result.h"
#include "tables.h"

#include <QString>

struct sqlite3;

namespace nm::store {

class ReadOnlyFile {
public:
    // `busyMs`: how long a read waits for a lock another connection holds on the file.
    ReadOnlyFile(const QString& directory, TableId table, int busyMs);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    TableId table() const { return m_table; }
    // Connects when not connected yet. The connection keeps only a few pages in memory: it is made for
    // reading a file once, and any change to the file empties its cache before the next read anyway.
    Result open();
    void close();
    // Null while not open. The file is the connection's "main" database.
    sqlite3* connection() const { return m_db; }
    // Grows whenever another connection stores a change to the file; -1 when not open.
    qint64 changeCount();

private:
    QString m_path;
    TableId m_table;
    int m_busyMs;
    sqlite3* m_db = nullptr;
};

} // namespace nm::store
