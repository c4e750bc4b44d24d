#pragma once
// Set-up shared by the food list and food form tests: foods and groups stored straight into a fresh
// directory, the food list opened on its own session, and ways to reach its controls by name.

#include "foods/browsefood.h"
#include "foods/mntfood.h"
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
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "support/seed.h"
#include "support/windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTabWidget>

namespace nm::testing {

struct StoredFood {
    qint32 id = 0;
    QString name;
    qint32 groupId = 0;
    QString groupName;
    int a = 0, b = 0, ab = 0, o = 0;
    QString notes;
};

// The texts of one column of a list, top to bottom.
inline QStringList columnTexts(platform::ListControl& list, int column) {
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.model().index(r, column).data().toString();
    return out;
}

inline QString highlightedText(platform::ListControl& list, int column = 0) {
    const int row = list.currentRow();
    return row < 0 ? QStringLiteral("<none>") : list.model().index(row, column).data().toString();
}

class FoodWindowTest : public nm::testing::WindowTestBase {
protected:
    qint32 addGroup(const QString& type, const QString& description) {
        platform::Session writer(messages, dir.path());
        return testing::storeGroup(writer.store(), type, description);
    }

    using Food = FoodRow;

    qint32 storeFood(const Food& f) {
        platform::Session writer(messages, dir.path());
        return testing::storeFood(writer.store(), f);
    }

    void renameGroup(qint32 id, const QString& type) {
        platform::Session writer(messages, dir.path());
        store::TableManager& table = writer.store().table(store::TableId::Group);
        ASSERT_TRUE(table.fetch(store::keys::Group::KEYID, {id}).ok());
        table.buffer().setText(store::fields::Group::TYPE, type);
        // Straight through the table: the food keeps the name it was stored with.
        ASSERT_TRUE(table.update().ok());
    }

    // FOOD.TPS in ID order.
    QVector<StoredFood> storedFoods() {
        platform::Session reader(messages, dir.path());
        QVector<StoredFood> out;
        for (const store::Record& r :
             storedRecords(reader.store(), store::TableId::Food, store::keys::Food::KEYID)) {
            out.append({r.integer(store::fields::Food::KEYIDFOOD), r.text(store::fields::Food::NAME),
                        r.integer(store::fields::Food::KEYIDGROUP), r.text(store::fields::Food::GROUPNAME),
                        r.integer(store::fields::Food::BLOODA), r.integer(store::fields::Food::BLOODB),
                        r.integer(store::fields::Food::BLOODAB), r.integer(store::fields::Food::BLOODO),
                        r.text(store::fields::Food::NOTES)});
        }
        return out;
    }

    std::unique_ptr<foods::BrowseFood> openList() {
        auto window = std::make_unique<foods::BrowseFood>(services, newSession());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    template <class W> static W* child(QWidget* w, const char* name) {
        return child<W>(w, QString::fromLatin1(name));
    }
    template <class W> static W* child(QWidget* w, const QString& name) {
        W* c = w->findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // The object name of a rating group's radio button: the field's name and the choice ("FOO:BLOODO:NA").
    static QString ratingChoice(store::Field rating, const char* choice) {
        return rating.name() + QLatin1Char(':') + QLatin1String(choice);
    }

    static foods::MntFood* form(foods::BrowseFood& w) {
        return qobject_cast<foods::MntFood*>(w.list().openForm());
    }
    static foods::MntFood* waitForm(foods::BrowseFood& w) {
        foods::MntFood* f = form(w);
        if (f) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        }
        return f;
    }
    static void click(QWidget* w, const char* name) { click(w, QString::fromLatin1(name)); }
    static void click(QWidget* w, const QString& name) {
        auto* b = child<QAbstractButton>(w, name);
        if (b)
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // Clicking a check box on its label part, as a user does.
    static void clickBox(QWidget* w, const char* name) {
        auto* b = child<QCheckBox>(w, name);
        if (b)
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
};

} // namespace nm::testing
