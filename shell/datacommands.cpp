// The main frame's commands on the data as a whole: recipes to and from a file, backup and restore.

#include "mainframe.h"

#include "platform/counted.h"
#include "platform/messages.h"
#include "store/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace nm::shell {

namespace {

// m_chooseFile adds the first pattern's suffix to a saved name typed without one, so "recipes"
// becomes "recipes.json".
const QString kRecipeFilter = QStringLiteral("Recipe files (*.json);;All files (*)");
const QString kBackupFilter = QStringLiteral("Nutrimap backups (*.sqlite);;All files (*)");

// One line gives when and by which program version the backup was made. Then comes one line per
// table with its record count, and the lines are joined by newlines for a notice.
QString contentsText(const store::backup::Contents& b) {
    QStringList lines;
    lines << QStringLiteral("Made on %1 by Nutrimap %2.")
                 .arg(QLocale::system().toString(b.made, QLocale::ShortFormat), b.programVersion);
    for (const store::backup::TableImage& t : b.tables)
        lines << QStringLiteral("%1: %2 records").arg(t.fileName).arg(t.rows);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void Main::exportRecipes() {
    platform::MessageService& messages = *m_services.messages;
    const QString dir = m_session.store().directory();
    const QString path =
        m_chooseFile(QStringLiteral("Export Recipes"), QDir(dir).filePath(QStringLiteral("recipes.json")),
                     kRecipeFilter, true);
    // An empty path means the dialog was cancelled, so nothing is written or reported.
    if (path.isEmpty())
        return;
    // Exports through a session of its own from m_newSession, ended when the unique_ptr leaves
    // scope.
    std::unique_ptr<platform::Session> session = m_newSession();
    int count = 0;
    // count receives the number of recipes written and is shown only after a successful export.
    const store::Result r = recipes::exchange::exportRecipes(session->store(), path, &count);
    if (!r.ok()) {
        messages.notice(QStringLiteral("Recipes Not Exported"),
                        QStringLiteral("The recipes were not exported: %1").arg(r.text));
        return;
    }
    messages.notice(
        QStringLiteral("Recipes Exported"),
        QStringLiteral("%1 written to %2.").arg(platform::countedWas(count, "recipe", "recipes")).arg(path));
}

void Main::importRecipes() {
    platform::MessageService& messages = *m_services.messages;
    const QString title = QStringLiteral("Recipes Not Imported");
    const QString path =
        m_chooseFile(QStringLiteral("Import Recipes"), m_session.store().directory(), kRecipeFilter, false);
    if (path.isEmpty())
        return;
    // The file is read, parsed, planned and then stored, in that order; a failure at any step
    // shows a notice and returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        messages.notice(title, QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    QList<recipes::exchange::Recipe> found;
    QString error;
    if (!recipes::exchange::parseJson(file.readAll(), found, error)) {
        messages.notice(title, QStringLiteral("%1 could not be imported. %2").arg(path, error));
        return;
    }
    std::unique_ptr<platform::Session> session = m_newSession();
    recipes::exchange::ImportPlan plan;
    store::Result r = recipes::exchange::planImport(session->store(), found, plan);
    if (!r.ok()) {
        messages.notice(title, r.text);
        return;
    }
    // Any text too long for its field stops the whole import, with one error per line in the
    // notice.
    if (!plan.errors.isEmpty()) {
        messages.notice(title,
                        QStringLiteral("Nothing was imported: these texts of %1 are longer than Nutrimap "
                                       "can hold.\n\n%2")
                            .arg(path, plan.errors.join(QLatin1Char('\n'))));
        return;
    }
    // With unmatched ingredients and a launcher set, the session moves to that window and this
    // function stores nothing itself. The lists reread once the window is destroyed.
    if (!plan.unmatched.isEmpty() && m_launchers.recipeImport) {
        // The user chooses for the ingredients that name no food in a window of its own.
        QWidget* window = m_launchers.recipeImport(m_services, std::move(session), plan, path);
        if (!window)
            return;
        QMdiSubWindow* sub = m_mdi->addSubWindow(window);
        refreshListsWhenClosed(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        window->show();
        sub->show();
        m_mdi->setActiveSubWindow(sub);
        return;
    }
    // Reached when every ingredient matched a food or no recipeImport launcher is set; only here
    // does the user confirm.
    if (!messages.askYesNo(QStringLiteral("Import Recipes"),
                           QStringLiteral("Import %1 from %2?")
                               .arg(platform::counted(plan.recipes.size(), "recipe", "recipes"))
                               .arg(path)))
        return;
    // One choice per unmatched ingredient, all KeepWithoutFood, so those ingredients are stored
    // with no food. When none are unmatched the list is empty.
    QList<recipes::exchange::Choice> choices(plan.unmatched.size(),
                                             recipes::exchange::Choice::KeepWithoutFood);
    int stored = 0;
    r = recipes::exchange::applyImport(session->store(), plan, choices, &stored);
    if (!r.ok()) {
        messages.notice(title, QStringLiteral("Nothing was imported: %1").arg(r.text));
        return;
    }
    // Open lists read their own sessions, so they are refreshed to show the stored recipes.
    refreshLists();
    messages.notice(QStringLiteral("Recipes Imported"),
                    QStringLiteral("%1 imported.").arg(platform::countedWas(stored, "recipe", "recipes")));
}

void Main::backUpData() {
    platform::MessageService& messages = *m_services.messages;
    const QString dir = m_session.store().directory();
    // The suggested path lies in the data directory and is built from the stem and the current
    // time.
    const QString suggested =
        store::backup::freePath(dir, QStringLiteral("nutrimap-backup"), QDateTime::currentDateTime());
    const QString path = m_chooseFile(QStringLiteral("Back Up Data"), suggested, kBackupFilter, true);
    if (path.isEmpty())
        return;
    store::backup::Contents made;
    // made is filled with what was written, so the notice lists those tables and counts.
    const store::Result r = store::backup::write(dir, path, QStringLiteral(NUTRIMAP_VERSION), &made);
    if (!r.ok()) {
        messages.notice(QStringLiteral("Backup Not Made"),
                        QStringLiteral("The data was not backed up: %1").arg(r.text));
        return;
    }
    messages.notice(QStringLiteral("Backup Made"),
                    QStringLiteral("Your data is backed up in %1.\n\n%2").arg(path, contentsText(made)));
}

void Main::restoreData() {
    platform::MessageService& messages = *m_services.messages;
    const QString title = QStringLiteral("Restore Not Possible");
    QStringList open;
    // Restore is refused while any document window is open, and each is named by its trimmed
    // title.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        open << sub->windowTitle().trimmed();
    if (!open.isEmpty()) {
        messages.notice(title,
                        QStringLiteral("Close every window inside Nutrimap first (%1): the data cannot be "
                                       "replaced while a window works on it.")
                            .arg(open.join(QStringLiteral(", "))));
        return;
    }
    const QString dir = m_session.store().directory();
    const QString path = m_chooseFile(QStringLiteral("Restore Data"), dir, kBackupFilter, false);
    if (path.isEmpty())
        return;
    store::backup::Contents held;
    // The backup is read before the question, so a file that cannot be read is reported without
    // asking anything.
    store::Result r = store::backup::read(path, held, false);
    if (!r.ok()) {
        messages.notice(title, r.text);
        return;
    }
    if (!messages.askYesNo(
            QStringLiteral("Restore Data"),
            QStringLiteral("Replace all your data with the data of this backup?\n\n%1\n%2\n\nThe data "
                           "you have now is kept as a backup of its own first.")
                .arg(path, contentsText(held))))
        return;
    store::backup::RestoreOutcome outcome;
    // On success, outcome.previousData names where the replaced data is kept, and the notice shows
    // it.
    r = store::backup::restore(path, dir, QStringLiteral(NUTRIMAP_VERSION), messages, outcome);
    if (!r.ok()) {
        messages.notice(title, r.text);
        return;
    }
    messages.notice(QStringLiteral("Data Restored"),
                    QStringLiteral("The data of %1 is in place. The data it replaced is kept in %2.")
                        .arg(path, outcome.previousData));
}

} // namespace nm::shell
