#include "tablelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nm::store {

bool TableLock::acquire(const QString& directory, Mode mode, int waitMs) {
    release();
    m_heldByOthers = false;
    m_error.clear();
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(fileName()));
    // flock() locks belong to the open file, not the process: two sessions of one program see each
    // other's locks as another program's.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // a lock needs no write access
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(fd, op) == 0) {
            m_fd = fd;
            return true;
        }
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(err));
            ::close(fd);
            return false;
        }
        if (clock.elapsed() >= waitMs)
            break;
        QThread::msleep(20);
    }
    ::close(fd);
    m_heldByOthers = true;
    m_error = QStringLiteral("the tables are in use");
    return false;
}

void TableLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd); // closing drops the lock
        m_fd = -1;
    }
}

} // namespace nm::store
