/*
 * Gives each table a fixed list of relations to other tables and applies them around the record in
 * a TableManager's buffer. An update that changes a parent's linking value rewrites the matching
 * field in every child inside the same Transaction, and a delete is refused while a child still
 * holds the record's linking value. Both read the stored record again inside the transaction, so
 * the values they act on are the ones being replaced or deleted. open readies every table the
 * relations reach, and insert passes straight to the table manager.
 */
#include "relationmanager.h"

#include "datastore_p.h"
#include "sqlutil.h"
#include "tablemanager.h"
#include "transaction.h"

#include <QSet>
#include <sqlite3.h>

namespace nm::store {

namespace {

// A parent side both cascades a changed link and restricts deletes; a child side, like the Lookup
// entries, does neither.
Relation parent(Field thisField, Field childField, Key childKey) {
    return {childField.table, RelationKind::ParentSide, thisField, childField, childKey, true, true};
}

Relation childOf(Field thisField, Field parentField, Key parentKey) {
    return {parentField.table, RelationKind::ChildSide, thisField, parentField, parentKey, false, false};
}

// The lists are built once and shared by every manager; Member has no relations.
const QList<Relation>& relationsOf(TableId id) {
    namespace f = fields;
    namespace k = keys;
    static const QList<Relation> recepieIng{
        childOf(f::RecepieIng::KEYIDRECEPIE, f::Recepie::KEYIDRECEPIE, k::Recepie::KEYID),
        {TableId::Food, RelationKind::Lookup, f::RecepieIng::KEYIDFOOD, f::Food::KEYIDFOOD, k::Food::KEYID,
         false, false}};
    static const QList<Relation> recepieGroup{
        parent(f::RecepieGroup::KEYIDRGROUP, f::Recepie::KEYIDRGROUP, k::Recepie::KEYRGROUP)};
    static const QList<Relation> recepie{
        parent(f::Recepie::KEYIDRECEPIE, f::RecepieIng::KEYIDRECEPIE, k::RecepieIng::KEYRECEPIE),
        childOf(f::Recepie::KEYIDRGROUP, f::RecepieGroup::KEYIDRGROUP, k::RecepieGroup::KEYID)};
    static const QList<Relation> food{{TableId::RecepieIng, RelationKind::LookupTarget, f::Food::KEYIDFOOD,
                                       f::RecepieIng::KEYIDFOOD, k::RecepieIng::KEYFOOD, false, false},
                                      childOf(f::Food::KEYIDGROUP, f::Group::KEYIDGROUP, k::Group::KEYID)};
    static const QList<Relation> group{
        parent(f::Group::KEYIDGROUP, f::Food::KEYIDGROUP, k::Food::KEYGROUP),
        parent(f::Group::KEYIDGROUP, f::TimeSheet::KEYIDTYPE, k::TimeSheet::KEYIDJOBTYPE)};
    static const QList<Relation> timeSheet{
        childOf(f::TimeSheet::KEYIDTYPE, f::Group::KEYIDGROUP, k::Group::KEYID)};
    static const QList<Relation> none;
    switch (id) {
    case TableId::Food:
        return food;
    case TableId::Group:
        return group;
    case TableId::Recepie:
        return recepie;
    case TableId::RecepieIng:
        return recepieIng;
    case TableId::RecepieGroup:
        return recepieGroup;
    case TableId::TimeSheet:
        return timeSheet;
    case TableId::Member:
        return none;
    }
    return food;
}

QString column(Field field) {
    return sql::quoted(field.def().column());
}

} // namespace

RelationManager::RelationManager(DataStore& store, TableManager& table) : m_store(store), m_table(table) {}

const QList<Relation>& RelationManager::relations() const {
    return relationsOf(m_table.id());
}

// A breadth-first walk: from Recepie it readies RecepieIng and RecepieGroup, then Food through
// RecepieIng, Group through Food and TimeSheet through Group. The starting table is marked seen
// first, so a relation leading back to it is skipped.
Result RelationManager::open() {
    Result r = m_table.open();
    if (!r.ok())
        return r;
    // Ready every table reachable through the relations, each once; files open when first used.
    QSet<int> seen{static_cast<int>(m_table.id())};
    QList<TableId> queue{m_table.id()};
    while (!queue.isEmpty()) {
        const TableId id = queue.takeFirst();
        for (const Relation& rel : relationsOf(id)) {
            if (seen.contains(static_cast<int>(rel.other)))
                continue;
            seen.insert(static_cast<int>(rel.other));
            m_store.table(rel.other).setReadied();
            queue.append(rel.other);
        }
    }
    m_table.setReadied();
    return r;
}

Result RelationManager::insert() {
    return m_table.insert();
}

// The children's files are opened before anything else, since the cascade writes to them.
Result RelationManager::update() {
    Result r = m_table.open();
    for (const Relation& rel : relations()) {
        if (r.ok() && rel.kind == RelationKind::ParentSide && rel.cascadeOnChange)
            r = m_store.table(rel.other).open();
    }
    if (!r.ok())
        return r;
    const qint64 row = m_table.buffer().rowId();
    Record stored(m_table.id());
    // Without a row or a stored copy there is nothing to cascade, and the plain update reports the
    // record as not found.
    if (row == 0 || !m_table.readStored(row, stored).ok())
        return m_table.update(); // reports the record as not found

    // Only the files written are held: the table's own and those of the children the change moves.
    QList<TableId> writes{m_table.id()};
    for (const Relation& rel : relations()) {
        if (rel.kind != RelationKind::ParentSide || !rel.cascadeOnChange)
            continue;
        const qint32 oldValue = stored.integer(rel.thisField);
        if (oldValue != 0 && oldValue != m_table.buffer().integer(rel.thisField))
            writes << rel.other;
    }
    sqlite3* db = m_store.connection();
    Transaction tx(m_store, writes);
    if (!tx.begun().ok())
        return tx.begun();
    // Read the old linking values inside the transaction, so no other change slips in between.
    r = m_table.readStored(row, stored);
    if (r.ok())
        r = m_table.update();
    for (const Relation& rel : relations()) {
        if (!r.ok())
            break;
        if (rel.kind != RelationKind::ParentSide || !rel.cascadeOnChange)
            continue;
        const qint32 oldValue = stored.integer(rel.thisField);
        const qint32 newValue = m_table.buffer().integer(rel.thisField);
        // An unchanged value moves nothing, and 0 links no child. When a recipe's ID changes from
        // 7 to 9, every ingredient line holding 7 is set to 9.
        if (oldValue == newValue || oldValue == 0)
            continue;
        const QString col = column(rel.otherField);
        // The child's file is marked as written before its statement runs.
        m_store.noteWritten(rel.other);
        sql::Statement st(db, QLatin1String("UPDATE ") + sql::tableRef(rel.other) + QLatin1String(" SET ") +
                                  col + QLatin1String(" = ?1 WHERE ") + col + QLatin1String(" = ?2"));
        st.bind(1, newValue);
        st.bind(2, oldValue);
        const int rc = st.step();
        if (rc != SQLITE_DONE)
            r = sql::failure(db, rc);
    }
    if (!r.ok()) {
        // On ChangedByAnother the buffer and its stored copy stay as the table manager's update
        // left them.
        if (r.code != ErrorCode::ChangedByAnother) {
            // Nothing was stored: the copy read is the stored record again, the buffer keeps the entry.
            const Record entered = m_table.buffer();
            m_table.setBuffer(stored);
            m_table.buffer() = entered;
        }
        return r;
    }
    r = tx.commit();
    if (!r.ok()) {
        const Record entered = m_table.buffer();
        m_table.setBuffer(stored);
        m_table.buffer() = entered;
    }
    return r;
}

// Only the table's own file is held, since the children are only read for the restrict check.
Result RelationManager::remove() {
    Result r = m_table.open();
    for (const Relation& rel : relations()) {
        if (r.ok() && rel.kind == RelationKind::ParentSide && rel.restrictOnDelete)
            r = m_store.table(rel.other).open();
    }
    if (!r.ok())
        return r;
    const qint64 row = m_table.buffer().rowId();
    // A buffer without a row goes to the table manager, which reports it.
    if (row == 0)
        return m_table.remove();

    sqlite3* db = m_store.connection();
    Transaction tx(m_store, {m_table.id()});
    if (!tx.begun().ok())
        return tx.begun();
    Record stored(m_table.id());
    // Read inside the transaction, so the linking values checked are those of the record being
    // deleted.
    r = m_table.readStored(row, stored);
    for (const Relation& rel : relations()) {
        if (!r.ok())
            break;
        if (rel.kind != RelationKind::ParentSide || !rel.restrictOnDelete)
            continue;
        const qint32 value = stored.integer(rel.thisField);
        if (value == 0)
            continue; // a zero link is in no key, so no child can hang on it
        QVariant hit;
        r = sql::scalar(db,
                        QLatin1String("SELECT 1 FROM ") + sql::tableRef(rel.other) +
                            QLatin1String(" WHERE ") + column(rel.otherField) +
                            QLatin1String(" = ?1 LIMIT 1"),
                        hit, {value});
        // The first child found ends the checks, and the delete does not run.
        if (r.ok() && hit.isValid())
            r = Result::failure(ErrorCode::RestrictedDelete, tableDef(rel.other).label);
    }
    if (r.ok())
        r = m_table.remove();
    if (!r.ok())
        return r;
    return tx.commit();
}

} // namespace nm::store
