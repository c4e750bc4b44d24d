/*
 * Builds the definitions of every table once, on first use, from the field and key lists that
 * NM_ALL_TABLES expands, and answers lookups on them: by id, by prefix, a field by name, the
 * auto-number key and the memo field. Every field and key name is the table's prefix, a colon and
 * the listed name. Field and Key handles hold a table id and an index, and resolve through
 * tableDef().
 */
#include "tables.h"

#include <array>

namespace nm::store {

namespace {

// Fields and keys start empty; NM_FILL_TABLE fills them afterwards.
TableDef table(TableId id, const char* label, const char* prefix, const char* fileName, int version) {
    TableDef t;
    t.id = id;
    t.label = QLatin1String(label);
    t.prefix = QLatin1String(prefix);
    t.fileName = QLatin1String(fileName);
    t.version = version;
    return t;
}

// Fills a table's fields and keys from its list; the components name the table's own field handles.
#define NM_FIELD_DEF(name, type, width)                                                                      \
    t.fields.append({t.prefix + QLatin1String(":" #name), FieldType::type, width});
// The key's handle index is keys.size() taken before the append, so each handle matches the key's
// position. The components are field handles named in the list, which the using-directive in
// NM_FILL_TABLE brings into scope.
#define NM_KEY_DEF(name, unique, autoNumber, description, ...)                                               \
    t.keys.append({Key{t.id, static_cast<int>(t.keys.size())},                                               \
                   t.prefix + QLatin1String(":" #name),                                                      \
                   {__VA_ARGS__},                                                                            \
                   unique,                                                                                   \
                   autoNumber,                                                                               \
                   QString::fromUtf8(description)});
// Each table's list is expanded with this table's definition bound to t.
#define NM_FILL_TABLE(Table, LIST)                                                                           \
    {                                                                                                        \
        TableDef& t = all[static_cast<std::size_t>(TableId::Table)];                                         \
        using namespace fields::Table;                                                                       \
        LIST(NM_FIELD_DEF, NM_KEY_DEF)                                                                       \
    }

std::array<TableDef, kTableCount> buildTables() {
    // Each entry must sit in the slot its TableId casts to, because NM_FILL_TABLE and tableDef()
    // index by that value.
    std::array<TableDef, kTableCount> all{
        table(TableId::Food, "Food", "FOO", "FOOD.TPS", 5),
        table(TableId::Group, "Group", "GRP", "GROUP.TPS", 4),
        table(TableId::Recepie, "Recepie", "REC", "RECEPIE.TPS", 4),
        table(TableId::RecepieIng, "RecepieIng", "REI", "RECEPIEI.TPS", 3),
        table(TableId::RecepieGroup, "RecepieGroup", "REG", "RECEPIEG.TPS", 0),
        table(TableId::TimeSheet, "TimeSheet", "TIM", "TIMESHEE.TPS", 5),
        table(TableId::Member, "Member", "MEM", "MEMBER.TPS", 2)};
    NM_ALL_TABLES(NM_FILL_TABLE)
    return all;
}

#undef NM_FILL_TABLE
#undef NM_KEY_DEF
#undef NM_FIELD_DEF

const std::array<TableDef, kTableCount>& tables() {
    // The static is built once, on the first lookup, and then shared.
    static const std::array<TableDef, kTableCount> t = buildTables();
    return t;
}

} // namespace

QString FieldDef::column() const {
    // "FOO:NAME" gives "NAME". A name without a colon is returned whole, since indexOf gives -1
    // and the slice starts at 0.
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

int FieldDef::bytes() const {
    switch (type) {
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time:
        return 4;
    case FieldType::Byte:
        return 1;
    case FieldType::String:
        return width;
    case FieldType::Memo:
        return 0;
    }
    // This is reached only for a value outside the enumerators.
    return 0;
}

bool FieldDef::isText() const {
    return type == FieldType::String || type == FieldType::Memo;
}

// Memo fields add nothing to the size: a Long, a String of width 20 and a Byte give 4 + 20 + 1 =
// 25.
int TableDef::recordSize() const {
    int size = 0;
    for (const FieldDef& f : fields)
        size += f.bytes();
    return size;
}

const FieldDef& Field::def() const {
    return tableDef(table).fields.at(index);
}

QString Field::name() const {
    return def().name;
}

const KeyDef& Key::def() const {
    return tableDef(table).keys.at(index);
}

QString Key::name() const {
    return def().name;
}

// The full prefixed name is matched, ignoring case; the first match wins and -1 means no match.
int TableDef::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The first auto-number key is returned. Its first component is the field that gets numbered.
const KeyDef* TableDef::autoNumberKey() const {
    for (const KeyDef& k : keys) {
        if (k.autoNumber)
            return &k;
    }
    return nullptr;
}

// A memo counts only as the last field.
const FieldDef* TableDef::memo() const {
    if (!fields.isEmpty() && fields.last().type == FieldType::Memo)
        return &fields.last();
    return nullptr;
}

const TableDef& tableDef(TableId id) {
    return tables().at(static_cast<std::size_t>(id));
}

const QList<TableId>& allTables() {
    static const QList<TableId> ids{TableId::Food,       TableId::Group,        TableId::Recepie,
                                    TableId::RecepieIng, TableId::RecepieGroup, TableId::TimeSheet,
                                    TableId::Member};
    return ids;
}

const TableDef* tableByPrefix(const QString& prefix) {
    // "foo:NAME" and "FOO" both find the table with prefix FOO, since only the part before the
    // colon is compared, ignoring case.
    const QString p = prefix.section(QLatin1Char(':'), 0, 0);
    for (const TableDef& t : tables()) {
        if (t.prefix.compare(p, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace nm::store
