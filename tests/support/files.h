#pragma once
// Files as a test looks at them: a file's bytes, and every file a directory holds, hidden ones too.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nm::testing {

// The file's bytes, or none when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the bytes over the file; a failure fails the test.
void writeFile(const QString& path, const QByteArray& bytes);
// The names of the files in a directory, hidden files included.
QStringList filesIn(const QString& dir);

} // namespace nm::testing
