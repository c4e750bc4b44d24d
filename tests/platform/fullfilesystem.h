#pragma once
// A full file system for the tests of saving onto a full disk. Where the test may mount (root in CI),
// a real tmpfs of 64 KiB is mounted in a fresh folder and filled to its last block. Where it may not,
// every SafeFile write of the process fails with ENOSPC through the seam SafeFile offers for this.
// Each test that uses it prints which of the two it used.

#include "platform/safefile.h"

#include <cerrno>
#include <iostream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace nm::testing {

class FullFileSystem {
public:
    FullFileSystem() : m_dir(m_base.filePath(QStringLiteral("disk"))) {
        QDir().mkpath(m_dir);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0777") == 0;
        std::cout << "[ full disk: " << how() << " ]" << std::endl;
        ::testing::Test::RecordProperty("full_disk", how());
    }
    ~FullFileSystem() {
        platform::SafeFile::setWriteFunctionForTesting(nullptr);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const char* how() const {
        return m_mounted ? "a real tmpfs of 64 KiB, filled"
                         : "SafeFile's write seam (mounting is not allowed here)";
    }
    QString dir() const { return m_dir; }
    QString path(const QString& name) const { return QDir(m_dir).filePath(name); }

    // Takes every free block: from now on a write on this file system fails with ENOSPC.
    void fill() {
        if (!m_mounted) {
            platform::SafeFile::setWriteFunctionForTesting([](int, const void*, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            });
            return;
        }
        const QByteArray filler = QFile::encodeName(path(QStringLiteral("filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(1024, 'f');
        ssize_t n = 0;
        while ((n = ::write(fd, block.constData(), size_t(block.size()))) > 0) {
        }
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(n, -1);
        ASSERT_EQ(error, ENOSPC);
    }

    // The files in the folder other than the filler.
    QStringList files() const {
        QStringList names =
            QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QTemporaryDir m_base;
    QString m_dir;
    bool m_mounted = false;
};

} // namespace nm::testing
