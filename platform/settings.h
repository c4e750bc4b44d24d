#pragma once
// The settings service over ./timesheet.INI: window positions per procedure name and the export
// service's own entries. One call at a time touches the file, and a lock file beside it lets one copy
// of the program at a time change it. What cannot be read is ignored; a file that cannot be read
// whole is never written over, so nothing else in it is lost.

#include <functional>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace nm::platform {
class IniDocument;
}

namespace nm::platform {

class SettingsService {
public:
    explicit SettingsService(QString filePath = QStringLiteral("timesheet.INI"));

    // Restores a window's position and size (dialog units, maximized/minimized state) saved under
    // `procedure`; a missing file, section or unreadable value leaves the window as it is.
    void restoreWindow(QWidget& window, const QString& procedure, bool resizable = true);
    void saveWindow(const QWidget& window, const QString& procedure, bool resizable = true);

    QVariant value(const QString& section, const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& section, const QString& key, const QVariant& value);

    QString filePath() const { return m_path; }

    // Hears, once per run, why the file could not be saved (too large or unreadable to be rewritten
    // safely, a full disk, another copy holding it); later failures pass without a word, as a
    // window position is not worth repeated messages. Without a reporter nothing is told.
    using ProblemReporter = std::function<void(const QString& text)>;
    void setProblemReporter(ProblemReporter reporter);
    static QString problemTitle() { return QStringLiteral("Settings Not Saved"); }
    // The text told: the file's full path and the reason in plain words.
    static QString problemText(const QString& path, const QString& reason);

    // The service's own index section: read when the service starts, rewritten at shut-down with the
    // count of sections under "Sectors" and their names as numbered entries. No window touches it.
    static QString indexSection() { return QStringLiteral("__Dont_Touch_Me__"); }
    void shutdown();
    QStringList indexedSections() const;

    // The window a position belongs to: the sub-window frame for a window inside a multiple-document
    // area, else the window itself. Restore and save act on it, with the window's own font for units.
    static QWidget& positionedWidget(QWidget& window);

private:
    struct Loaded;
    Loaded load() const;
    // Reads the file under the lock file, lets `change` edit it and writes it back, unless `change`
    // answers false. Answers the reason when the file was not saved, else an empty text.
    QString update(const std::function<bool(IniDocument&)>& change);
    void report(const QString& problem);
    void readIndex();

    QString m_path;
    mutable QMutex m_mutex;
    QStringList m_index; // section names in the order they first appeared
    ProblemReporter m_reporter;
    bool m_reported = false;
};

} // namespace nm::platform
