#pragma once
// Shared set-up for list and form window tests: a fresh data directory, scripted messages, a settings
// file inside the directory and a help viewer that records what it was asked to show.

#include "platform/helpviewer.h"
#include "platform/listwindow.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/settings.h"
#include "platform/updateform.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/view.h"
#include "support/scriptedmessages.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "support/seed.h"
#include "support/windowtest.h"

#include <memory>

namespace nm::testing {

struct GroupRow {
    qint32 id;
    QString type;
    QString description;
    bool operator==(const GroupRow& o) const {
        return id == o.id && type == o.type && description == o.description;
    }
};

inline std::ostream& operator<<(std::ostream& os, const GroupRow& r) {
    return os << '{' << r.id << ", \"" << r.type.toStdString() << "\", \"" << r.description.toStdString()
              << "\"}";
}

class WindowTest : public nm::testing::WindowTestBase {
protected:
    // What GROUP.TPS holds, read through a session of its own, in ID order.
    QVector<GroupRow> storedGroups() {
        platform::Session reader(messages, dir.path());
        QVector<GroupRow> out;
        for (const store::Record& r :
             storedRecords(reader.store(), store::TableId::Group, store::keys::Group::KEYID))
            out.append({r.integer(store::fields::Group::KEYIDGROUP), r.text(store::fields::Group::TYPE),
                        r.text(store::fields::Group::DESCRIPTION)});
        return out;
    }

    // Stores a group directly, as another program would have.
    qint32 addGroup(const QString& type, const QString& description) {
        platform::Session writer(messages, dir.path());
        return storeGroup(writer.store(), type, description);
    }

    void addFood(const QString& name, qint32 groupId) {
        platform::Session writer(messages, dir.path());
        FoodRow food;
        food.name = name;
        food.groupId = groupId;
        storeFood(writer.store(), food);
    }

    QStringList titles() const { return messages.titles(); }
};

// The texts of one column of a list, top to bottom.
inline QStringList columnTexts(platform::ListControl& list, int column) {
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.model().index(r, column).data().toString();
    return out;
}

// Activation reaches a new window asynchronously; wait until it really has the keyboard.
inline bool waitActive(QWidget* window, bool activate = true) {
    if (activate)
        window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 3000);
}

// A double-click as the desktop delivers it: press and release, then the double-click press and release.
inline void doubleClickRow(QAbstractItemView* view, int row) {
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

inline QString highlightedText(platform::ListControl& list, int column = 0) {
    const int row = list.currentRow();
    return row < 0 ? QStringLiteral("<none>") : list.model().index(row, column).data().toString();
}

} // namespace nm::testing
