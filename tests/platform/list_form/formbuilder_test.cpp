// The form builder's controls and list buttons, and the status-bar text that follows the focus.
#include "platform/formbuilder.h"
#include "platform/listwindow.h"
#include "platform/statustip.h"
#include "platform/updateform.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace nm::platform;

namespace {

TEST(FormBuilder, NamesAndPlacesControlsInDialogUnits) {
    QWidget window;
    const DialogUnits du(windowFont());
    const FormBuilder form(&window, du);

    QLabel* prompt = form.label(QStringLiteral("STRINGDESC"), QStringLiteral("Longer desc:"), 18, 42);
    EXPECT_EQ(prompt->parentWidget(), &window);
    EXPECT_EQ(prompt->objectName(), QStringLiteral("STRINGDESC"));
    EXPECT_EQ(prompt->text(), QStringLiteral("Longer desc:"));
    // A prompt takes the size of its text at its place.
    EXPECT_EQ(prompt->pos(), QPoint(du.x(18), du.y(42)));
    EXPECT_EQ(prompt->size(), prompt->sizeHint());

    QLineEdit* edit = form.edit(QStringLiteral("GRP:DESCRIPTION"), 64, 40, 212, 12);
    EXPECT_EQ(edit->geometry(), du.rect(64, 40, 212, 12));

    // The list buttons by their usual names; a blank text leaves a button out.
    const ListButtons buttons = form.listButtons({.insert = {QStringLiteral("&Add"), 24, 150},
                                                  .remove = {QStringLiteral("&Delete"), 132, 150, 60, 16}});
    ASSERT_NE(buttons.insert, nullptr);
    ASSERT_NE(buttons.remove, nullptr);
    EXPECT_EQ(buttons.change, nullptr);
    EXPECT_EQ(buttons.select, nullptr);
    EXPECT_EQ(buttons.close, nullptr);
    EXPECT_EQ(buttons.insert->objectName(), QStringLiteral("INSERT"));
    EXPECT_EQ(buttons.insert->text(), QStringLiteral("&Add"));
    EXPECT_EQ(buttons.insert->geometry(), du.rect(24, 150, 50, 14));
    EXPECT_EQ(buttons.remove->objectName(), QStringLiteral("DELETE"));
    EXPECT_EQ(buttons.remove->geometry(), du.rect(132, 150, 60, 16));
    EXPECT_EQ(window.findChildren<QPushButton*>().size(), 2);
}

TEST(StatusTipOnFocus, StatusBarShowsTheTipWhileTheControlHasTheFocus) {
    QMainWindow frame;
    auto* centre = new QWidget(&frame);
    frame.setCentralWidget(centre);
    auto* tipped = new QLineEdit(centre);
    auto* other = new QLineEdit(centre);
    other->move(0, 40);
    StatusTipOnFocus::install(tipped, QStringLiteral("Food Name"));
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Whatever showing the window put there (the pointer may rest on the control) is gone first.
    other->setFocus(Qt::TabFocusReason);
    frame.statusBar()->showMessage(QStringLiteral("Ready"));

    tipped->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame.statusBar()->currentMessage() == QStringLiteral("Food Name"); }));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.statusBar()->currentMessage().isEmpty(); }));
    EXPECT_EQ(tipped->statusTip(), QStringLiteral("Food Name"));
}

} // namespace
