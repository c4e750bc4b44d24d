#pragma once
// Table files on disk: attaching, creating, checking the stored layout and keys, the structure upgrade
// and the key rebuild.

#include "datastore.h"
#include "result.h"
#include "tables.h"

struct sqlite3;

namespace nm::store::schema {

enum class OpenMode { ReadOnly, ReadWrite, Create };
Result attach(sqlite3* db, const QString& path, const QString& schemaName, OpenMode mode);
Result detach(sqlite3* db, const QString& schemaName);
bool isAttached(sqlite3* db, const QString& schemaName);

// Rollback-journal mode, in which a commit across the attached files is atomic. Fails when the file
// stays in another mode, as a file kept in WAL mode by another program does.
Result useRollbackJournal(sqlite3* db, const QString& schemaName);
// Every commit synced to the disk before it counts as done.
Result syncFully(sqlite3* db, const QString& schemaName);

enum class Layout { Current, Empty, Differs, SortKeysDiffer, Foreign, Newer };
// Compares the stored table with the current layout and, for tables registered with the upgrade,
// its structure version. A file whose version is above ours was written by a newer program: Newer.
// Fields and version as they should be but sort-key columns missing or different: SortKeysDiffer, which
// upgrade() converts in every table, registered or not.
Result inspect(sqlite3* db, TableId id, Layout& layout);
// Table, keys and version in one transaction; does nothing to what already exists.
Result create(DataStore& store, TableId id, const QString& schemaName);
// Keys present as defined and consistent with the records. The definitions are compared at every open;
// the full check of the records against the keys runs only when the file is not exactly as the program
// last left it (see FileState).
Result checkKeys(DataStore& store, TableId id, const QString& path, bool& valid);
// The first half of that: every key's index present and defined as the current layout defines it.
Result indexesAsDefined(sqlite3* db, TableId id, bool& asDefined);
// How many full checks have run in this process; tests watch it.
qint64 fullChecks();

// What tells one state of a table file from another: SQLite's change counter in the file's header, which
// every commit by any program moves on, and the file's size, modification time and inode, which a write
// that goes around SQLite changes as well. After each of its own commits, and after each full check that
// found a file sound, the program records the state the file was left in, in memory for this process and
// in the session file for later runs. A file whose state is the one recorded needs no full check.
struct FileState {
    qint64 counter = -1;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 inode = -1;
    bool operator==(const FileState&) const = default;
};
// Reads the state of an attached file; the caller holds a lock on it, so no commit can be half done.
bool readState(sqlite3* db, const QString& schemaName, const QString& path, FileState& out);
// Whether the state is the one last recorded for the file.
bool asRecorded(DataStore& store, const QString& path, const FileState& state);
// Records the state of a file known sound, or forgets the file's state when `state` is unknown.
void record(DataStore& store, const QString& path, const FileState& state);
// Records the state of an attached file known sound, taken under a lock; `filePath` is where it lies now,
// `path` where it is opened from.
void recordSound(DataStore& store, const QString& schemaName, const QString& filePath, const QString& path);
// Converts the stored table to the current layout in one transaction, keeping every record and every
// field that still exists.
Result upgrade(DataStore& store, TableId id, const UpgradeProgress& progress);
// Rebuilds the keys of an attached file in place; when the damage is beyond that, copies the records
// into a fresh file and puts it in place of the damaged one, which is kept aside. Leaves the file
// detached.
Result rebuild(DataStore& store, TableId id, const QString& path);

} // namespace nm::store::schema
