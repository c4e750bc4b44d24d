#include "mainframe.h"

#include "clocktext.h"
#include "platform/dialogunits.h"
#include "platform/helpviewer.h"
#include "platform/listwindow.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/traylink.h"
#include "platform/updateform.h"
#include "resources/resourcepaths.h"
#include "splashscreen.h"
#include "starticons.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace nm::shell {

namespace {

// The document area, with the title picture centred on its background. The picture is drawn into a
// pixmap once for each size the area takes, not at every paint, and only when the area is first painted.
class PictureArea : public QMdiArea {
public:
    explicit PictureArea(QWidget* parent) : QMdiArea(parent) { setBackground(QColor(0xE9, 0xE1, 0xCB)); }

    // Called once, after the area has first been painted.
    void whenPainted(std::function<void()> then) { m_whenPainted = std::move(then); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QMdiArea::paintEvent(event);
        paintPicture();
        if (m_whenPainted)
            std::exchange(m_whenPainted, nullptr)();
    }

private:
    void paintPicture() {
        if (!m_picture) {
            m_picture = std::make_unique<QSvgRenderer>(res::titlePicture());
            m_natural = m_picture->defaultSize();
        }
        if (!m_picture->isValid())
            return;
        const QSize area = viewport()->size();
        // At its own size where it fits, smaller in a small frame; never blown up past 1.5 times.
        const double scale = std::min(1.5, 0.7 * area.width() / std::max(1, m_natural.width()));
        const QSize size(qRound(m_natural.width() * scale), qRound(m_natural.height() * scale));
        if (size.isEmpty())
            return;
        const qreal ratio = viewport()->devicePixelRatioF();
        if (m_rendered.isNull() || m_rendered.size() != size * ratio) {
            m_rendered = QPixmap(size * ratio);
            m_rendered.fill(Qt::transparent);
            QPainter onto(&m_rendered);
            m_picture->render(&onto);
            onto.end();
            m_rendered.setDevicePixelRatio(ratio);
        }
        QPainter painter(viewport());
        painter.drawPixmap(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                           m_rendered);
    }

    std::unique_ptr<QSvgRenderer> m_picture;
    QSize m_natural;
    QPixmap m_rendered;
    std::function<void()> m_whenPainted;
};

constexpr std::chrono::milliseconds kSplashAtTheLatest{500};

QAction* addEntry(QMenu* menu, const QString& text, const QString& useName, const QString& tip = QString()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(useName);
    if (!tip.isEmpty())
        action->setStatusTip(tip);
    return action;
}

} // namespace

Main::Main(platform::Services& services, platform::Session& session, ListLaunchers launchers, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_session(session), m_launchers(std::move(launchers)),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(procedureName());
    setWindowTitle(QStringLiteral("Nutrimap"));
    setWindowIcon(drawnIcon(res::sunIcon()));
    setFont(platform::windowFont());
    m_newSession = [this] { return std::make_unique<platform::Session>(*m_services.messages); };
    m_chooseFile = [this](const QString& caption, const QString& suggested, const QString& filter,
                          bool save) {
        if (!save)
            return QFileDialog::getOpenFileName(this, caption, suggested, filter);
        QString chosen;
        QString path = QFileDialog::getSaveFileName(this, caption, suggested, filter, &chosen);
        // A name typed without a suffix takes the one of the chosen type, which says what is written.
        static const QRegularExpression firstSuffix(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = firstSuffix.match(chosen);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && m.hasMatch())
            path += QLatin1Char('.') + m.captured(1);
        return path;
    };

    m_mdi = new PictureArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    // Without scroll bars the area's minimum grows with its windows' minimums, and tiling windows that
    // cannot shrink would push the frame past the screen; with them the overflow scrolls instead.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    buildMenus();
    buildStatusBar();

    // Ctrl+F4 closes the document window in front, as in every multiple-document program. Taken before
    // any shortcut: the document windows' own system menus carry the same key, which would make a
    // shortcut of ours ambiguous and leave the key doing nothing.
    qApp->installEventFilter(this);

    const platform::DialogUnits du(font());
    resize(du.size(643, 397));
}

Main::~Main() {
    // Closing the document windows on the way out activates others; the menu they would update goes first.
    disconnect(m_mdi, nullptr, this, nullptr);
    if (m_services.printer == m_printer.get())
        m_services.printer = nullptr;
}

void Main::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FILEMENU"));
    QAction* printSetup = addEntry(file, QStringLiteral("P&rint Setup..."), QStringLiteral("PRINTSETUP"),
                                   QStringLiteral("Setup Printer"));
    file->addSeparator();
    QAction* exitAction = addEntry(file, QStringLiteral("E&xit"), QStringLiteral("EXIT"),
                                   QStringLiteral("Exit this application"));
    connect(printSetup, &QAction::triggered, this, [this] {
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The system's printer set-up: printer, paper and orientation. What is chosen is handed to the
        // windows through the services, so the print preview starts from it.
        auto* dialog = new QPrintDialog(m_printer.get(), this);
        dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        connect(dialog, &QDialog::accepted, this, [this] { m_services.printer = m_printer.get(); });
        dialog->setObjectName(QStringLiteral("PrintSetupDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    // The usual desktop key, shown beside the entry; the entry's text stays as it is.
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    file->addSeparator();
    QAction* importAction = addEntry(file, QStringLiteral("&Import Foods..."), QStringLiteral("IMPORTFOODS"),
                                     QStringLiteral("Add or update foods from a CSV file or a spreadsheet"));
    QAction* exportAction = addEntry(file, QStringLiteral("&Export Foods..."), QStringLiteral("EXPORTFOODS"),
                                     QStringLiteral("Write every food to a CSV file or a spreadsheet"));
    connect(importAction, &QAction::triggered, this, [this] {
        const QString path = m_chooseFile(
            QStringLiteral("Import Foods"), QString(),
            QStringLiteral(
                "Foods (*.csv *.xlsx);;CSV files (*.csv);;Excel workbooks (*.xlsx);;All files (*)"),
            false);
        if (!path.isEmpty())
            importFoods(path);
    });
    connect(exportAction, &QAction::triggered, this, [this] {
        const QString path = m_chooseFile(QStringLiteral("Export Foods"), QStringLiteral("foods.csv"),
                                          QStringLiteral("CSV file (*.csv);;Excel workbook (*.xlsx)"), true);
        if (!path.isEmpty())
            exportFoods(path);
    });
    file->addSeparator();
    QAction* exportRecipes =
        addEntry(file, QStringLiteral("Export Re&cipes..."), QStringLiteral("EXPORTRECIPES"),
                 QStringLiteral("Write every recipe to a file other recipe programs read"));
    QAction* importRecipes =
        addEntry(file, QStringLiteral("Import Reci&pes..."), QStringLiteral("IMPORTRECIPES"),
                 QStringLiteral("Add the recipes of a recipe file"));
    file->addSeparator();
    QAction* backUp = addEntry(file, QStringLiteral("&Back Up Data..."), QStringLiteral("BACKUPDATA"),
                               QStringLiteral("Keep a copy of all your data in one file"));
    QAction* restore = addEntry(file, QStringLiteral("R&estore Data..."), QStringLiteral("RESTOREDATA"),
                                QStringLiteral("Put the data of a backup in place of the data you have"));
    connect(exportRecipes, &QAction::triggered, this, &Main::exportRecipes);
    connect(importRecipes, &QAction::triggered, this, &Main::importRecipes);
    connect(backUp, &QAction::triggered, this, &Main::backUpData);
    connect(restore, &QAction::triggered, this, &Main::restoreData);

    // Find works on the active list window, when it has a find bar.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EDITMENU"));
    m_find = addEntry(edit, QStringLiteral("&Find..."), QStringLiteral("FIND"),
                      QStringLiteral("Find in the list by any part of its text"));
    m_find->setShortcut(QKeySequence::Find);
    m_find->setEnabled(false);
    connect(m_find, &QAction::triggered, this, [this] {
        if (platform::ListWindow* list = activeFindableList())
            list->showFind();
    });
    connect(m_mdi, &QMdiArea::subWindowActivated, this,
            [this] { m_find->setEnabled(activeFindableList() != nullptr); });

    QMenu* lists = menuBar()->addMenu(QStringLiteral("&Recipes and Lists"));
    lists->setObjectName(QStringLiteral("RECIPIES"));
    QAction* recipes =
        addEntry(lists, QStringLiteral("Browse &Recipe List"), QStringLiteral("RECIPIESBROWSERECEPIELIST"));
    lists->addSeparator();
    QAction* foods = addEntry(lists, QStringLiteral("Browse &Food List"),
                              QStringLiteral("LISTANDMAINTAINMAINTAINFOODLIST"));
    lists->addSeparator();
    QAction* groups = addEntry(lists, QStringLiteral("Maintain Food &Group List"),
                               QStringLiteral("BROWSEMAINTAINJOBSLIST"));
    connect(recipes, &QAction::triggered, this, [this] { openList(m_launchers.recipes); });
    connect(foods, &QAction::triggered, this, [this] { openList(m_launchers.foods); });
    connect(groups, &QAction::triggered, this, [this] { openList(m_launchers.groups); });
    lists->addSeparator();
    QAction* meals = addEntry(lists, QStringLiteral("Household &Meals"), QStringLiteral("HOUSEHOLDMEALS"),
                              QStringLiteral("Which recipes suit every member of the household"));
    QAction* members =
        addEntry(lists, QStringLiteral("Maintain &Household"), QStringLiteral("BROWSEMAINTAINHOUSEHOLD"),
                 QStringLiteral("The members of the household and their blood types"));
    connect(meals, &QAction::triggered, this, [this] { openList(m_launchers.meals); });
    connect(members, &QAction::triggered, this, [this] { openList(m_launchers.members); });

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    m_windowMenu->menuAction()->setStatusTip(QStringLiteral("Create and Arrange windows"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &Main::fillWindowMenu);
    fillWindowMenu();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->menuAction()->setStatusTip(QStringLiteral("Windows Help"));
    QAction* contents = addEntry(help, QStringLiteral("&Contents"), QStringLiteral("HELPINDEX"),
                                 QStringLiteral("View the contents of the help file"));
    help->addSeparator();
    QAction* about = addEntry(help, QStringLiteral("&About"), QStringLiteral("HELPABOUT"));
    // F1 is shown beside the entry, but the key itself stays with the windows' help links, which open
    // the topic of the window in front: the entry takes it only while its menu is open.
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    contents->setShortcutContext(Qt::WidgetShortcut);
    connect(contents, &QAction::triggered, this, [this] {
        if (m_services.help)
            m_services.help->showContents();
    });
    connect(about, &QAction::triggered, this, &Main::openSplash);
}

platform::ListWindow* Main::activeFindableList() const {
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    auto* list = sub ? qobject_cast<platform::ListWindow*>(sub->widget()) : nullptr;
    return list && list->findBar() ? list : nullptr;
}

void Main::fillWindowMenu() {
    m_windowMenu->clear();
    QAction* tile = addEntry(m_windowMenu, QStringLiteral("T&ile"), QStringLiteral("TILE"),
                             QStringLiteral("Make all open windows visible"));
    QAction* cascade = addEntry(m_windowMenu, QStringLiteral("&Cascade"), QStringLiteral("CASCADE"),
                                QStringLiteral("Stack all open windows"));
    QAction* arrange = addEntry(m_windowMenu, QStringLiteral("&Arrange Icons"), QStringLiteral("ARRANGE"),
                                QStringLiteral("Align all window icons"));
    connect(tile, &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);
    connect(cascade, &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    connect(arrange, &QAction::triggered, this, &Main::arrangeIcons);

    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowMenu->addSeparator();
    auto* group = new QActionGroup(m_windowMenu);
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        QString title = window->windowTitle().trimmed();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* entry = m_windowMenu->addAction(text);
        entry->setCheckable(true);
        entry->setChecked(window == m_mdi->activeSubWindow());
        group->addAction(entry);
        QPointer<QMdiSubWindow> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
    }
}

void Main::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Zone 1 is the bar's own message area, where the menu tips show; zone 2 is kept free.
    auto* zone2 = new QLabel(this);
    zone2->setObjectName(QStringLiteral("StatusZone2"));
    m_dateZone = new QLabel(this);
    m_dateZone->setObjectName(QStringLiteral("StatusZone3"));
    m_timeZone = new QLabel(this);
    m_timeZone->setObjectName(QStringLiteral("StatusZone4"));
    const QFontMetrics fm(font());
    zone2->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * 8);
    m_dateZone->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Wednesday, September 30, 2000")) + 8);
    m_timeZone->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("12:00PM")) + 12);
    m_timeZone->setAlignment(Qt::AlignCenter);
    bar->addPermanentWidget(zone2);
    bar->addPermanentWidget(m_dateZone);
    bar->addPermanentWidget(m_timeZone);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("ClockTimer"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &Main::refreshClock);
}

void Main::refreshClock() {
    const ClockTexts texts = clockTexts(m_clock());
    // Leading blanks of the time are part of its text; a label would otherwise show them too narrow.
    m_dateZone->setText(texts.date);
    m_timeZone->setText(texts.time);
}

void Main::open() {
    if (m_opened)
        return;
    if (m_services.messages)
        m_services.messages->registerProcedure(procedureName());
    m_session.request = platform::Request::None;
    m_session.response = platform::Response::None;
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, procedureName());
    m_helpLink = new platform::HelpLink(*this, m_services.help, helpTopic());
    refreshClock();
    m_clockTimer->start();
    show();
    m_opened = true;
    if (m_splashOnOpen) {
        // The frame is painted first, then the splash screen is built over it. A frame that is not
        // painted soon (one restored minimized) gets its splash screen all the same.
        auto splashOnce = std::make_shared<bool>(false);
        auto openOnce = [this, splashOnce] {
            if (!std::exchange(*splashOnce, true) && m_opened)
                openSplash();
        };
        static_cast<PictureArea*>(m_mdi)->whenPainted(
            [this, openOnce] { QTimer::singleShot(0, this, openOnce); });
        QTimer::singleShot(kSplashAtTheLatest, this, openOnce);
    }
}

QMdiSubWindow* Main::openList(const ListLauncher& launcher) {
    if (!launcher)
        return nullptr;
    QWidget* window = launcher(m_services, m_newSession());
    if (!window)
        return nullptr;
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(window->windowIcon().isNull() ? windowIcon() : window->windowIcon());
    window->show();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

QMdiSubWindow* Main::importFoods(const QString& path) {
    if (!m_launchers.importFoods)
        return nullptr;
    const ListLauncher launcher = [this, path](platform::Services& services,
                                               std::unique_ptr<platform::Session> session) {
        return m_launchers.importFoods(services, std::move(session), path);
    };
    QMdiSubWindow* sub = openList(launcher);
    refreshListsWhenClosed(sub ? sub->widget() : nullptr);
    return sub;
}

void Main::refreshListsWhenClosed(QObject* importWindow) {
    // Once an import window is gone, whatever it stored shows in the lists; after the event loop's turn,
    // so that nothing runs while the frame itself is being taken down.
    if (importWindow)
        connect(importWindow, &QObject::destroyed, this,
                [this] { QTimer::singleShot(0, this, &Main::refreshLists); });
}

void Main::refreshLists() {
    // Each list reads its own session, which does not see another window's import; a list whose form is
    // open keeps its rows until the form returns, so the record being edited stays in its buffer.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* window = qobject_cast<platform::ListWindow*>(sub->widget());
        if (window && !window->list().formOpen())
            window->list().refresh();
    }
}

void Main::exportFoods(const QString& path) {
    if (!m_launchers.exportFoods)
        return;
    const std::unique_ptr<platform::Session> session = m_newSession();
    const QString failure = m_launchers.exportFoods(*session, path);
    if (!failure.isEmpty()) {
        if (m_services.messages)
            m_services.messages->notice(QStringLiteral("Export Foods"), failure);
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("Every food was written to %1").arg(QDir::toNativeSeparators(path)), 10000);
}

void Main::openSplash() {
    auto* splash = new SplashScreen(m_services, m_newSession(), this);
    splash->open();
}

void Main::arrangeIcons() {
    // Minimized document windows line up from the bottom left, row above row.
    const QRect area = m_mdi->viewport()->rect();
    int x = 0;
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        window->move(x, y - size.height());
        x += size.width();
    }
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            widget && widget->window() == this) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (QMdiSubWindow* active = m_mdi->activeSubWindow())
                    active->close();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_opened && !m_inTray && isMinimized())
        // Hiding while the window engine is still minimizing the window confuses some desktops.
        QTimer::singleShot(0, this, &Main::hideToTray);
}

void Main::hideToTray() {
    if (m_inTray || !isMinimized() || !isVisible() || !m_services.tray)
        return;
    if (!m_services.tray->addIcon(windowIcon(), trayTip()))
        return; // no tray: the frame stays minimized where the desktop shows it
    m_inTray = true;
    connect(m_services.tray, &platform::TrayLink::doubleClicked, this, &Main::restoreFromTray,
            Qt::UniqueConnection);
    connect(m_services.tray, &platform::TrayLink::displayChosen, this, &Main::restoreFromTray,
            Qt::UniqueConnection);
    hide();
}

void Main::restoreFromTray() {
    if (!m_inTray)
        return;
    m_inTray = false;
    m_services.tray->removeIcon();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Main::closeEvent(QCloseEvent* event) {
    if (m_inTray)
        restoreFromTray();
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isVisible()) {
            // A document window that is still busy (a form waiting for an answer) keeps the frame open.
            event->ignore();
            return;
        }
    for (SplashScreen* splash : findChildren<SplashScreen*>(Qt::FindDirectChildrenOnly))
        splash->close();
    if (m_opened) {
        if (m_services.settings)
            m_services.settings->saveWindow(*this, procedureName());
        if (m_services.messages)
            m_services.messages->unregisterProcedure(procedureName());
    }
    delete m_helpLink;
    m_clockTimer->stop();
    m_session.response = platform::Response::Cancelled;
    if (m_services.tray)
        m_services.tray->removeIcon();
    event->accept();
    m_opened = false;
    emit closed();
}

} // namespace nm::shell
