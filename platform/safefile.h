#pragma once
// Every file the program writes goes through SafeFile, so a failure at any byte leaves the older file
// whole. The data goes to a new file beside the target; every write is checked, the file is synced
// to the disk, and only then renamed over the older file, after which the folder is synced too.
// Anything that fails removes the new file and leaves the older one as it was.
//
// QSaveFile is not used: with Qt 6.4 its commit() can report success after the data failed to reach
// a full disk, and then puts the empty temporary file in place of the older one.
//
// Failures are kept in the system's own words ("No space left on device") in errorString().

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <sys/types.h>

namespace nm::platform {

class SafeFile : public QIODevice {
public:
    explicit SafeFile(QString path);
    ~SafeFile() override; // without a successful commit() the new file is removed

    // Opens for writing only: creates the new file beside the target. A target that is a symbolic
    // link is written through it.
    bool open(OpenMode mode) override;
    // Closing without commit() throws the written data away, as cancel() does.
    void close() override;
    bool isSequential() const override { return true; }

    // Completes the file: writes what is buffered, syncs, replaces the older file. False, with the
    // reason in errorString(), when any step failed; the older file is then untouched.
    bool commit();
    // Throws the new file away; the older file stays as it was.
    void cancel();

    // Whether a write, sync or rename has failed; errorString() then says why.
    bool failed() const { return m_error != 0; }

    // The file that is replaced (a link's target when the path is a symbolic link).
    QString fileName() const { return m_target; }

    // Writes `bytes` as the whole new content of `path` through a SafeFile. False with the reason in
    // *error when it could not.
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // The system's words for an error number, e.g. "No space left on device".
    static QString systemText(int error);

    // For tests that cannot mount a small file system: every SafeFile of the process writes through
    // `write` instead of the system's write(2). Null restores the system's.
    using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
    static void setWriteFunctionForTesting(WriteFunction write);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int error);
    bool writeOut(const char* data, qint64 size);
    bool flushBuffer();
    void discard();

    QString m_target;
    QByteArray m_tempPath; // encoded, for the system calls
    int m_fd = -1;
    int m_error = 0; // the first failure; every later write fails too
    QByteArray m_buffer;
};

} // namespace nm::platform
