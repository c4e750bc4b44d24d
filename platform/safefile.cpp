#include "safefile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm::platform {

namespace {

// Small writes (a CSV line, an RTF row) are gathered so a long list is not one system call per row.
constexpr qsizetype kBufferBytes = 64 * 1024;

std::atomic<SafeFile::WriteFunction> g_write{nullptr};

ssize_t systemWrite(int fd, const void* data, size_t size) {
    const SafeFile::WriteFunction replaced = g_write.load();
    return replaced ? replaced(fd, data, size) : ::write(fd, data, size);
}

QByteArray randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray s(6, '0');
    for (char& c : s)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return s;
}

} // namespace

SafeFile::SafeFile(QString path) : m_target(std::move(path)) {}

SafeFile::~SafeFile() {
    discard();
}

QString SafeFile::systemText(int error) {
    char buffer[256] = {};
    // The GNU strerror_r gives back its text, which may or may not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text && *text ? QString::fromLocal8Bit(text) : QStringLiteral("error %1").arg(error);
}

void SafeFile::setWriteFunctionForTesting(WriteFunction write) {
    g_write.store(write);
}

bool SafeFile::fail(int error) {
    if (m_error == 0) {
        m_error = error;
        setErrorString(systemText(error));
    }
    return false;
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || (mode & (ReadOnly | Append)) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("The file can only be opened once, to write it anew."));
        return false;
    }
    m_error = 0;
    const QFileInfo given(m_target);
    if (given.isSymLink())
        m_target = given.symLinkTarget();
    const QFileInfo target(m_target);
    if (target.isDir())
        return fail(EISDIR);

    const QByteArray base = QFile::encodeName(target.absoluteFilePath());
    // A file made read-only stays as it is, as it would if it were written in place.
    if (::access(base.constData(), F_OK) == 0 && ::access(base.constData(), W_OK) != 0)
        return fail(errno);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray temp = base + ".new-" + randomSuffix();
        m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_tempPath = temp;
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (m_fd < 0)
        return fail(EEXIST);
    // The replacement keeps the permissions of the file it replaces.
    struct stat older {};
    if (::stat(base.constData(), &older) == 0 && S_ISREG(older.st_mode))
        ::fchmod(m_fd, older.st_mode & 07777);
    m_buffer.reserve(kBufferBytes);
    return QIODevice::open(mode | Unbuffered);
}

qint64 SafeFile::readData(char*, qint64) {
    return -1;
}

bool SafeFile::writeOut(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const size_t chunk = size_t(std::min<qint64>(size - done, qint64(1) << 30));
        const ssize_t n = systemWrite(m_fd, data + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(EIO);
        done += n;
    }
    return true;
}

bool SafeFile::flushBuffer() {
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_error != 0)
        return -1;
    if (m_buffer.size() + size > kBufferBytes) {
        if (!flushBuffer())
            return -1;
        if (size >= kBufferBytes)
            return writeOut(data, size) ? size : -1;
    }
    m_buffer.append(data, qsizetype(size));
    return size;
}

bool SafeFile::commit() {
    if (m_fd < 0) {
        if (m_error == 0)
            setErrorString(QStringLiteral("The file is not open."));
        discard();
        return false;
    }
    bool ok = m_error == 0 && flushBuffer();
    if (ok && ::fsync(m_fd) != 0)
        ok = fail(errno);
    if (ok) {
        const int fd = m_fd;
        m_fd = -1;
        // Some file systems report a failed write only when the file is closed.
        if (::close(fd) != 0 && errno != EINTR)
            ok = fail(errno);
    }
    const QByteArray target = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
    if (ok && ::rename(m_tempPath.constData(), target.constData()) != 0)
        ok = fail(errno);
    if (!ok) {
        discard();
        return false;
    }
    m_tempPath.clear();
    // The rename lives in the folder: sync it so the new name survives a power cut. A file system
    // that cannot sync a folder has nothing to sync, and the file is already in place.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    QIODevice::close();
    return true;
}

void SafeFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void SafeFile::cancel() {
    discard();
}

void SafeFile::close() {
    discard();
}

bool SafeFile::writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    SafeFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.QIODevice::write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace nm::platform
