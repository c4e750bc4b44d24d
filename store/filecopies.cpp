/*
 * Keeps whole copies of a table file beside it and tidies what such copies and killed sessions
 * leave there. copyName picks an unused name from the reason and the minute. keepCopy writes the
 * bytes to a ".part" file, syncs it to disk and only then renames it to the chosen name, so a file
 * under that name is never partial. pruneCopies sorts the recognised copies of one file newest
 * first by modification time and deletes all past the first kCopiesKept, each with its "-journal"
 * file. removeOrphanSuperJournals deletes old super-journals of the session file whose names
 * appear in no journal's bytes.
 */
#include "filecopies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace nm::store::copies {

namespace {

// Wraps an errno value saved by the caller as an Other failure, with the system's text for it
// after the description.
Result ioFailure(const QString& what, int err) {
    return Result::failure(ErrorCode::Other,
                           QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))));
}

QString reasonWord(Reason reason) {
    return reason == Reason::Upgrade ? QStringLiteral("upgrade") : QStringLiteral("repair");
}

bool isCopyOf(const QString& base, const QString& name) {
    if (!name.startsWith(base + QLatin1Char('.')) || name.endsWith(QLatin1String("-journal")))
        return false;
    const QString rest = name.mid(base.size() + 1);
    if (rest.startsWith(QLatin1String("before-")) && rest.endsWith(QLatin1String(".bak")))
        return true;
    if (!rest.startsWith(QLatin1String("damaged")))
        return false;
    // Skips the seven letters of "damaged" and leaves only the number.
    const QString n = rest.mid(7);
    return std::all_of(n.begin(), n.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

// Names have minute resolution, so a second copy in the same minute takes a counter: "…-0512.bak"
// exists, so the next is "…-0512-2.bak", then "…-0512-3.bak". The name is only checked, not
// reserved.
QString copyName(const QString& path, Reason reason, const QDateTime& when) {
    const QString stem = path + QLatin1String(".before-") + reasonWord(reason) + QLatin1Char('-') +
                         when.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    QString name = stem + QLatin1String(".bak");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QLatin1String(".bak");
    return name;
}

Result keepCopy(const QString& path, const QString& copyPath) {
    // Writing under a temporary name means the rename below makes the copy appear all at once or
    // not at all.
    const QString part = copyPath + QLatin1String(".part");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return Result::failure(
            ErrorCode::Other,
            QStringLiteral("a copy could not be kept, the file cannot be read: %1").arg(in.errorString()));
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result::failure(ErrorCode::Other, QStringLiteral("a copy could not be kept at %1: %2")
                                                     .arg(QFileInfo(copyPath).fileName(), out.errorString()));
    // Every failure after the ".part" file is open closes and deletes it, so no partial file stays
    // behind.
    auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(part);
        return Result::failure(
            ErrorCode::Other,
            QStringLiteral("a copy could not be kept at %1: %2").arg(QFileInfo(copyPath).fileName(), why));
    };
    QByteArray chunk;
    // Reads 1 MiB at a time. An empty read ends the loop both at the end of the file and on a read
    // error; the check after the loop tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return fail(out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return fail(in.errorString());
    if (!out.flush())
        return fail(out.errorString());
    // flush only hands Qt's buffer to the system; fsync forces it onto the disk before the rename,
    // so the named copy is whole even after a crash.
    if (::fsync(out.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(out.errorString());
    // errno is saved before QFile::remove, which could change it.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copyPath).constData()) != 0) {
        const int err = errno;
        QFile::remove(part);
        return ioFailure(QStringLiteral("a copy could not be kept at %1").arg(QFileInfo(copyPath).fileName()),
                         err);
    }
    return Result::success();
}

QStringList pruneCopies(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.fileName();
    QDir dir = info.absoluteDir();
    QFileInfoList found;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isCopyOf(base, f.fileName()))
            found.append(f);
    }
    // Newest first, so every entry from index kCopiesKept on is older than the kept ones. For
    // example, with five copies the two oldest are removed.
    std::sort(found.begin(), found.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList removed;
    for (qsizetype i = kCopiesKept; i < found.size(); ++i) {
        const QString name = found.at(i).absoluteFilePath();
        if (QFile::remove(name)) {
            removed << found.at(i).fileName();
            // A journal is removed only when its copy was, and a failure to remove it is ignored.
            QFile::remove(name + QLatin1String("-journal"));
        }
    }
    return removed;
}

QStringList removeOrphanSuperJournals(const QString& directory, const QString& sessionFile,
                                      const QDateTime& olderThan) {
    // One plain pass over the folder: every store that opens looks, and a wildcard filter would compile a
    // pattern each time. Names compare as the wildcards did, ignoring case.
    const QString superPrefix = sessionFile + QLatin1String("-mj");
    QFileInfoList supers;
    QFileInfoList journalFiles;
    QDirIterator it(directory, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // A name with the super-journal prefix is counted only as a super-journal, even when it
        // also ends in "-journal". Both tests ignore case.
        if (name.startsWith(superPrefix, Qt::CaseInsensitive))
            supers.append(it.fileInfo());
        else if (name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive))
            journalFiles.append(it.fileInfo());
    }
    // Without a super-journal there is nothing to decide, and no journal needs reading.
    if (supers.isEmpty())
        return {};
    // A journal names its super-journal by full path at its end; reading the whole journal is simplest
    // and they are few.
    QList<QByteArray> journals;
    for (const QFileInfo& j : std::as_const(journalFiles)) {
        QFile f(j.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {}; // a journal we cannot read might name any of them
        journals.append(f.readAll());
    }
    QStringList removed;
    for (const QFileInfo& mj : supers) {
        // A super-journal written at or after `olderThan` is kept, since a commit may still be
        // writing it.
        if (mj.lastModified() >= olderThan)
            continue;
        // The bare file name in local 8-bit encoding is searched for inside each journal's bytes.
        // It matches the tail of the full path stored there.
        const QByteArray name = QFile::encodeName(mj.fileName());
        const bool named = std::any_of(journals.begin(), journals.end(),
                                       [&](const QByteArray& j) { return j.contains(name); });
        // A file that cannot be removed is skipped without error; only the names actually removed
        // are reported.
        if (!named && QFile::remove(mj.absoluteFilePath()))
            removed << mj.fileName();
    }
    return removed;
}

} // namespace nm::store::copies
