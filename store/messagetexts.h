#pragma once
// The words of every message a refusal of the store leads to, in one place: the open policy and the
// numbering of new records raise some of them from inside the store, the update form and the lists
// the others. The message service adds the buttons and, for fatal ones, the closing sentence.

#include <QString>

namespace nm::store::texts {

struct Message {
    QString title;
    QString text;
};

// Opening a table file. %File is the file name, %ErrorText the store's description of the error.
Message accessDenied(const QString& file);
Message fileCreationError(const QString& file, const QString& errorText);
Message invalidKey(const QString& file);
Message keyNotBuilt(const QString& file, const QString& errorText);
Message fileAccessError(const QString& file, const QString& errorText);

// Numbering a new record, after repeated failure.
Message autoIncrementError(const QString& file, const QString& key, const QString& errorText);

// Storing and deleting through an update form.
Message confirmDelete();
Message saveRecord();
Message duplicateKey(const QString& keyDescription);
Message recordInsertError(const QString& file, const QString& errorText);
Message recordUpdateError();
Message recordNotUpdated();
Message restrictedDelete(const QString& childFile);
Message recordDeleteError();

// Reading the rows of a list; `files` names the files the list reads.
Message listReadError(const QString& files, const QString& errorText);

} // namespace nm::store::texts
