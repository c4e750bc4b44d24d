#pragma once
// The six tables of the program, described as data: fields, keys, files and structure versions; and the
// typed handles by which the program names a field or key (store::fields::Food::NAME for "FOO:NAME",
// store::keys::Food::KEYNAME for "FOO:KEYNAME"), made from the same lists in tabledata.h. A handle holds
// the field's or key's position, so using it searches nothing; a misspelt one does not compile.

#include "tabledata.h"

#include <QList>
#include <QString>

namespace nm::store {

enum class TableId { Food, Group, Recepie, RecepieIng, RecepieGroup, TimeSheet };
inline constexpr int kTableCount = 6;

enum class FieldType { Long, Byte, String, Date, Time, Memo };

struct FieldDef;
struct KeyDef;

// One field of one table: its position in the table's record.
struct Field {
    TableId table;
    int index;

    const FieldDef& def() const;
    QString name() const; // "FOO:NAME"
    friend constexpr bool operator==(Field, Field) = default;
};

// One key of one table: its position in the table's keys.
struct Key {
    TableId table;
    int index;

    const KeyDef& def() const;
    QString name() const; // "FOO:KEYNAME"
    friend constexpr bool operator==(Key, Key) = default;
};

struct FieldDef {
    QString name; // full name with prefix, upper case: "FOO:NAME"
    FieldType type;
    int width;              // characters for String and Memo; 4 or 1 bytes otherwise
    QString column() const; // SQL column name: the part after the colon
    int bytes() const;      // bytes in the fixed record (0 for a memo)
    bool isText() const;    // String or Memo
};

struct KeyDef {
    Key handle;
    QString name;            // "FOO:KEYNAME"
    QList<Field> components; // in order
    bool unique;
    bool autoNumber;
    QString description; // "By Name (sort)"
};

struct TableDef {
    TableId id;
    QString label;          // "Food": the SQL table name
    QString prefix;         // "FOO"
    QString fileName;       // "FOOD.TPS"
    int version;            // structure version; 0 when not registered with the upgrade
    QList<FieldDef> fields; // the memo, when there is one, is the last field
    QList<KeyDef> keys;     // in registration order

    int recordSize() const; // bytes of the fixed record, memo excluded
    // By name, for names that arrive as text (filter expressions): case-insensitive; -1 when unknown.
    int fieldIndex(const QString& fieldName) const;
    const KeyDef* autoNumberKey() const;
    const FieldDef* memo() const; // nullptr when the table has none
};

const TableDef& tableDef(TableId id);
const QList<TableId>& allTables();
// Finds the table of a field or key name by its prefix ("FOO:..."); nullptr when unknown.
const TableDef* tableByPrefix(const QString& prefix);

// The handles: namespace fields::<Table> holds one Field per field, keys::<Table> one Key per key.
#define NM_FIELD_POSITION(name, type, width) name,
#define NM_FIELD_HANDLE(name, type, width)                                                                   \
    inline constexpr Field name{kTable, static_cast<int>(Position::name)};
#define NM_KEY_POSITION(name, unique, autoNumber, description, ...) name,
#define NM_KEY_HANDLE(name, unique, autoNumber, description, ...)                                            \
    inline constexpr Key name{kTable, static_cast<int>(Position::name)};
#define NM_NOTHING(...)
#define NM_TABLE_HANDLES(Table, LIST)                                                                        \
    namespace fields::Table {                                                                                \
    inline constexpr TableId kTable = TableId::Table;                                                        \
    enum class Position { LIST(NM_FIELD_POSITION, NM_NOTHING) };                                             \
    LIST(NM_FIELD_HANDLE, NM_NOTHING)                                                                        \
    }                                                                                                        \
    namespace keys::Table {                                                                                  \
    inline constexpr TableId kTable = TableId::Table;                                                        \
    enum class Position { LIST(NM_NOTHING, NM_KEY_POSITION) };                                               \
    LIST(NM_NOTHING, NM_KEY_HANDLE)                                                                          \
    }

NM_ALL_TABLES(NM_TABLE_HANDLES)

#undef NM_TABLE_HANDLES
#undef NM_NOTHING
#undef NM_KEY_HANDLE
#undef NM_KEY_POSITION
#undef NM_FIELD_HANDLE
#undef NM_FIELD_POSITION

} // namespace nm::store
