// The main frame: its menu tree, status-bar clock, list windows in sessions of their own, closing, help
// and the tray.
#include "shelltesting.h"

#include "foods/foodimport.h"
#include "foods/foodimportwindow.h"
#include "platform/dialogunits.h"
#include "platform/findbar.h"
#include "platform/listwindow.h"
#include "platform/updateform.h"
#include "shell/launchers.h"
#include "shell/mainframe.h"
#include "shell/splashscreen.h"

#include <gtest/gtest.h>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace nm;
using nm::shell::ListLaunchers;
using nm::shell::Main;

namespace {

// A stand-in list window: it owns its session, as the real lists do, and can refuse to close.
class FakeList : public QWidget {
public:
    // The close callback runs before the window decides to refuse or accept. It therefore sees the
    // state at the moment the frame asks it to close.
    FakeList(std::unique_ptr<platform::Session> own, const QString& title, std::function<void()> onClose = {})
        : session(std::move(own)), m_onClose(std::move(onClose)) {
        setWindowTitle(title);
    }
    std::unique_ptr<platform::Session> session;
    bool refuseClose = false;

protected:
    // Ignoring the event keeps the window open and makes the frame's close fail.
    void closeEvent(QCloseEvent* event) override {
        if (m_onClose)
            m_onClose();
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    std::function<void()> m_onClose;
};

class MainTest : public ::testing::Test {
protected:
    // Each food list built records its session and its window. Tests can then check that every
    // list got a session of its own and that the session goes with the window.
    void SetUp() override {
        launchers.foods = [this](platform::Services& services, std::unique_ptr<platform::Session> session) {
            // The frame hands the launcher the program's own services object.
            EXPECT_EQ(&services, &program.services);
            sessions.append(session.get());
            // The callback notes whether the frame's Maximize entry was already written when this
            // list was asked to close; it must never have been.
            auto* list = new FakeList(std::move(session), QStringLiteral("Browse Foods... "), [this] {
                // The frame's own position is saved only after its document windows have closed.
                savedBeforeListClosed =
                    savedBeforeListClosed || program.entry("Main", "Maximize").has_value();
            });
            lists.append(list);
            return list;
        };
        // This launcher builds nothing, so the frame must open no window for it. The recipes
        // launcher stays unset unless a test sets it.
        launchers.groups = [](platform::Services&, std::unique_ptr<platform::Session>) -> QWidget* {
            return nullptr;
        };
        frame = std::make_unique<Main>(program.services, firstSession, launchers);
        // Each list gets a fresh session from this factory. The splash screen is off, and the
        // clock reads `now`, which a test may change.
        frame->setSessionFactory([this] { return program.newSession(); });
        frame->setSplashOnOpen(false);
        frame->setClock([this] { return now; });
    }
    // Searches every descendant of the menu bar by object name and returns null when none matches.
    QAction* action(const char* useName) const {
        return frame->menuBar()->findChild<QAction*>(QString::fromLatin1(useName));
    }
    // Matches a menu bar entry's text including its ampersand, as in "&File".
    QMenu* menuNamed(const QString& title) const {
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    // The status-bar zones are labels named StatusZone3, StatusZone4 and so on.
    QString zone(const char* name) const {
        return frame->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    shelltest::FakeProgram program;
    platform::Session firstSession{program.messages, program.dir.path()};
    ListLaunchers launchers;
    QList<platform::Session*> sessions;
    QList<QPointer<FakeList>> lists;
    bool savedBeforeListClosed = false;
    // A fixed time for the clock, so the status zones have known texts.
    QDateTime now{QDate(2007, 1, 7), QTime(9, 5)};
    std::unique_ptr<Main> frame;
};

TEST_F(MainTest, FrameWindowProperties) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nutrimap"));
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_EQ(frame->font().pointSize(), 8);
    const platform::DialogUnits du(frame->font());
    // The frame is sized in dialog units of its 8-point font: 643 by 397.
    EXPECT_EQ(frame->size(), du.size(643, 397));
    EXPECT_NE(qobject_cast<QMdiArea*>(frame->centralWidget()), nullptr);
}

TEST_F(MainTest, MenuTreeTextsUseNamesAndTips) {
    // One row per menu entry: the menu's title, the entry's text, its object name and its status
    // tip.
    const struct {
        const char* menu;
        const char* text;
        const char* useName;
        const char* tip;
    } entries[] = {
        {"&File", "P&rint Setup...", "PRINTSETUP", "Setup Printer"},
        {"&File", "E&xit", "EXIT", "Exit this application"},
        {"&File", "&Import Foods...", "IMPORTFOODS", "Add or update foods from a CSV file or a spreadsheet"},
        {"&File", "&Export Foods...", "EXPORTFOODS", "Write every food to a CSV file or a spreadsheet"},
        {"&File", "Export Re&cipes...", "EXPORTRECIPES",
         "Write every recipe to a file other recipe programs read"},
        {"&File", "Import Reci&pes...", "IMPORTRECIPES", "Add the recipes of a recipe file"},
        {"&File", "&Back Up Data...", "BACKUPDATA", "Keep a copy of all your data in one file"},
        {"&File", "R&estore Data...", "RESTOREDATA",
         "Put the data of a backup in place of the data you have"},
        {"&Edit", "&Find...", "FIND", "Find in the list by any part of its text"},
        {"&Recipes and Lists", "Browse &Recipe List", "RECIPIESBROWSERECEPIELIST", ""},
        {"&Recipes and Lists", "Browse &Food List", "LISTANDMAINTAINMAINTAINFOODLIST", ""},
        {"&Recipes and Lists", "Maintain Food &Group List", "BROWSEMAINTAINJOBSLIST", ""},
        {"&Recipes and Lists", "Household &Meals", "HOUSEHOLDMEALS",
         "Which recipes suit every member of the household"},
        {"&Recipes and Lists", "Maintain &Household", "BROWSEMAINTAINHOUSEHOLD",
         "The members of the household and their blood types"},
        {"&Window", "T&ile", "TILE", "Make all open windows visible"},
        {"&Window", "&Cascade", "CASCADE", "Stack all open windows"},
        {"&Window", "&Arrange Icons", "ARRANGE", "Align all window icons"},
        {"&Help", "&Contents", "HELPINDEX", "View the contents of the help file"},
        {"&Help", "&About", "HELPABOUT", ""},
    };
    for (const auto& e : entries) {
        QMenu* menu = menuNamed(QString::fromLatin1(e.menu));
        ASSERT_NE(menu, nullptr) << e.menu;
        QAction* a = menu->findChild<QAction*>(QString::fromLatin1(e.useName));
        // findChild sees only the menu's children. An action owned elsewhere but added to the menu
        // is found through the menu's action list instead.
        if (!a)
            for (QAction* candidate : menu->actions())
                if (candidate->objectName() == QLatin1String(e.useName))
                    a = candidate;
        ASSERT_NE(a, nullptr) << e.useName;
        // The action must be in the menu itself, not merely somewhere below it.
        EXPECT_TRUE(menu->actions().contains(a)) << e.useName;
        EXPECT_EQ(a->text(), QString::fromLatin1(e.text));
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(e.tip)) << e.useName;
    }

    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({QStringLiteral("&File"), QStringLiteral("&Edit"),
                                   QStringLiteral("&Recipes and Lists"), QStringLiteral("&Window"),
                                   QStringLiteral("&Help")}));
    EXPECT_EQ(menuNamed(QStringLiteral("&Edit"))->objectName(), QStringLiteral("EDITMENU"));
    EXPECT_EQ(action("FIND")->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(menuNamed(QStringLiteral("&File"))->objectName(), QStringLiteral("FILEMENU"));
    EXPECT_EQ(menuNamed(QStringLiteral("&Recipes and Lists"))->objectName(), QStringLiteral("RECIPIES"));
    EXPECT_EQ(menuNamed(QStringLiteral("&Window"))->menuAction()->statusTip(),
              QStringLiteral("Create and Arrange windows"));
    EXPECT_EQ(menuNamed(QStringLiteral("&Help"))->menuAction()->statusTip(), QStringLiteral("Windows Help"));

    // Separators where the tree has them.
    auto shape = [](QMenu* menu) {
        QStringList s;
        for (QAction* a : menu->actions())
            s << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return s;
    };
    EXPECT_EQ(
        shape(menuNamed(QStringLiteral("&File"))),
        QStringList({QStringLiteral("PRINTSETUP"), QStringLiteral("-"), QStringLiteral("EXIT"),
                     QStringLiteral("-"), QStringLiteral("IMPORTFOODS"), QStringLiteral("EXPORTFOODS"),
                     QStringLiteral("-"), QStringLiteral("EXPORTRECIPES"), QStringLiteral("IMPORTRECIPES"),
                     QStringLiteral("-"), QStringLiteral("BACKUPDATA"), QStringLiteral("RESTOREDATA")}));
    // Every entry of the menu has a mnemonic. Export Foods and Restore Data share their E, as their texts
    // are given; every other letter is the entry's own, so Alt and the letter choose it at once.
    QStringList keys;
    // The letter after the first ampersand is each entry's mnemonic, lowercased so that case does
    // not count.
    for (QAction* a : menuNamed(QStringLiteral("&File"))->actions()) {
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        if (!a->isSeparator() && amp >= 0)
            keys << a->text().mid(amp + 1, 1).toLower();
    }
    EXPECT_EQ(keys, QStringList({QStringLiteral("r"), QStringLiteral("x"), QStringLiteral("i"),
                                 QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("p"),
                                 QStringLiteral("b"), QStringLiteral("e")}));
    EXPECT_EQ(shape(menuNamed(QStringLiteral("&Recipes and Lists"))),
              QStringList({QStringLiteral("RECIPIESBROWSERECEPIELIST"), QStringLiteral("-"),
                           QStringLiteral("LISTANDMAINTAINMAINTAINFOODLIST"), QStringLiteral("-"),
                           QStringLiteral("BROWSEMAINTAINJOBSLIST"), QStringLiteral("-"),
                           QStringLiteral("HOUSEHOLDMEALS"), QStringLiteral("BROWSEMAINTAINHOUSEHOLD")}));
    EXPECT_EQ(shape(menuNamed(QStringLiteral("&Help"))),
              QStringList({QStringLiteral("HELPINDEX"), QStringLiteral("-"), QStringLiteral("HELPABOUT")}));
}

TEST_F(MainTest, EditFindOpensTheFindBarOfTheActiveListWindowThatHasOne) {
    // The program's real launchers are used, so the list windows have real find bars.
    Main real(program.services, firstSession, shell::programLaunchers());
    real.setSplashOnOpen(false);
    real.open();
    auto* find = real.menuBar()->findChild<QAction*>(QStringLiteral("FIND"));
    ASSERT_NE(find, nullptr);
    // With no window open, Find is disabled.
    EXPECT_FALSE(find->isEnabled());
    QMenu* listMenu = nullptr;
    for (QAction* a : real.menuBar()->actions())
        if (a->text() == QStringLiteral("&Recipes and Lists"))
            listMenu = a->menu();
    ASSERT_NE(listMenu, nullptr);
    // Triggers the entry and returns the window that became active.
    auto choose = [&](const char* useName) {
        for (QAction* a : listMenu->actions())
            if (a->objectName() == QLatin1String(useName))
                a->trigger();
        return real.mdiArea()->activeSubWindow();
    };

    QMdiSubWindow* foods = choose("LISTANDMAINTAINMAINTAINFOODLIST");
    ASSERT_NE(foods, nullptr);
    auto* foodList = qobject_cast<platform::ListWindow*>(foods->widget());
    ASSERT_NE(foodList, nullptr);
    // Find's state follows window activation, so the frame must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&real));
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(foodList->findBar()->isVisible());
    // Ctrl+F from the list, where the list's own keys are.
    QTest::keyClick(foodList->list().view(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(foodList->findBar()->isVisible());
    EXPECT_TRUE(foodList->findBar()->field()->hasFocus());

    // The food group list has no find bar.
    QMdiSubWindow* groups = choose("BROWSEMAINTAINJOBSLIST");
    ASSERT_NE(groups, nullptr);
    EXPECT_NE(groups, foods);
    // The group list has no find bar, so making it active disables Find again.
    EXPECT_FALSE(find->isEnabled());

    QMdiSubWindow* recipes = choose("RECIPIESBROWSERECEPIELIST");
    auto* recipeList = qobject_cast<platform::ListWindow*>(recipes->widget());
    ASSERT_NE(recipeList, nullptr);
    EXPECT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_TRUE(recipeList->findBar()->isVisible());
    real.mdiArea()->closeAllSubWindows();
    real.close();
}

TEST_F(MainTest, HighlightedEntryShowsItsTipInTheStatusBar) {
    frame->open();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Alt+F opens File. The first Down may only highlight Print Setup, so a second Down is sent
    // when Exit is not yet active.
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = menuNamed(QStringLiteral("&File"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); })) << "Alt+F opens the File menu";
    QTest::keyClick(file, Qt::Key_Down);
    if (file->activeAction() != action("EXIT"))
        QTest::keyClick(file, Qt::Key_Down);
    ASSERT_EQ(file->activeAction(), action("EXIT"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Exit this application"));
    // Up skips the separator back to Print Setup, whose tip replaces Exit's.
    QTest::keyClick(file, Qt::Key_Up);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Setup Printer"));
    QTest::keyClick(file, Qt::Key_Escape);
}

TEST_F(MainTest, ClockZonesWrittenBeforeTheLoopAndEverySecond) {
    frame->open();
    // The zones are written during open, before the event loop runs. The day and the hour are
    // padded with a space to two places.
    EXPECT_EQ(zone("StatusZone3"), QStringLiteral("Sunday, January  7, 2007"));
    EXPECT_EQ(zone("StatusZone4"), QStringLiteral(" 9:05AM"));
    EXPECT_EQ(frame->findChild<QTimer*>(QStringLiteral("ClockTimer"))->interval(), 1000);
    // Only the clock changes, and the one-second timer must pick it up within three seconds.
    now = QDateTime(QDate(2007, 1, 8), QTime(12, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return zone("StatusZone4") == QStringLiteral("12:30PM"); }, 3000))
        << zone("StatusZone4").toStdString();
    EXPECT_EQ(zone("StatusZone3"), QStringLiteral("Monday, January  8, 2007"));
}

TEST_F(MainTest, OpeningTakesTheRequestAndNamesTheProcedure) {
    // Open consumes the session's pending request and response, setting both to None, and names
    // Main's procedure in the messages until close.
    firstSession.request = platform::Request::View;
    firstSession.response = platform::Response::Completed;
    frame->open();
    EXPECT_EQ(firstSession.request, platform::Request::None);
    EXPECT_EQ(firstSession.response, platform::Response::None);
    EXPECT_EQ(program.messages.currentProcedure(), Main::procedureName());
    frame->close();
    EXPECT_TRUE(program.messages.currentProcedure().isEmpty());
}

TEST_F(MainTest, EachListOpensInASessionOfItsOwnInsideTheFrame) {
    frame->open();
    // Two triggers give two windows, because the frame does not reuse an open list.
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    ASSERT_EQ(lists.size(), 2);
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_NE(sessions.at(0), sessions.at(1));
    EXPECT_NE(sessions.at(0), &firstSession);
    EXPECT_EQ(lists.at(0)->session.get(), sessions.at(0));
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    // Delete on close lets closing the sub-window destroy the list and the session it owns.
    EXPECT_TRUE(windows.at(0)->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(lists.at(1)->isVisible());

    // Launchers not there yet, or one that builds nothing, change nothing.
    action("RECIPIESBROWSERECEPIELIST")->trigger();
    action("BROWSEMAINTAINJOBSLIST")->trigger();
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 2);

    // The Window menu lists the open windows after its own entries; choosing one activates it.
    QMenu* window = menuNamed(QStringLiteral("&Window"));
    // The Window menu rebuilds its window entries when about to show, so the signal is emitted by
    // hand without showing the menu.
    emit window->aboutToShow();
    QStringList texts;
    for (QAction* a : window->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
              QStringList({QStringLiteral("T&ile"), QStringLiteral("&Cascade"),
                           QStringLiteral("&Arrange Icons"), QStringLiteral("-"),
                           QStringLiteral("&1 Browse Foods..."), QStringLiteral("&2 Browse Foods...")}));
    // Entry 4 is the first window entry, after the three fixed entries and the separator.
    window->actions().at(4)->trigger();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), windows.at(0));

    windows.at(0)->close();
    // Deletion is deferred, so the wait gives the deleted list's QPointer time to go null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lists.at(0).isNull(); }))
        << "the window and its session are gone";
}

TEST_F(MainTest, HouseholdEntriesOpenTheirWindowsInTheFrame) {
    QStringList opened;
    // Each launcher logs its caption and builds a FakeList titled with it, so the calls and the
    // windows made can both be checked.
    auto launcher = [&](const char* caption) {
        return
            [&opened, caption](platform::Services&, std::unique_ptr<platform::Session> session) -> QWidget* {
                opened << QString::fromLatin1(caption);
                return new FakeList(std::move(session), QString::fromLatin1(caption));
            };
    };
    launchers.meals = launcher("Household Meals");
    launchers.members = launcher("Browse Household Members");
    // A frame of its own is built with the household launchers set.
    Main withHousehold(program.services, firstSession, launchers);
    withHousehold.setSplashOnOpen(false);
    withHousehold.open();
    withHousehold.findChild<QAction*>(QStringLiteral("HOUSEHOLDMEALS"))->trigger();
    withHousehold.findChild<QAction*>(QStringLiteral("BROWSEMAINTAINHOUSEHOLD"))->trigger();
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("Household Meals"), QStringLiteral("Browse Household Members")}));
    const QList<QMdiSubWindow*> windows = withHousehold.mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.at(0)->widget()->windowTitle(), QStringLiteral("Household Meals"));
    EXPECT_EQ(windows.at(1)->widget()->windowTitle(), QStringLiteral("Browse Household Members"));
}

TEST_F(MainTest, TilingWindowsThatCannotShrinkKeepsTheFrameSize) {
    // List windows have minimum sizes of their own, set before they reach the frame.
    launchers.recipes = [](platform::Services&, std::unique_ptr<platform::Session> session) -> QWidget* {
        auto* list = new FakeList(std::move(session), QStringLiteral("Browse Recipes..."));
        // The minimum is set before the list reaches the frame, as real lists do.
        list->setMinimumSize(760, 412);
        list->resize(760, 412);
        return list;
    };
    Main wide(program.services, firstSession, launchers);
    wide.setSplashOnOpen(false);
    wide.open();
    const QSize before = wide.size();
    for (int i = 0; i < 2; ++i)
        wide.findChild<QAction*>(QStringLiteral("RECIPIESBROWSERECEPIELIST"))->trigger();
    // Tiling two windows that cannot shrink below 760 by 412 must not make the frame grow to fit
    // them.
    wide.findChild<QAction*>(QStringLiteral("TILE"))->trigger();
    // Lets posted layout events run before the size is read.
    QTest::qWait(50);
    EXPECT_EQ(wide.size(), before);
}

TEST_F(MainTest, ArrangeIconsLinesUpMinimizedWindowsAlongTheBottom) {
    frame->open();
    for (int i = 0; i < 3; ++i)
        action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    // Windows 0 and 2 are minimized and scattered, while window 1 stays normal and is not
    // arranged.
    windows.at(0)->showMinimized();
    windows.at(2)->showMinimized();
    windows.at(0)->move(300, 20);
    windows.at(2)->move(10, 40);
    action("ARRANGE")->trigger();
    const int bottom = frame->mdiArea()->viewport()->height();
    // Arranged icons sit on the viewport's bottom edge, side by side from the left in creation
    // order. Window 0 goes at x 0 and window 2 just past window 0's width.
    EXPECT_EQ(windows.at(0)->geometry().bottom() + 1, bottom);
    EXPECT_EQ(windows.at(2)->geometry().bottom() + 1, bottom);
    EXPECT_EQ(windows.at(0)->x(), 0);
    EXPECT_EQ(windows.at(2)->x(), windows.at(0)->width());
}

TEST_F(MainTest, ClosingClosesListsFirstThenSavesTheFramePosition) {
    frame->open();
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    // A window's place is that of its client area, inside whatever frame the desktop draws.
    frame->setGeometry(QRect(QPoint(24, 30), frame->size()));
    // Exit closes the lists first. The list's close callback left the flag false, which shows no
    // frame entry existed yet.
    action("EXIT")->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(savedBeforeListClosed);
    const platform::DialogUnits du(frame->font());
    EXPECT_EQ(program.entry("Main", "Maximize"), QStringLiteral("No"));
    EXPECT_EQ(program.entry("Main", "Minimize"), QStringLiteral("No"));
    EXPECT_EQ(program.entry("Main", "XPos"), QString::number(du.toX(24)));
    // Width and height are stored in dialog units, so they equal the 643 by 397 the frame opened
    // at.
    EXPECT_EQ(program.entry("Main", "Width"), QStringLiteral("643"));
    EXPECT_EQ(program.entry("Main", "Height"), QStringLiteral("397"));
}

TEST_F(MainTest, AListThatStaysOpenKeepsTheFrameOpen) {
    frame->open();
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    lists.at(0)->refuseClose = true;
    // A list that refuses to close makes the frame's close fail, and nothing is written.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(program.entry("Main", "Maximize").has_value());
    lists.at(0)->refuseClose = false;
    EXPECT_TRUE(frame->close());
}

TEST_F(MainTest, MaximizedWhenClosedOpensMaximized) {
    frame->open();
    frame->showMaximized();
    frame->close();
    EXPECT_EQ(program.entry("Main", "Maximize"), QStringLiteral("Yes"));
    // A maximized frame stores Yes and no position.
    EXPECT_FALSE(program.entry("Main", "XPos").has_value());

    Main again(program.services, firstSession, launchers);
    again.setSplashOnOpen(false);
    again.open();
    // A new frame reading these entries opens maximized.
    EXPECT_TRUE(again.isMaximized());
}

TEST_F(MainTest, HelpKeysContentsAndAbout) {
    frame->open();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // F1 and F12 both open the frame's help topic, and Contents opens the help with an empty
    // topic.
    QTest::keyClick(frame.get(), Qt::Key_F1);
    QTest::keyClick(frame.get(), Qt::Key_F12);
    action("HELPINDEX")->trigger();
    EXPECT_EQ(program.help.topics, QStringList({Main::helpTopic(), Main::helpTopic(), QString()}));
    EXPECT_EQ(Main::helpTopic(), QStringLiteral("Nutrimap.chm::/introduction.htm"));

    action("HELPABOUT")->trigger();
    action("HELPABOUT")->trigger();
    // Each About builds a new splash screen instead of raising the one already there.
    EXPECT_EQ(frame->findChildren<shell::SplashScreen*>().size(), 2)
        << "each About opens another splash screen";
}

TEST_F(MainTest, SplashScreenFollowsTheOpeningOnceTheFrameIsPainted) {
    // How many splash screens there were when the frame's document area was first painted.
    struct FirstPaint : QObject {
        Main* frame = nullptr;
        int splashes = -1;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && splashes < 0)
                splashes = int(frame->findChildren<shell::SplashScreen*>().size());
            return false;
        }
    } firstPaint;
    firstPaint.frame = frame.get();
    frame->mdiArea()->viewport()->installEventFilter(&firstPaint);
    frame->setSplashOnOpen(true);
    frame->open();
    // The splash screen comes after open returns, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->findChildren<shell::SplashScreen*>().size() == 1; }))
        << frame->findChildren<shell::SplashScreen*>().size() << " splash screens";
    // A count of zero at the first paint means the frame was drawn before its splash screen was
    // built.
    EXPECT_EQ(firstPaint.splashes, 0) << "the frame was painted after its splash screen was built";
    frame->mdiArea()->viewport()->removeEventFilter(&firstPaint);
}

TEST_F(MainTest, MinimizeHidesIntoTheTrayAndDoubleClickBringsItBack) {
    frame->open();
    frame->showMinimized();
    // With a tray available, minimizing hides the frame and shows the icon. This can happen after
    // the state change, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.tray.shown; })) << "the frame went into the tray";
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(frame->isInTray());
    EXPECT_EQ(program.tray.tip, QStringLiteral("Nutrimap"));
    EXPECT_FALSE(program.tray.icon.isNull());

    // A double-click on the icon shows the frame again, restored, and removes the icon.
    program.tray.doubleClick();
    EXPECT_FALSE(program.tray.shown);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());

    // Again, this time back through the popup's "Display".
    frame->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.tray.shown; })) << "the frame went into the tray";
    // The popup's first entry does the same as a double-click.
    program.tray.popupMenu()->actions().first()->trigger();
    EXPECT_FALSE(program.tray.shown);
    EXPECT_TRUE(frame->isVisible());

    // A double-click while the frame is shown does nothing.
    program.tray.doubleClick();
    EXPECT_TRUE(frame->isVisible());
    // There are two removals, one for each return from the tray; the double-click on a shown frame
    // removed nothing.
    EXPECT_EQ(program.tray.removeCalls, 2);
}

TEST_F(MainTest, WithoutATrayTheMinimizedFrameStaysWhereItIs) {
    // The tray reports that it has no place for an icon.
    program.tray.available = false;
    frame->open();
    frame->showMinimized();
    QTest::qWait(50);
    // The frame still tries to add an icon. When that fails, it stays minimized and visible.
    EXPECT_GE(program.tray.addCalls, 1);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(frame->isInTray());
}

TEST_F(MainTest, ClosingWhileInTheTrayRemovesTheIconAndShowsTheFrameFirst) {
    frame->open();
    frame->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.tray.shown; })) << "the frame went into the tray";
    // Closing from the tray takes the icon away first and stores the frame as not minimized, with
    // a position.
    frame->close();
    EXPECT_FALSE(program.tray.shown);
    EXPECT_EQ(program.entry("Main", "Minimize"), QStringLiteral("No"));
    EXPECT_TRUE(program.entry("Main", "XPos").has_value());
}

} // namespace

namespace {

// Ctrl+F4 closes the document window in front; the menu shows F1 and Ctrl+Q beside their entries, whose
// texts stay as they were, and Ctrl+Q closes the frame while F1 stays with the help links.
TEST_F(MainTest, DesktopKeysCloseTheWindowInFrontAndShowBesideTheirEntries) {
    frame->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    ASSERT_EQ(lists.size(), 2);
    // The second list is the one in front.
    ASSERT_EQ(frame->mdiArea()->activeSubWindow()->widget(), lists.at(1).data());
    // Ctrl+F4 goes to the active sub-window and closes only that one.
    QTest::keyClick(frame->mdiArea()->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lists.at(1).isNull(); })) << "the window in front stays";
    EXPECT_FALSE(lists.at(0).isNull()) << "the other window closed too";

    EXPECT_EQ(action("HELPINDEX")->text(), QStringLiteral("&Contents"));
    // The shortcut shows beside the entry without changing the entry's text.
    EXPECT_EQ(action("HELPINDEX")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("EXIT")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(action("EXIT")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTest::keyClick(frame.get(), Qt::Key_F1);
    // F1 opens the frame's topic exactly once.
    EXPECT_EQ(program.help.topics, QStringList{Main::helpTopic()}) << "F1 opened the contents, not the topic";
    // "P&rint Setup..." is the system's printer set-up; what it takes is handed on to the windows.
    action("PRINTSETUP")->trigger();
    // Print Setup opens a print dialog named PrintSetupDialog. The services' printer stays null
    // until the dialog is accepted and then points at the frame's printer.
    auto* setup = frame->findChild<QPrintDialog*>(QStringLiteral("PrintSetupDialog"));
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return setup->isVisible(); }));
    EXPECT_EQ(program.services.printer, nullptr) << "handed on before it was set up";
    setup->accept();
    EXPECT_EQ(program.services.printer, frame->printer());

    // Ctrl+Q closes the frame as Exit does, after which the frame no longer counts as opened.
    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }));
    EXPECT_FALSE(frame->isOpened());
}

} // namespace

namespace {

TEST_F(MainTest, ImportFoodsAndExportFoodsWorkOnTheChosenFiles) {
    const ListLaunchers real = shell::programLaunchers();
    launchers.importFoods = real.importFoods;
    launchers.exportFoods = real.exportFoods;
    launchers.foods = real.foods;
    frame = std::make_unique<Main>(program.services, firstSession, launchers);
    frame->setSessionFactory([this] { return program.newSession(); });
    frame->setSplashOnOpen(false);
    frame->open();

    QString answer;
    int asked = 0;
    // Every call is counted, and an empty answer is read as a cancelled dialog.
    frame->setFileChooser([&](const QString&, const QString&, const QString&, bool) {
        ++asked;
        return answer;
    });

    // Cancelled file dialogs do nothing.
    action("IMPORTFOODS")->trigger();
    action("EXPORTFOODS")->trigger();
    EXPECT_EQ(asked, 2);
    // Both dialogs were cancelled, so there is no window and no message.
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(program.messages.entries().isEmpty());

    // The food list, open while the import runs, shows the foods imported.
    action("LISTANDMAINTAINMAINTAINFOODLIST")->trigger();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    QPointer<platform::ListWindow> list =
        qobject_cast<platform::ListWindow*>(frame->mdiArea()->subWindowList().at(0)->widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list().rowCount(), 0);

    answer = program.dir.filePath(QStringLiteral("in.csv"));
    QFile in(answer);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The columns are Name, Group and O, and the one row rates salmon Benefit for O.
    in.write("Name,Group,O\r\nSalmon,Fish,Benefit\r\n");
    in.close();
    action("IMPORTFOODS")->trigger();
    // Importing opens a preview window, active in the frame. The test waits until planned() is
    // true before Import is pressed.
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 2);
    QPointer<foods::FoodImportWindow> preview =
        qobject_cast<foods::FoodImportWindow*>(frame->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview && preview->planned(); }));
    preview->findChild<QPushButton*>(QStringLiteral("IMPORT"))->click();
    // The preview closes itself after importing, and its QPointer goes null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview; }));
    ASSERT_EQ(program.messages.entries().size(), 1);
    EXPECT_EQ(
        program.messages.entries().at(0).text,
        QStringLiteral("Foods added: 1. Foods updated: 0. Foods kept as they were: 0. New food groups: 1."));
    program.messages.clearEntries();
    // The list already open picks up the imported food without being reopened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list && list->list().rowCount() == 1; }));

    answer = program.dir.filePath(QStringLiteral("all.xlsx"));
    action("EXPORTFOODS")->trigger();
    EXPECT_TRUE(program.messages.entries().isEmpty());
    // A successful export reports in the status bar, not in a message box, and shows the path with
    // native separators.
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              QStringLiteral("Every food was written to %1").arg(QDir::toNativeSeparators(answer)));
    platform::Session reader(program.messages, program.dir.path());
    // Reading the exported spreadsheet back through the import planner checks its content. Benefit
    // for O comes back as code 4, and the other types as 0.
    const foods::FoodImportPlan back = foods::planFoodImport(reader.store(), answer);
    ASSERT_TRUE(back.ok()) << back.failure.toStdString();
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.rows.at(0).name, QStringLiteral("Salmon"));
    EXPECT_EQ(back.rows.at(0).group, QStringLiteral("Fish"));
    EXPECT_EQ(back.rows.at(0).codes, (BloodCodes{4, 0, 0, 0}));

    answer = program.dir.filePath(QStringLiteral("no such folder/all.csv"));
    // A folder that does not exist makes the export fail with a message titled Export Foods.
    action("EXPORTFOODS")->trigger();
    ASSERT_EQ(program.messages.entries().size(), 1);
    EXPECT_EQ(program.messages.entries().at(0).title, QStringLiteral("Export Foods"));
    EXPECT_TRUE(program.messages.entries().at(0).text.contains(QStringLiteral("could not be created")));
}

} // namespace
