#pragma once
// Records stored straight into the table files, as another copy of the program would have left them,
// and the records a file holds, read back. Every test folder seeds its tables and checks what was
// written through these; a failure to store or read fails the test.

#include "store/datastore.h"
#include "store/record.h"
#include "store/tables.h"

#include <QString>
#include <QVector>

namespace nm::testing {

struct FoodRow {
    QString name;
    int a = 0, b = 0, ab = 0, o = 0; // rating codes
    qint32 groupId = 0;
    QString groupName;
    QString notes;
};

// Each stores one record under the next automatic number and returns that number.
qint32 storeGroup(store::DataStore& store, const QString& type, const QString& description = QString());
qint32 storeFood(store::DataStore& store, const FoodRow& food);

// Every record of a table in the order of one of its keys (its ID key gives ID order).
QVector<store::Record> storedRecords(store::DataStore& store, store::TableId table, store::Key key);

} // namespace nm::testing
