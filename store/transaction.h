#pragma once
// The one way to run a transaction across a session's attached table files: it begins when the guard is
// made and is rolled back when the guard goes without a commit. A guard made while another is active
// joins it; when the inner one is rolled back, the outer commit fails and undoes everything.

#include "result.h"

namespace nm::store {

class DataStore;

class Transaction {
public:
    explicit Transaction(DataStore& store);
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
