// SafeFile: the one way the program writes a file, so a failure at any byte leaves the older file.
#include "platform/safefile.h"

#include <atomic>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using nm::platform::SafeFile;

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes with a plain QFile so the older contents exist before SafeFile ever touches the path.
void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden and system entries are listed too, so any leftover file shows up; sorting by name keeps
// the comparisons stable.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Lets `g_room` bytes through, then fails every write as a full disk does.
std::atomic<qint64> g_room{0};
// Passes through at most the remaining room: with g_room at 200500 and 1000-byte lines, 200 calls
// pass whole, the 201st writes 500 bytes and returns 500, and every call after that fails with
// ENOSPC.
ssize_t writeUntilFull(int fd, const void* data, size_t size) {
    const qint64 n = std::min<qint64>(qint64(size), g_room.load());
    if (n <= 0) {
        errno = ENOSPC;
        return -1;
    }
    g_room -= n;
    return ::write(fd, data, size_t(n));
}

} // namespace

// Mode 0640 becomes read and write for the owner and read for the group, and the replacement must
// keep it.
TEST(SafeFile, ReplacesTheFileKeepingItsPermissionsAndWritesThroughALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    writePlain(path, "older");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(SafeFile::writeWhole(path, "newer", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("newer"));
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser |
                                            QFileDevice::ReadGroup);

    // Writing through a symbolic link changes the target's contents, leaves the link a link, and
    // the directory afterwards holds only the two names.
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(SafeFile::writeWhole(link, "through the link", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(path), QByteArray("through the link"));
    EXPECT_EQ(filesIn(dir.path()), QStringList({QStringLiteral("link.csv"), QStringLiteral("report.csv")}));
}

TEST(SafeFile, AFailureAtAnyPointLeavesTheOlderFileAndNoTrace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("timesheet.INI"));
    writePlain(path, "older");
    const QByteArray line(1000, 'x');

    // The disk fills after 200 000 bytes of 1 000 000, in the middle of a line.
    g_room = 200500;
    // The hook is reset to nullptr below, once the block is done, so later writes in this test and
    // other tests use the real write again.
    SafeFile::setWriteFunctionForTesting(writeUntilFull);
    {
        SafeFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        qint64 written = 0;
        // The loop stops at the first write that does not report a whole line.
        for (int i = 0; i < 1000 && file.write(line) == line.size(); ++i)
            written += line.size();
        EXPECT_LT(written, 1000000);
        EXPECT_TRUE(file.failed());
        // Once a write has failed, commit refuses, so the older file is never replaced.
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.errorString(), QStringLiteral("No space left on device"));
    }
    SafeFile::setWriteFunctionForTesting(nullptr);
    EXPECT_EQ(readFile(path), QByteArray("older"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("timesheet.INI")});

    // Given up on, closed or destroyed before commit(): the same.
    for (int way = 0; way < 3; ++way) {
        // way 0 cancels, way 1 closes, and way 2 does neither; in every case reset() destroys the
        // object without a commit.
        auto file = std::make_unique<SafeFile>(path);
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        ASSERT_EQ(file->write(line), line.size());
        if (way == 0)
            file->cancel();
        else if (way == 1)
            file->close();
        file.reset();
        EXPECT_EQ(readFile(path), QByteArray("older")) << way;
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("timesheet.INI")}) << way;
    }
}

// A missing parent directory and a directory given as the path both fail with the system's own
// error text, and nothing is created in the directory.
TEST(SafeFile, WhatCannotBeWrittenIsRefusedInTheSystemsWords) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(SafeFile::writeWhole(dir.filePath(QStringLiteral("missing/report.csv")), "x", &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(SafeFile::writeWhole(dir.path(), "x", &error));
    EXPECT_EQ(error, QStringLiteral("Is a directory"));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}
