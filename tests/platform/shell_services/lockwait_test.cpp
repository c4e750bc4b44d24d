// Waiting for a file another process holds locked: the program stays responsive, shows the wait and
// lets the user give it up.
#include "platform/lockwaitwindow.h"
#include "platform/session.h"
#include "store/tablemanager.h"
#include "support/scriptedmessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using nm::platform::LockWaitWindow;
using nm::platform::ScriptedMessages;
using nm::platform::Session;
using nm::store::TableId;

namespace {

QWidget* waitWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Waiting for a File"))
            return w;
    }
    return nullptr;
}

} // namespace

TEST(LockWait, WaitingForALockedFileKeepsTheProgramRunningAndCancelEndsTheOpen) {
    QTemporaryDir tmp;
    ScriptedMessages messages;
    {
        Session first(messages, tmp.path());
        ASSERT_TRUE(first.store().table(TableId::Food).open().ok());
    }
    QProcess holder;
    holder.start(QString::fromUtf8(STORE_HELPER),
                 {QStringLiteral("lock"), tmp.path(), QStringLiteral("FOOD.TPS"), QStringLiteral("60000")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    // The status-bar clock stands for every timer of the program.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(50);

    QString fileText;
    QString timeText;
    int ticksWhenShown = -1;
    QElapsedTimer sinceCancel;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* w = waitWindow();
        if (!w)
            return;
        if (ticksWhenShown < 0)
            ticksWhenShown = ticks;
        const QList<QLabel*> labels = w->findChildren<QLabel*>();
        if (labels.size() == 2) {
            fileText = labels.at(0)->text();
            timeText = labels.at(1)->text();
        }
        // The user watches the clock tick on for a while, then gives up.
        if (ticks - ticksWhenShown >= 30 && !sinceCancel.isValid()) {
            sinceCancel.start();
            w->findChild<QPushButton*>()->click();
        }
    });
    user.start(20);

    Session session(messages, tmp.path());
    QElapsedTimer opening;
    opening.start();
    const nm::store::Result r = session.store().table(TableId::Food).open();
    const qint64 took = opening.elapsed();
    holder.kill();
    holder.waitForFinished(30000);

    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(sinceCancel.isValid()) << "the wait window never showed";
    // The window came up after half a second, not at once, and the clock ticked all along.
    EXPECT_GE(ticksWhenShown, 5);
    EXPECT_GE(ticks, ticksWhenShown + 30);
    EXPECT_EQ(fileText, QStringLiteral("Waiting for FOOD.TPS, which another program or another copy of "
                                       "Nutrimap is using."));
    EXPECT_TRUE(timeText.startsWith(QStringLiteral("Waiting for "))) << timeText.toStdString();
    // Cancel ends the wait at once, long before the busy timeout and lock recovery would.
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_LT(took, 5000 + 10000);
    EXPECT_EQ(waitWindow(), nullptr);
    ASSERT_EQ(messages.entries().size(), 1) << messages.titles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages.entries().at(0).kind, ScriptedMessages::Kind::Fatal);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("File Access Error"));
    EXPECT_EQ(
        messages.entries().at(0).text,
        QStringLiteral("File FOOD.TPS could not be opened.  Error: the wait for the file to be freed was "
                       "cancelled.  Press OK to end this application"));
}

TEST(LockWait, TimeWaitedReadsAsAPersonWouldSayIt) {
    const std::pair<int, const char*> cases[] = {
        {0, "Waiting for 0 seconds"}, {1500, "Waiting for 1 second"}, {12999, "Waiting for 12 seconds"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(LockWaitWindow::timeText(ms), QString::fromUtf8(text)) << ms;
}
