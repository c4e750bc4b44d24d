#pragma once
// Copies of table files kept beside them before the store changes a file on its own (a structure
// upgrade, a key repair), and the tidying of what such changes and killed sessions leave behind.

#include "result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nm::store::copies {

enum class Reason { Upgrade, Repair };

// A free name beside the file that says what the copy is, e.g. "FOOD.TPS.before-upgrade-2026-12-13-0512.bak".
QString copyName(const QString& path, Reason reason, const QDateTime& when = QDateTime::currentDateTime());

// Copies the file as it is now to `copyPath`, synced to the disk before it gets its name: a copy that
// exists is always whole. The caller holds the file so that nobody writes it meanwhile.
Result keepCopy(const QString& path, const QString& copyPath);

// How many copies of one file are kept; older ones, and the damaged files older versions put aside
// ("FOOD.TPS.damaged", "FOOD.TPS.damaged2", ...), are removed once a newer copy exists.
constexpr int kCopiesKept = 3;
// Removes the copies of the file beyond the newest kCopiesKept; returns the names removed.
QStringList pruneCopies(const QString& path);

// SQLite writes a super-journal beside the session file for each commit across several table files; a
// session killed at the wrong moment leaves it behind. One is still needed while the journal of a table
// file names it (rolling that journal back reads it), or while a commit may be writing it. Removes the
// others: those that no journal in `directory` names and that were last written before `olderThan`.
// Returns the names removed.
QStringList removeOrphanSuperJournals(const QString& directory, const QString& sessionFile,
                                      const QDateTime& olderThan);

} // namespace nm::store::copies
