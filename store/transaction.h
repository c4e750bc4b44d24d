#pragma once
// The one way to run a transaction across a session's attached table files: it begins when the guard is
// made and is rolled back when the guard goes without a commit. A guard made while another is active
// joins it; when the inner one is rolled back, the outer commit fails and undoes everything.

#include "result.h"
#include "tables.h"

#include <QList>

namespace nm::store {

class DataStore;

class Transaction {
public:
    // `writes` names the tables whose files the transaction writes: they are locked for writing at once,
    // and only they. A file written without being named is locked when first written, which can fail
    // at once, without waiting, when the transaction read it before and another holds it.
    explicit Transaction(DataStore& store, const QList<TableId>& writes = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Success when the transaction began, else why it did not; commit() then answers the same.
    const Result& begun() const { return m_begun; }
    Result commit();
    Result rollback();

private:
    DataStore& m_store;
    Result m_begun;
    bool m_ended = false;
};

} // namespace nm::store
