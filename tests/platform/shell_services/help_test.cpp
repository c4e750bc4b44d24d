// Help topics, the help window over the program's own pages, and F1/F12 through a window's help link.
#include "platform/helpviewer.h"
#include "support/fakeservices.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace nm::platform;

namespace {

// Each row pairs a topic with the page helpPageOf must return: the text after "::" loses one
// leading slash but keeps case and any "#" anchor, while e.g. "nutrimap.chm" and "" both give an
// empty page and "introduction.htm", with no "::", comes back unchanged.
TEST(HelpTopics, PageNamedByTopic) {
    const struct {
        const char* topic;
        const char* page;
    } cases[] = {
        {"Nutrimap.chm::/introduction.htm", "introduction.htm"},
        {"nutrimap.chm::searching_the_list.htm", "searching_the_list.htm"},
        {"Nutrimap.chm::/adding_or_changing_items.htm#ditto", "adding_or_changing_items.htm#ditto"},
        {"nutrimap.chm", ""},
        {"", ""},
        {"introduction.htm", "introduction.htm"},
    };
    // The topic is streamed into the failure message so a failing row names itself instead of only
    // showing two strings.
    for (const auto& c : cases)
        EXPECT_EQ(helpPageOf(QString::fromLatin1(c.topic)), QString::fromLatin1(c.page)) << c.topic;
}

// The window must exist and be visible after the first showTopic; ASSERT_NE stops the test before
// a null window would be dereferenced below.
TEST(HelpWindowViewer, ShowsOurPagesAndReportsAMissingOne) {
    HelpWindowViewer viewer;
    viewer.showTopic(QStringLiteral("Nutrimap.chm::/introduction.htm"));
    ASSERT_NE(viewer.window(), nullptr);
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.browser()->documentTitle(), QStringLiteral("Introduction"));

    // Reuses the same viewer and window: an upper-case page name still finds its page, and an
    // empty topic shows the contents page.
    const struct {
        const char* topic;
        const char* title;
    } pages[] = {{"Nutrimap.chm::/SEARCHING_THE_LIST.HTM", "Searching the list"},
                 {"Nutrimap.chm::/adding_or_changing_items.htm", "Adding or changing items"},
                 {"Nutrimap.chm::/importing_and_exporting_foods.htm", "Importing and exporting foods"},
                 {"", "Nutrimap Help: Contents"}};
    for (const auto& p : pages) {
        viewer.showTopic(QString::fromLatin1(p.topic));
        EXPECT_EQ(viewer.browser()->documentTitle(), QString::fromLatin1(p.title)) << p.topic;
        // More than 200 characters of text shows that a real page was loaded, not merely a page
        // that carries the right title.
        EXPECT_GT(viewer.browser()->document()->toPlainText().size(), 200) << p.topic;
    }

    // For an unknown page the browser shows text that names the requested page and says it was not
    // found, instead of failing silently.
    viewer.showTopic(QStringLiteral("Nutrimap.chm::/no_such_page.htm"));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("no_such_page.htm")));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("not found")));
}

// Escape only hides the window: the same window pointer is checked again after showContents, so
// the viewer must reuse it rather than rebuild it.
TEST(HelpWindowViewer, EscapeClosesTheWindowAndF1BringsItBack) {
    HelpWindowViewer viewer;
    viewer.showContents();
    ASSERT_NE(viewer.window(), nullptr);
    // The key click goes to the active window, so the test waits until the help window really has
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.window()));
    QTest::keyClick(viewer.browser(), Qt::Key_Escape);
    // Hiding may be delivered through the event loop, so the check polls with qWaitFor instead of
    // testing once right after the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.window()->isVisible(); }));
    viewer.showContents();
    EXPECT_TRUE(viewer.window()->isVisible());
}

// Every topic page must be linked from the contents; a plain substring search of toHtml finds the
// page names inside the link targets.
TEST(HelpWindowViewer, ContentsLinksLeadToEveryTopicPage) {
    HelpWindowViewer viewer;
    viewer.showContents();
    const QString html = viewer.browser()->toHtml();
    for (const char* page : {"introduction.htm", "searching_the_list.htm", "adding_or_changing_items.htm",
                             "importing_and_exporting_foods.htm"})
        EXPECT_TRUE(html.contains(QString::fromLatin1(page))) << page;
}

// Each test gets a shown, active window holding two line edits. viewer is declared before window,
// so it is destroyed after it and outlives whatever the window still holds.
class HelpLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        plain = new QLineEdit(&window);
        special = new QLineEdit(&window);
        layout->addWidget(plain);
        layout->addWidget(special);
        window.show();
        window.activateWindow();
        // If the window never becomes active, key clicks would not reach the focused control, so
        // the ASSERT ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    FakeHelpViewer viewer;
    QWidget window;
    QLineEdit* plain = nullptr;
    QLineEdit* special = nullptr;
};

// F1 on plain, which has no topic of its own, gives the window's topic; F12 on special gives its
// control topic; Shift+F1 records nothing, which leaves exactly two topics.
TEST_F(HelpLinkTest, F1AndF12ShowTheFocusedControlsTopicElseTheWindows) {
    auto* link = new HelpLink(window, &viewer, QStringLiteral("Nutrimap.chm::/searching_the_list.htm"));
    link->setControlTopic(special, QStringLiteral("Nutrimap.chm::/adding_or_changing_items.htm"));
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    special->setFocus();
    QTest::keyClick(special, Qt::Key_F12);
    QTest::keyClick(special, Qt::Key_F1, Qt::ShiftModifier); // not help
    EXPECT_EQ(viewer.topics, QStringList({QStringLiteral("Nutrimap.chm::/searching_the_list.htm"),
                                          QStringLiteral("Nutrimap.chm::/adding_or_changing_items.htm")}));

    // With the link gone, F1 must reach the viewer no more, so the count stays at 2.
    delete link; // the window closing removes its link
    QTest::keyClick(plain, Qt::Key_F1);
    EXPECT_EQ(viewer.topics.size(), 2);
}

// A link made without a topic still sends the viewer a topic on F1, one that helpPageOf maps to an
// empty page, which the viewer shows as the contents.
TEST_F(HelpLinkTest, WindowWithoutTopicShowsContents) {
    new HelpLink(window, &viewer);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    ASSERT_EQ(viewer.topics.size(), 1);
    EXPECT_TRUE(helpPageOf(viewer.topics.first()).isEmpty());
}

// The nearest link up the parent chain decides: field inside inner gets the inner topic, plain
// outside it gets the outer one, in the order of the two presses.
TEST_F(HelpLinkTest, InnerWindowsLinkWinsOverTheOuterOne) {
    new HelpLink(window, &viewer, QStringLiteral("Nutrimap.chm::/introduction.htm"));
    auto* inner = new QWidget(&window);
    auto* field = new QLineEdit(inner);
    // window.layout() is the QVBoxLayout that SetUp created, so inner is placed below the two line
    // edits.
    window.layout()->addWidget(inner);
    new HelpLink(*inner, &viewer, QStringLiteral("Nutrimap.chm::/searching_the_list.htm"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F1);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    EXPECT_EQ(viewer.topics, QStringList({QStringLiteral("Nutrimap.chm::/searching_the_list.htm"),
                                          QStringLiteral("Nutrimap.chm::/introduction.htm")}));
}

} // namespace
