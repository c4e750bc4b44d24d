/*
 * Reads and writes whole files for tests and lists a directory's files; a write that cannot open,
 * write every byte or flush fails the test.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace nm::testing {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
    ASSERT_TRUE(f.flush()) << path.toStdString();
}

QStringList filesIn(const QString& dir) {
    // Files excludes subdirectories, and Hidden adds files that hidden-file listings would skip.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace nm::testing
