/*
 * Builds the title and text of each store message, placing the file names, keys and error texts
 * given into the fixed wording. Each function returns a new Message by value and keeps no state.
 */
#include "messagetexts.h"

namespace nm::store::texts {

Message accessDenied(const QString& file) {
    return {QStringLiteral("Access Denied"),
            QStringLiteral("Could not get write access to %1 so trying read-only.").arg(file)};
}

// The error text comes first, in parentheses, then the file: "Error: (disk full) creating
// FOOD.TPS.".
Message fileCreationError(const QString& file, const QString& errorText) {
    return {QStringLiteral("File Creation Error"),
            QStringLiteral("Error: (%1) creating %2.").arg(errorText, file)};
}

Message invalidKey(const QString& file) {
    return {QStringLiteral("Invalid Key"),
            QStringLiteral("%1 key file is invalid. Key must be rebuilt.").arg(file)};
}

// Uses the same order as the creation error, error text before the file being repaired.
Message keyNotBuilt(const QString& file, const QString& errorText) {
    return {QStringLiteral("Key was not built"),
            QStringLiteral("Error: (%1) repairing key for %2.").arg(errorText, file)};
}

// Here the file comes first and the error text last, the reverse of the two messages above.
Message fileAccessError(const QString& file, const QString& errorText) {
    return {QStringLiteral("File Access Error"),
            QStringLiteral("File %1 could not be opened.  Error: %2.").arg(file, errorText)};
}

// The three-argument arg fills %1, %2 and %3 in order, with file, key and error. The closing
// question asks whether to try the numbering again.
Message autoIncrementError(const QString& file, const QString& key, const QString& errorText) {
    return {
        QStringLiteral("Auto Increment Error"),
        QStringLiteral("Attempts to automatically number this record have failed.\nFile: %1\nKey: %2\nError: "
                       "%3.\nTry Again?")
            .arg(file, key, errorText)};
}

Message confirmDelete() {
    return {QStringLiteral("Confirm Delete"),
            QStringLiteral("Are you sure you want to delete the highlighted record?")};
}

Message saveRecord() {
    return {QStringLiteral("Save Record"), QStringLiteral("Do you want to save the changes to this record?")};
}

// The key description is inserted as given, with no quoting.
Message duplicateKey(const QString& keyDescription) {
    return {
        QStringLiteral("Duplicate Key Error"),
        QStringLiteral("Adding this record creates a duplicate entry for the key: %1").arg(keyDescription)};
}

Message recordInsertError(const QString& file, const QString& errorText) {
    return {QStringLiteral("Record Insert Error"),
            QStringLiteral("An error was experienced during the creation of a record.\nFile: %1\nError: %2.")
                .arg(file, errorText)};
}

Message recordUpdateError() {
    return {
        QStringLiteral("Record Update Error"),
        QStringLiteral("An error was experienced changing this record. Do you want to try to save again?")};
}

Message recordNotUpdated() {
    return {
        QStringLiteral("Record Was Not Updated"),
        QStringLiteral("This record was changed by another station. Those changes will now be displayed. Use "
                       "the Ditto Button or Ctrl+H to recall your changes.")};
}

// `childFile` names the file whose records still refer to the one being deleted.
Message restrictedDelete(const QString& childFile) {
    return {QStringLiteral("Referential Integrity Delete Error"),
            QStringLiteral("This record is referenced from the file %1. This record cannot be deleted while "
                           "these references exist.")
                .arg(childFile)};
}

Message recordDeleteError() {
    return {QStringLiteral("Record Delete Error"),
            QStringLiteral("An error was experienced deleting this record. Do you want to try to delete it "
                           "again?")};
}

// `files` may name several files, as one text chosen by the caller.
Message listReadError(const QString& files, const QString& errorText) {
    return {QStringLiteral("File Access Error"),
            QStringLiteral("The list could not be read from %1.  Error: %2.").arg(files, errorText)};
}

} // namespace nm::store::texts
