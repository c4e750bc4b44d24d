#include "transaction.h"

#include "datastore.h"

namespace nm::store {

Transaction::Transaction(DataStore& store, const QList<TableId>& writes)
    : m_store(store), m_begun(store.begin(writes)) {}

Transaction::~Transaction() {
    // A rollback that fails leaves the connection inside the transaction; the next one to begin ends it
    // first and reports it if it still cannot, so nothing of this one is ever committed.
    if (m_begun.ok() && !m_ended)
        (void)m_store.rollback();
}

Result Transaction::commit() {
    if (!m_begun.ok())
        return m_begun;
    if (m_ended)
        return Result::failure(ErrorCode::Other, QStringLiteral("the transaction has already ended"));
    m_ended = true;
    return m_store.commit();
}

Result Transaction::rollback() {
    if (!m_begun.ok() || m_ended)
        return Result::success();
    m_ended = true;
    return m_store.rollback();
}

} // namespace nm::store
