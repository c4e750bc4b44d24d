#pragma once
// Finding records by the text they contain, ignoring case and accents: the folded form text is compared
// in, what a view is asked to search, and the search index kept in a table's own file.
//
// The index of a table lives beside it in its file, so that a commit changes both at once and every
// copy of the program sees the same: "<Label>SearchText" holds the folded text of the searched fields
// (one row per record, by rowid), "<Label>Search" is an FTS5 trigram index over it (any three or more
// characters), and "<Label>SearchPending" lists the records changed since they were last folded. Three
// triggers fill that list on every insert, update and delete, whoever writes: they use plain SQL only,
// so other tools keep reading and writing the table as before. The program folds the listed records when
// it commits and when it opens the file; until then a search compares them directly. An index that is
// missing or built differently is made afresh when the file opens writable; without one a search
// compares every record directly.

#include "result.h"
#include "tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>

struct sqlite3;

namespace nm::store {

class DataStore;

// The form text is searched in: compatibility forms unfolded (ligatures, full-width letters), the
// accents of Latin, Greek and Cyrillic letters dropped, letters that carry their accent inside them
// spelled plainly ("ø" o, "ß" ss, "œ" oe), case folded. Other scripts keep their marks.
QString foldForSearch(const QString& text);

// One place a search looks: text fields of one table, reached from the view's rows through links, each
// a field of one table equal to a field of the next (REC:KEYIDRECEPIE = REI:KEYIDRECEPIE, then
// REI:KEYIDFOOD = FOO:KEYIDFOOD). No links: the view's own table. Blank or zero links lead nowhere.
struct SearchPath {
    QList<Field> fields;
    QList<std::pair<Field, Field>> links;
};

// Rows where the text occurs in any field of any path. An empty text searches nothing.
struct Search {
    QString text;
    QList<SearchPath> paths;
    bool active() const { return !text.isEmpty(); }
};

// The fields a table's index holds; empty for a table without one.
QList<Field> searchIndexFields(TableId id);

namespace search {

// The program's own SQL functions the index and the searches use, on the session's connection; an
// SQLite result code.
int registerFunctions(sqlite3* db);

// Whether the attached file holds the table's index, built as this program builds it, with its triggers.
bool ready(sqlite3* db, TableId id);

// For a file just opened writable, outside any transaction: makes the index when it is missing or built
// differently, and folds the records changed by others, in a transaction of its own.
Result ensure(DataStore& store, TableId id);

// Folds the records changed since last folded; inside the writer's transaction, before it commits. When
// folding fails its work is undone and the records stay listed, to be compared directly; a failure is
// returned only when that undoing failed too, and the transaction must not be committed.
Result catchUp(sqlite3* db, TableId id);

// A SELECT of the rowids of `table` whose records the search finds, with its values in order. Without
// `useIndex`, or where a table has no ready index, every record is compared directly.
Result found(sqlite3* db, TableId table, const Search& search, bool useIndex, QString& sql,
             QVariantList& params);

// The SQL condition on the view's rows (table `table` under `alias`) for a search, with its values in
// order. Without `useIndex`, or where a table has no ready index, every record is compared directly.
Result condition(sqlite3* db, TableId table, const QString& alias, const Search& search, bool useIndex,
                 QString& sql, QVariantList& params);

// Checks that the paths name text fields and links that lead from the view's table to them.
Result validate(TableId table, const Search& search);

} // namespace search

} // namespace nm::store
