// The hyperlink and browser, the tray link's popup menu, the desktop drag setting and the text matcher.
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/dialogunits.h"
#include "platform/hyperlink.h"
#include "platform/textmatcher.h"
#include "platform/traylink.h"
#include "support/fakeservices.h"
#include "support/scriptedmessages.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace nm::platform;

namespace {

TEST(Hyperlink, LooksLikeALinkAndOpensItsAddressOnClick) {
    QLabel label(QStringLiteral("https://www.nutrimap.example/"));
    label.resize(200, 20);
    QFont bold = label.font();
    bold.setBold(true);
    // The label starts bold so the test can see Hyperlink clear the bold while styling it as a
    // link.
    label.setFont(bold);
    FakeBrowser browser;
    auto* link = new Hyperlink(label, QUrl(QStringLiteral("https://www.nutrimap.example/")), &browser);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().bold());
    EXPECT_NE(label.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(label.cursor().pixmap().isNull()) << "the program's own hand cursor";

    QSignalSpy opened(link, &Hyperlink::opened);
    label.show();
    // Only the left button opens the address; a right-click reaches no browser.
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_TRUE(browser.opened.isEmpty());
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://www.nutrimap.example/")));
    // With the browser failing, the next click still emits opened, now carrying false.
    browser.succeeds = false;
    QTest::mouseClick(&label, Qt::LeftButton);
    // Two signals for two left clicks, none for the right-click.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.at(0).at(0).toBool());
    EXPECT_FALSE(opened.at(1).at(0).toBool());
}

TEST(DesktopBrowser, ReportsWhenNoBrowserStarts) {
    ScriptedMessages messages;
    DesktopBrowser browser(messages);
    // An empty URL cannot be opened, and the failure is reported as one notice under the browser's
    // failure title.
    EXPECT_FALSE(browser.open(QUrl()));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().first().kind, ScriptedMessages::Kind::Notice);
    EXPECT_EQ(messages.entries().first().title, DesktopBrowser::failureTitle());
}

TEST(TrayLink, PopupHasOnlyDisplayAndChoosingItSignals) {
    FakeTrayLink tray;
    QMenu* menu = tray.popupMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Display"));
    QSignalSpy chosen(&tray, &TrayLink::displayChosen);
    menu->actions().first()->trigger();
    EXPECT_EQ(chosen.size(), 1);
}

TEST(SystemTrayLink, WithoutATrayTheIconIsNotAdded) {
    // The offscreen platform has no notification area, like a desktop without a tray.
    SystemTrayLink tray;
    EXPECT_FALSE(tray.addIcon(QIcon(), QStringLiteral("Nutrimap")));
    EXPECT_FALSE(tray.iconShown());
    // Called with no icon shown; the test only needs it to return.
    tray.removeIcon();
}

TEST(SystemDesktop, ReportsFullWindowDragOffWhereThereIsNoSuchSetting) {
    SystemDesktop desktop;
    // Where the desktop has no such setting it reads off, and setting it off keeps it off.
    EXPECT_FALSE(desktop.fullWindowDrag());
    desktop.setFullWindowDrag(false);
    EXPECT_FALSE(desktop.fullWindowDrag());
}

TEST(TextMatcher, ApproximateMatchesIgnoreCaseAndNeedNotBeWholeWords) {
    TextMatcher matcher;
    EXPECT_EQ(matcher.distance(QStringLiteral("a"), QStringLiteral("a")), -1) << "not set up yet";
    // With the second flag off, distance counts the fewest edits needed to match the pattern
    // anywhere in the text, ignoring case. aple needs one insertion for Apple, xyz differs from
    // any three letters in three, and an empty pattern matches at 0.
    matcher.setUp({true, false});
    const struct {
        const char* pattern;
        const char* text;
        int distance;
    } cases[] = {
        {"apple", "Green APPLE pie", 0}, {"aple", "Apple", 1}, {"brocoli", "Broccoli, raw", 1},
        {"pine", "Pineapple", 0},        {"xyz", "Apple", 3},  {"", "anything", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matcher.distance(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.distance)
            << c.pattern;

    // With the second flag on, the match must cover a whole word. pine in Pineapple now costs 5
    // for the letters left over, while Pine nuts still matches at 0.
    matcher.setUp({true, true});
    EXPECT_EQ(matcher.distance(QStringLiteral("pine"), QStringLiteral("Pineapple")), 5);
    EXPECT_EQ(matcher.distance(QStringLiteral("pine"), QStringLiteral("Pine nuts")), 0);
    matcher.shutDown();
    EXPECT_FALSE(matcher.isSetUp());
}

TEST(DialogUnits, TahomaEightGivesTheMeasuredBaseUnitsAndPositionsRoundTrip) {
    const QFont font = windowFont();
    EXPECT_EQ(font.pointSize(), 8);
    const DialogUnits du(font);
    // Base units depend on the font actually found, so exact figures are checked only when it is
    // Tahoma.
    if (font.family() == QStringLiteral("Tahoma")) {
        EXPECT_EQ(du.baseX(), 6);
        EXPECT_EQ(du.baseY(), 11);
        // Dialog units convert as x times baseX over 4 and y times baseY over 8. 643 times 6 over
        // 4 is 964.5, rounded to 965, and 397 times 11 over 8 is 545.875, rounded to 546.
        EXPECT_EQ(du.size(643, 397), QSize(965, 546));
    }
    // Converting to pixels and back must return every value from 0 to 1999 unchanged, so rounding
    // never shifts a position.
    for (int v = 0; v < 2000; ++v) {
        ASSERT_EQ(du.toX(du.x(v)), v);
        ASSERT_EQ(du.toY(du.y(v)), v);
    }
}

} // namespace
