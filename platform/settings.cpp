#include "settings.h"

#include "dialogunits.h"
#include "inidocument.h"
#include "safefile.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMutexLocker>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm::platform {

namespace {

// A settings file is a few kilobytes; anything far larger is not ours to parse, and never ours to
// rewrite: a file that is not read whole is not written.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// How long a save waits for another copy of the program that is saving the same file.
constexpr int kLockWaitMs = 10000;

// The lock beside the settings file that one copy of the program at a time holds while it reads,
// changes and writes the file. flock() is let go by the system when a copy ends however it ends, so
// no lock is ever left behind by a crash. The lock file is empty, so even a full disk can hold it,
// and it is removed by its holder; whoever locked a file that was removed meanwhile tries again.
class FileLock {
public:
    explicit FileLock(const QString& path) : m_path(QFile::encodeName(path)) {}
    ~FileLock() {
        if (m_fd >= 0) {
            ::unlink(m_path.constData());
            ::close(m_fd);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Zero when locked, else the error number; EWOULDBLOCK when another holder kept it past `waitMs`.
    int lock(int waitMs) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return errno;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat named {};
                if (::fstat(fd, &held) == 0 && ::stat(m_path.constData(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    m_fd = fd;
                    return 0;
                }
                ::close(fd); // the file was removed by its last holder: lock the new one
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK && error != EINTR)
                return error;
            if (clock.elapsed() >= waitMs)
                return EWOULDBLOCK;
            QThread::msleep(5);
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

std::optional<int> integerOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int v = text->toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

const QStringList& positionKeys() {
    static const QStringList keys = {QStringLiteral("XPos"), QStringLiteral("YPos"), QStringLiteral("Width"),
                                     QStringLiteral("Height")};
    return keys;
}

// A window is placed by its client area (the part inside the window manager's frame): that is what
// restoring sets, so it is also what saving reads. Mixing the two moves a window by its title bar on
// every open and close.
QRect placedGeometry(const QWidget& target) {
    return target.geometry();
}

// A place saved under another resolution, scale factor or monitor layout can lie partly or wholly off
// every screen today: such a window comes back inside the screen nearest to where it was.
QRect ontoNearestScreen(const QRect& wanted) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || wanted.isEmpty())
        return wanted;
    QRegion desktop;
    for (const QScreen* screen : screens)
        desktop += screen->availableGeometry();
    if (QRegion(wanted).subtracted(desktop).isEmpty())
        return wanted;
    const QPoint centre = wanted.center();
    const QScreen* nearest = nullptr;
    qint64 best = 0;
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        const int dx = std::max({area.left() - centre.x(), 0, centre.x() - area.right()});
        const int dy = std::max({area.top() - centre.y(), 0, centre.y() - area.bottom()});
        const qint64 distance = qint64(dx) * dx + qint64(dy) * dy;
        if (!nearest || distance < best) {
            nearest = screen;
            best = distance;
        }
    }
    const QRect area = nearest->availableGeometry();
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

} // namespace

struct SettingsService::Loaded {
    IniDocument doc;
    QString problem; // why the file was not read whole; empty when it was, or when there is none
};

SettingsService::SettingsService(QString filePath) : m_path(std::move(filePath)) {
    readIndex();
}

SettingsService::Loaded SettingsService::load() const {
    Loaded loaded;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (QFileInfo::exists(m_path))
            loaded.problem = QStringLiteral("it could not be read (%1)").arg(file.errorString());
        return loaded; // no file yet: nothing to keep
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        loaded.problem = QStringLiteral("it could not be read (%1)").arg(file.errorString());
    else if (bytes.size() > kMaxFileBytes)
        loaded.problem = QStringLiteral("it is larger than %1 MB, more than a settings file can be")
                             .arg(kMaxFileBytes / (1024 * 1024));
    else
        loaded.doc = IniDocument::parse(bytes);
    return loaded;
}

QString SettingsService::update(const std::function<bool(IniDocument&)>& change) {
    // Another copy of the program may save at the same moment: each one reads, changes and writes
    // the file while it holds the lock file beside it, so neither loses what the other wrote.
    FileLock lock(m_path + QStringLiteral(".lock"));
    if (const int error = lock.lock(kLockWaitMs); error == EWOULDBLOCK)
        return QStringLiteral("another copy of Nutrimap kept it locked");
    else if (error != 0)
        return QStringLiteral("no lock file could be made beside it (%1)").arg(SafeFile::systemText(error));
    Loaded loaded = load();
    if (!loaded.problem.isEmpty())
        return loaded.problem;
    if (!change(loaded.doc))
        return {};
    QString error;
    if (!SafeFile::writeWhole(m_path, loaded.doc.toBytes(), &error))
        return error;
    return {};
}

void SettingsService::setProblemReporter(ProblemReporter reporter) {
    QMutexLocker lock(&m_mutex);
    m_reporter = std::move(reporter);
}

QString SettingsService::problemText(const QString& path, const QString& reason) {
    return QStringLiteral("The settings could not be saved in %1: %2. The file was left as it was.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason);
}

void SettingsService::report(const QString& problem) {
    if (problem.isEmpty())
        return;
    ProblemReporter reporter;
    {
        QMutexLocker lock(&m_mutex);
        if (m_reported || !m_reporter)
            return;
        m_reported = true;
        reporter = m_reporter;
    }
    // Called with nothing held: the message may run an event loop in which other windows save.
    reporter(problemText(m_path, problem));
}

QWidget& SettingsService::positionedWidget(QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        return *sub;
    return window;
}

void SettingsService::restoreWindow(QWidget& window, const QString& procedure, bool resizable) {
    IniDocument doc;
    {
        QMutexLocker lock(&m_mutex);
        doc = load().doc;
    }
    const std::optional<QString> maximize = doc.value(procedure, QStringLiteral("Maximize"));
    if (!maximize || (*maximize != QLatin1String("Yes") && *maximize != QLatin1String("No")))
        return;
    const bool maximized = *maximize == QLatin1String("Yes");

    QWidget& target = positionedWidget(window);
    if (target.isMaximized() && !maximized)
        target.setWindowState(target.windowState() & ~Qt::WindowMaximized);

    const DialogUnits du(window.font());
    const std::optional<int> x = integerOf(doc.value(procedure, QStringLiteral("XPos")));
    const std::optional<int> y = integerOf(doc.value(procedure, QStringLiteral("YPos")));
    const std::optional<int> w = integerOf(doc.value(procedure, QStringLiteral("Width")));
    const std::optional<int> h = integerOf(doc.value(procedure, QStringLiteral("Height")));

    const QRect current = placedGeometry(target);
    QPoint pos = current.topLeft();
    if (x)
        pos.setX(du.x(*x));
    if (y)
        pos.setY(du.y(*y));
    QSize size = current.size();
    if (resizable) {
        if (w && *w > 0)
            size.setWidth(du.x(*w));
        if (h && *h > 0)
            size.setHeight(du.y(*h));
    }
    // A sub-window's own minimum does not cover the window inside it; a size edited below that
    // minimum would cut the window off.
    if (&target != &window)
        size = size.expandedTo(target.minimumSizeHint());
    QRect wanted(pos, size);
    if (target.isWindow()) {
        wanted = ontoNearestScreen(wanted);
        if (!resizable)
            wanted.setSize(current.size());
    }
    if (wanted != current)
        target.setGeometry(wanted);
    if (maximized && !target.isMaximized())
        target.setWindowState(target.windowState() | Qt::WindowMaximized);
}

void SettingsService::saveWindow(const QWidget& window, const QString& procedure, bool resizable) {
    const QWidget& target = positionedWidget(const_cast<QWidget&>(window));
    const bool maximized = target.isMaximized();
    const bool minimized = target.isMinimized();
    const DialogUnits du(window.font());

    const QRect placed = placedGeometry(target);
    const int x = du.toX(placed.x());
    const int y = du.toY(placed.y());
    const int width = du.toX(placed.width());
    const int height = du.toY(placed.height());

    QString problem;
    {
        QMutexLocker lock(&m_mutex);
        problem = update([&](IniDocument& doc) {
            doc.setValue(procedure, QStringLiteral("Maximize"),
                         maximized ? QStringLiteral("Yes") : QStringLiteral("No"));
            doc.setValue(procedure, QStringLiteral("Minimize"),
                         minimized ? QStringLiteral("Yes") : QStringLiteral("No"));
            if (maximized || minimized) {
                for (const QString& key : positionKeys())
                    doc.remove(procedure, key);
            } else {
                doc.setValue(procedure, QStringLiteral("XPos"), QString::number(x));
                doc.setValue(procedure, QStringLiteral("YPos"), QString::number(y));
                if (resizable) {
                    doc.setValue(procedure, QStringLiteral("Width"), QString::number(width));
                    doc.setValue(procedure, QStringLiteral("Height"), QString::number(height));
                } else {
                    doc.remove(procedure, QStringLiteral("Width"));
                    doc.remove(procedure, QStringLiteral("Height"));
                }
            }
            return true;
        });
        if (!m_index.contains(procedure, Qt::CaseInsensitive))
            m_index.append(procedure);
    }
    report(problem);
}

QVariant SettingsService::value(const QString& section, const QString& key, const QVariant& fallback) const {
    QMutexLocker lock(&m_mutex);
    const std::optional<QString> v = load().doc.value(section, key);
    return v ? QVariant(*v) : fallback;
}

void SettingsService::setValue(const QString& section, const QString& key, const QVariant& value) {
    const QString text = value.toString();
    QString problem;
    {
        QMutexLocker lock(&m_mutex);
        problem = update([&](IniDocument& doc) {
            doc.setValue(section, key, text);
            return true;
        });
        if (!m_index.contains(section, Qt::CaseInsensitive))
            m_index.append(section);
    }
    report(problem);
}

void SettingsService::readIndex() {
    QMutexLocker lock(&m_mutex);
    const IniDocument doc = load().doc;
    // A damaged count or entry is skipped; the index is rebuilt from the file at shut-down anyway.
    const int count =
        qBound(0, integerOf(doc.value(indexSection(), QStringLiteral("Sectors"))).value_or(0), 1000);
    for (int i = 1; i <= count; ++i) {
        const std::optional<QString> name = doc.value(indexSection(), QString::number(i));
        if (name && !name->isEmpty() && !m_index.contains(*name, Qt::CaseInsensitive))
            m_index.append(*name);
    }
}

QStringList SettingsService::indexedSections() const {
    QMutexLocker lock(&m_mutex);
    return m_index;
}

void SettingsService::shutdown() {
    QString problem;
    {
        QMutexLocker lock(&m_mutex);
        problem = update([this](IniDocument& doc) {
            const QStringList present = doc.sections();
            QSet<QString> presentFolded;
            for (const QString& name : present)
                presentFolded.insert(name.toCaseFolded());
            // Sections that are no longer in the file leave the index; sections added by hand join it.
            QStringList index;
            QSet<QString> indexed{indexSection().toCaseFolded(), QString()};
            for (const QString& name : std::as_const(m_index))
                if (presentFolded.contains(name.toCaseFolded()) && !indexed.contains(name.toCaseFolded())) {
                    index.append(name);
                    indexed.insert(name.toCaseFolded());
                }
            for (const QString& name : present)
                if (!indexed.contains(name.toCaseFolded())) {
                    index.append(name);
                    indexed.insert(name.toCaseFolded());
                }
            m_index = index;
            if (!QFile::exists(m_path) && index.isEmpty())
                return false; // nothing was saved in this run: no file to create
            doc.removeSection(indexSection());
            doc.setValue(indexSection(), QStringLiteral("Sectors"), QString::number(index.size()));
            for (qsizetype i = 0; i < index.size(); ++i)
                doc.setValue(indexSection(), QString::number(i + 1), index.at(i));
            return true;
        });
    }
    report(problem);
}

} // namespace nm::platform
