#pragma once
// Backups of the table files and their restore. A backup is one SQLite file that holds an exact image
// of every table file, taken in one read transaction across all of them, so the images agree with each
// other; beside them it keeps its format version, the program version that made it, when it was made
// and the number of records of each table.
//
// A restore replaces every table file or none. Its steps, and what a kill at each leaves:
//  1. the new files are written beside the tables as "<file>.restoring" and synced: a kill leaves the
//     old data in use and stray files that the next restore overwrites;
//  2. the data about to be replaced is kept as a backup of its own;
//  3. a note naming the files is written and synced, then each "<file>.restoring" is renamed over its
//     table file: a kill between renames leaves the note, and the next session that opens the tables
//     (or the next restore, or the command-line tool) finishes the renames before anyone reads a table;
//  4. the note is removed, and the restored files are brought to the current structure by opening them.
// Throughout it holds the table lock alone, so no session of this program or another copy has the
// tables open meanwhile.

#include "messenger.h"
#include "result.h"
#include "tables.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace nm::store::backup {

// Raised whenever a later program stores something a backup of this one could not hold.
inline constexpr int kFormatVersion = 1;

struct TableImage {
    QString fileName;     // "FOOD.TPS"
    QString label;        // "Food"
    qint64 rows = 0;      // records in the table; 0 when the file was missing or empty
    int structureVersion; // the file's own structure version
    QByteArray content;   // the whole file; empty for a missing file
};

struct Contents {
    int formatVersion = 0;
    QString programVersion;
    QDateTime made;
    QList<TableImage> tables; // one per table file of this program, in the store's order
};

// "nutrimap-backup-2026-12-13-0815.sqlite"
QString defaultFileName(const QDateTime& when);
// The default name in `directory`, with "-2", "-3", ... added when a file of that name exists.
QString freePath(const QString& directory, const QString& stem, const QDateTime& when);

// Images of every table file of `directory`, taken in one read transaction.
Result snapshot(const QString& directory, QList<TableImage>& images);
// Writes a backup of `directory`'s tables to `target`, which must not exist yet; a failure at any point
// leaves no file of that name. `made`, when given, receives what the backup holds.
Result write(const QString& directory, const QString& target, const QString& programVersion,
             Contents* made = nullptr);
// Reads a backup; without `withContent` only the counts, dates and versions.
Result read(const QString& path, Contents& contents, bool withContent);

struct RestoreOutcome {
    Contents restored;
    QString previousData; // the backup made of the data the restore replaced
};
// The text of the refusal while other sessions have the tables open.
QString inUseText();
// Restores `backupPath` into `directory` as described above. Refused with AccessDenied while another
// session of this program or another copy has the tables open.
Result restore(const QString& backupPath, const QString& directory, const QString& programVersion,
               Messenger& messenger, RestoreOutcome& outcome);
// Finishes a restore that was killed between its renames. Does nothing when none is pending or when
// another session holds the tables (the restore is then still running). Returns the files renamed.
QStringList finishInterruptedRestore(const QString& directory);
QString pendingNoteName();

struct FileCheck {
    QString fileName;
    bool present = false;
    bool damaged = false;
    QString state; // in words: "ok", "missing: created empty when first opened", "damaged: ..."
};
// Checks every table file of `directory` without changing any: that it is a table file of this program,
// its records and every key. Fails only when a check could not run at all.
Result check(const QString& directory, QList<FileCheck>& results);

} // namespace nm::store::backup
