/*
 * Seeds and reads back test data through the store's own table managers and views, so rows go in
 * the way the program stores them. Each insert primes the next auto-increment number and then
 * fills the buffer. The new id is read back from that buffer after inserting. Failures are
 * reported with EXPECT, so the test goes on and still receives whatever id the buffer holds.
 */
#include "seed.h"

#include "store/tablemanager.h"
#include "store/view.h"

#include <gtest/gtest.h>

namespace nm::testing {

namespace {

// EXPECT, since ASSERT cannot be used in helpers that return a value.
void expectOk(const store::Result& r, const char* what) {
    EXPECT_TRUE(r.ok()) << what << ": " << r.text.toStdString();
}

} // namespace

qint32 storeGroup(store::DataStore& store, const QString& type, const QString& description) {
    store::TableManager& table = store.table(store::TableId::Group);
    // Priming first puts the next number into the buffer, so it must come before the fields are
    // set.
    expectOk(table.primeAutoInc(), "numbering a group");
    table.buffer().setText(nm::store::fields::Group::TYPE, type);
    table.buffer().setText(nm::store::fields::Group::DESCRIPTION, description);
    expectOk(table.insert(), "storing a group");
    return table.buffer().integer(nm::store::fields::Group::KEYIDGROUP);
}

qint32 storeFood(store::DataStore& store, const FoodRow& food) {
    store::TableManager& table = store.table(store::TableId::Food);
    expectOk(table.primeAutoInc(), "numbering a food");
    store::Record& r = table.buffer();
    r.setText(nm::store::fields::Food::NAME, food.name);
    r.setInteger(nm::store::fields::Food::BLOODA, food.a);
    r.setInteger(nm::store::fields::Food::BLOODB, food.b);
    r.setInteger(nm::store::fields::Food::BLOODAB, food.ab);
    r.setInteger(nm::store::fields::Food::BLOODO, food.o);
    r.setInteger(nm::store::fields::Food::KEYIDGROUP, food.groupId);
    r.setText(nm::store::fields::Food::GROUPNAME, food.groupName);
    r.setText(nm::store::fields::Food::NOTES, food.notes);
    expectOk(table.insert(), "storing a food");
    return r.integer(nm::store::fields::Food::KEYIDFOOD);
}

// Returns only the primary records, in the order of `key`, with no filter, range or join.
QVector<store::Record> storedRecords(store::DataStore& store, store::TableId table, store::Key key) {
    store::View view(store, table, key);
    QVector<store::ViewRow> rows;
    expectOk(view.load(rows), "reading the stored records");
    QVector<store::Record> out;
    out.reserve(rows.size());
    for (const store::ViewRow& row : rows)
        out.append(row.primary);
    return out;
}

} // namespace nm::testing
