#pragma once
// The order of text keys. Every text field that is part of a key has a sort-key column beside it
// ("NAME_SORTKEY"), holding the text in a form that plain byte order sorts: first the text with case
// folded and accents removed, so that "Éclair" sorts among the E's; then, after a separator below every
// character, the text with only its case folded, so that texts differing in their accents stay apart.
// The indexes are built over these columns and need nothing but SQLite itself, so any SQLite tool can
// check the files and write to them.
//
// A tool other than this program does not know the form. Triggers in the file, in plain SQL, look at
// the sort key of every record written: for text of printable ASCII characters they spell it exactly;
// for any other text they set it to NULL, marking the record as waiting for its sort key. The program
// fills in the keys of records waiting right after each write of its own, and those of records others
// wrote when it opens the file writable and when it commits; until then it orders them by their text. A
// small index holds just the waiting records, so finding them costs nothing when there are none.
//
// A unique text key therefore refuses a duplicate at once when the program writes it, and when another
// tool writes ASCII text; a record another tool wrote with other text is held to it only once its key is
// filled in, and one that would duplicate a key keeps waiting instead.

#include "result.h"
#include "tables.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace nm::store {

class DataStore;
class Record;

// The sort key of a text; that of an empty text is the separator alone, below every other.
QString sortKey(const QString& text);
// Orders two sort keys as the indexes do (by code point, as SQLite compares UTF-8 bytes).
int compareSortKeys(const QString& a, const QString& b);
// Orders two texts as a text key orders them: case ignored for every script, accented letters with
// their base letter.
int compareForSort(const QString& a, const QString& b);

namespace sortkeys {

// The text fields of a table that have a sort key, in field order.
QList<int> fields(const TableDef& t);
// Whether the triggers leave the record waiting for the program to fill in its keys after a write that
// bound them: only when a keyed text is not plain ASCII, whose key plain SQL can spell.
bool waitsAfterWrite(const Record& record);
QString column(const FieldDef& f); // NAME_SORTKEY

// The program's SQL function nm_sortkey(text), on the session's connection; an SQLite result code.
int registerFunction(sqlite3* db);

// The index of the records waiting for their sort key; none for a table without sort keys.
QString staleIndexName(const TableDef& t);
QString staleIndexSql(const TableDef& t, const QString& schema);
// The triggers, as written to `prefix` ("nm_food." or empty, as the file stores them).
QStringList triggerSql(const TableDef& t, const QString& prefix);

// Sets the sort keys of the record at `rowId` from its text when they wait, after the program wrote it:
// the triggers mark the key of text other than ASCII waiting whoever wrote it. A duplicate in a unique
// key fails as the write itself would. The statement's text, for a statement cache; its one parameter is
// the rowid.
Result fillIn(sqlite3* db, const TableDef& t, const QString& schema, qint64 rowId);
QString fillInSql(const TableDef& t, const QString& schema);
// Sets every sort key of the table `table` in `schema` afresh from its text.
Result refoldAll(sqlite3* db, const TableDef& t, const QString& schema, const QString& table);
// Makes the triggers in `schema` (dropping any of the same names first).
Result createTriggers(sqlite3* db, const TableDef& t, const QString& schema);
// Fills in the sort keys of the records waiting for them; inside the writer's transaction. A record whose
// key would duplicate another's in a unique key keeps waiting.
Result catchUp(sqlite3* db, TableId id);
// For a file just opened writable, outside any transaction: makes the triggers when they are missing or
// differ (then every key is set afresh, since writes made meanwhile went unnoticed), and fills in the
// waiting sort keys, in a transaction of its own. Does nothing when all is in order.
Result ensure(DataStore& store, TableId id);

} // namespace sortkeys

} // namespace nm::store
