#pragma once
// The open policy of a table manager, run when a window first uses a table: at most two passes over the
// file. A locked file gets the lock recovery and is tried again at once; write access still denied
// gives "Access Denied" and a read-only pass; a missing file is created; damaged keys give "Invalid Key"
// and are rebuilt. What cannot be mended is reported as fatal, and the store then counts as failed: no
// window works on a partly opened set of tables.

#include "messagetexts.h"
#include "result.h"
#include "tables.h"

namespace nm::store {

class DataStore;

class OpenPolicy {
public:
    OpenPolicy(DataStore& store, TableId id);

    // Opens the table's file on the store's connection; readOnly() then tells how it was opened.
    Result run();
    bool readOnly() const { return m_readOnly; }

private:
    Result runPolicy();
    Result fatal(ErrorCode code, const texts::Message& message, const Result& cause);

    DataStore& m_store;
    TableId m_id;
    bool m_readOnly = false;
};

} // namespace nm::store
