/*
 * Keeps the upgrade registration in function-local statics behind one mutex.
 * registerUpgradeService fills the table list once per run from each table's definition, and the
 * two readers look at it under the same lock.
 */
#include "upgrade.h"

#include <QMutex>

namespace nm::store {

namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}

UpgradeRegistration& registry() {
    static UpgradeRegistration r;
    return r;
}

bool& registered() {
    static bool done = false;
    return done;
}

} // namespace

bool registerUpgradeService() {
    QMutexLocker lock(&mutex());
    // A later call finds the flag set and returns false without appending the tables a second
    // time.
    if (registered())
        return false;
    UpgradeRegistration& r = registry();
    for (TableId id : {TableId::Food, TableId::Group, TableId::Recepie, TableId::RecepieIng,
                       TableId::TimeSheet, TableId::Member}) {
        const TableDef& t = tableDef(id);
        r.tables.append({id, t.fileName, t.label, t.prefix, t.version});
    }
    registered() = true;
    return true;
}

const UpgradeRegistration& upgradeRegistration() {
    QMutexLocker lock(&mutex());
    return registry();
}

bool isRegisteredForUpgrade(TableId id) {
    QMutexLocker lock(&mutex());
    for (const UpgradeTable& t : registry().tables) {
        if (t.id == id)
            return true;
    }
    return false;
}

} // namespace nm::store
