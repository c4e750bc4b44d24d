/*
 * Helpers that write seed records and read them back each open a short-lived session of their own
 * on the fixture's directory. The windows under test run on separate sessions made by newSession.
 * So tests can seed data before a window opens and compare what it stored after it closes. The
 * form helpers follow the chain the user takes, from the recipe list to the recipe form, the
 * ingredient form and the food item form. Each helper returns null when the expected form did not
 * open. The PrintTo overloads make gtest show Qt strings readably in failure messages.
 */
#pragma once
// Set-up shared by the recipe window tests: foods, recipes and ingredient lines stored straight into a
// fresh directory, the recipe list opened on its own session, scripted messages, and ways to reach the
// forms and controls as a user would.

#include "foods/mntfood.h"
#include "platform/dialogunits.h"
#include "platform/listwindow.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/settings.h"
#include "platform/updateform.h"
#include "recipes/brrecepies.h"
#include "recipes/foodlookup.h"
#include "recipes/ingredienttexts.h"
#include "recipes/updingedients.h"
#include "recipes/uprecepies.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/view.h"
#include "support/fakeservices.h"
#include "support/scriptedmessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "support/seed.h"
#include "support/windowtest.h"

#include <memory>

namespace nm::recipes::testing {

using platform::Answer;
using platform::ScriptedMessages;
using store::TableId;

// Every literal the tests compare goes through here, so non-ASCII text keeps its UTF-8 meaning.
inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A plain copy of one recipe record, filled by storedRecipes, so its values outlive the reader
// session.
struct StoredRecipe {
    qint32 id = 0;
    QString name;
    QString summary;
    QStringList rates; // A, B, AB, O
    QString method;
};

// One ingredient line as storedIngredients reads it; recipe and food hold the keys of the recipe
// and the food, and food stays 0 for a line with no food.
struct StoredIngredient {
    qint32 id = 0;
    qint32 recipe = 0;
    qint32 food = 0;
    QString quantity;
    QStringList texts; // benefit, neutral, avoid
    QList<int> copies; // O, A, B, AB
};

// Builds on WindowTestBase, whose messages, dir, services and newSession every helper here uses.
class RecipeWindowTest : public nm::testing::WindowTestBase {
protected:
    // Codes in the order O, A, B, AB.
    qint32 storeFood(const QString& name, int o, int a, int b, int ab, const QString& groupName = QString()) {
        // The writer session lives only for this call, so it is gone before any window opens its
        // own session on the same directory.
        platform::Session writer(messages, dir.path());
        // The seed helper takes the codes as A, B, AB, O, so o moves to the end: storeFood(Apple,
        // 1, 2, 4, 0) passes {Apple, 2, 4, 0, 1, ...}.
        return nm::testing::storeFood(writer.store(), {name, a, b, ab, o, 0, groupName, QString()});
    }

    void deleteFood(qint32 id) {
        platform::Session writer(messages, dir.path());
        // The fetch by the food key loads the record, and remove then deletes it; on failure
        // ASSERT_TRUE returns from this void function.
        ASSERT_TRUE(writer.store().table(TableId::Food).fetch(store::keys::Food::KEYID, {id}).ok());
        ASSERT_TRUE(writer.store().relation(TableId::Food).remove().ok());
    }

    // Rates in the order A, B, AB, O, as the recipe record keeps them.
    qint32 storeRecipe(const QString& name, const QStringList& rates = {}, const QString& method = QString(),
                       const QString& summary = QString()) {
        platform::Session writer(messages, dir.path());
        store::TableManager& table = writer.store().table(TableId::Recepie);
        // The auto-increment key is primed before the buffer is filled, so after the insert the
        // buffer holds the new recipe's number, which is returned.
        EXPECT_TRUE(table.primeAutoInc().ok());
        store::Record& r = table.buffer();
        r.setText(store::fields::Recepie::NAME, name);
        r.setText(store::fields::Recepie::SUMMARY, summary);
        const store::Field fields[4] = {store::fields::Recepie::ARATE, store::fields::Recepie::BRATE,
                                        store::fields::Recepie::ABRATE, store::fields::Recepie::ORATE};
        // Only as many rate fields as are given get set; entries past the fourth are ignored.
        for (int i = 0; i < rates.size() && i < 4; ++i)
            r.setText(fields[i], rates.at(i));
        r.setText(store::fields::Recepie::METHOD, method);
        EXPECT_TRUE(writer.store().relation(TableId::Recepie).insert().ok());
        return r.integer(store::fields::Recepie::KEYIDRECEPIE);
    }

    // An ingredient line as the ingredient form leaves it: the food's codes copied, the texts built.
    qint32 storeIngredient(qint32 recipe, qint32 food, int o, int a, int b, int ab,
                           const QString& quantity = {}) {
        platform::Session writer(messages, dir.path());
        store::TableManager& table = writer.store().table(TableId::RecepieIng);
        EXPECT_TRUE(table.primeAutoInc().ok());
        store::Record& r = table.buffer();
        r.setInteger(store::fields::RecepieIng::KEYIDRECEPIE, recipe);
        r.setInteger(store::fields::RecepieIng::KEYIDFOOD, food);
        r.setText(store::fields::RecepieIng::QUANTITY, quantity);
        r.setInteger(store::fields::RecepieIng::BLOODO, o);
        r.setInteger(store::fields::RecepieIng::BLOODA, a);
        r.setInteger(store::fields::RecepieIng::BLOODB, b);
        r.setInteger(store::fields::RecepieIng::BLOODAB, ab);
        // ingredientTexts takes the codes in the same O, A, B, AB order as the copied fields. The
        // tests expect O 1, A 2, B 4, AB 0 to give benefit B, neutral A and avoid O.
        const IngredientTexts texts =
            ingredientTexts({static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(a),
                             static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(ab)});
        r.setText(store::fields::RecepieIng::BENEFIT, texts.benefit);
        r.setText(store::fields::RecepieIng::NEUTRAL, texts.neutral);
        r.setText(store::fields::RecepieIng::AVOID, texts.avoid);
        EXPECT_TRUE(writer.store().relation(TableId::RecepieIng).insert().ok());
        return r.integer(store::fields::RecepieIng::KEYIDING);
    }

    // Each call opens a fresh reader session, so it sees whatever the windows have stored by then,
    // read through the recipe key.
    QVector<StoredRecipe> storedRecipes() {
        platform::Session reader(messages, dir.path());
        QVector<StoredRecipe> out;
        for (const store::Record& r :
             nm::testing::storedRecords(reader.store(), TableId::Recepie, store::keys::Recepie::KEYID)) {
            // The rates are gathered A, B, AB, O, the order storeRecipe takes them in.
            out.append({r.integer(store::fields::Recepie::KEYIDRECEPIE),
                        r.text(store::fields::Recepie::NAME),
                        r.text(store::fields::Recepie::SUMMARY),
                        {r.text(store::fields::Recepie::ARATE), r.text(store::fields::Recepie::BRATE),
                         r.text(store::fields::Recepie::ABRATE), r.text(store::fields::Recepie::ORATE)},
                        r.text(store::fields::Recepie::METHOD)});
        }
        return out;
    }

    // Reads every ingredient line through its key on a fresh reader session, as storedRecipes
    // does.
    QVector<StoredIngredient> storedIngredients() {
        platform::Session reader(messages, dir.path());
        QVector<StoredIngredient> out;
        for (const store::Record& r : nm::testing::storedRecords(reader.store(), TableId::RecepieIng,
                                                                 store::keys::RecepieIng::KEYID)) {
            out.append(
                {r.integer(store::fields::RecepieIng::KEYIDING),
                 r.integer(store::fields::RecepieIng::KEYIDRECEPIE),
                 r.integer(store::fields::RecepieIng::KEYIDFOOD),
                 r.text(store::fields::RecepieIng::QUANTITY),
                 {r.text(store::fields::RecepieIng::BENEFIT), r.text(store::fields::RecepieIng::NEUTRAL),
                  r.text(store::fields::RecepieIng::AVOID)},
                 {r.integer(store::fields::RecepieIng::BLOODO), r.integer(store::fields::RecepieIng::BLOODA),
                  r.integer(store::fields::RecepieIng::BLOODB),
                  r.integer(store::fields::RecepieIng::BLOODAB)}});
        }
        return out;
    }

    // The lines stored for one recipe (a number reserved for a line being added is in none).
    QVector<StoredIngredient> linesOf(qint32 recipe) {
        QVector<StoredIngredient> out;
        for (const StoredIngredient& i : storedIngredients()) {
            if (i.recipe == recipe)
                out.append(i);
        }
        return out;
    }

    // The request is set on the session before the window is built, and the window then owns the
    // session. Waiting for activation makes later clicks and keys reach the list.
    std::unique_ptr<BrRecepies> openList(platform::Request request = platform::Request::None) {
        auto session = newSession();
        session->request = request;
        auto window = std::make_unique<BrRecepies>(services, std::move(session));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(waitActive(window.get()));
        return window;
    }

    // qobject_cast gives null when openForm returns nothing or another kind of widget. The wait is
    // then skipped, so callers must check for null.
    static UpRecepies* recipeForm(BrRecepies& w) {
        auto* f = qobject_cast<UpRecepies*>(w.list().openForm());
        if (f) {
            EXPECT_TRUE(waitActive(f));
        }
        return f;
    }
    static UpdIngedients* ingredientForm(UpRecepies* f) {
        auto* g = qobject_cast<UpdIngedients*>(f->ingredients().openForm());
        if (g) {
            EXPECT_TRUE(waitActive(g));
        }
        return g;
    }
    // Reaches the food item form that the ingredient form opens when a typed name matches no food.
    static foods::MntFood* foodForm(UpdIngedients* g) {
        auto* m = qobject_cast<foods::MntFood*>(g->foodForm());
        if (m) {
            EXPECT_TRUE(waitActive(m));
        }
        return m;
    }

    // The window is active as the application sees it, so the focus and key events go where a user's
    // would; the platform's own activation can come a little earlier.
    static bool waitActive(QWidget* w) {
        // qWaitFor processes events while it polls, and gives false if its default timeout passes
        // first.
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }
    // Clicks at the button's centre through real mouse events, so the widget's own press handling
    // and focus changes run.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
    template <class W> static W* child(QWidget* w, const char* name) {
        return child<W>(w, QString::fromLatin1(name));
    }
    template <class W> static W* child(QWidget* w, const QString& name) {
        // findChild searches all descendants by object name. A miss is recorded with the name, and
        // null is still returned, so callers must guard.
        W* c = w->findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // Selecting everything first makes the typed text replace the old contents instead of being
    // inserted into them.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Types into the food lookup as a user does, one key at a time.
    static void typeFood(UpdIngedients* g, const QString& text) {
        // Nothing is selected first, so keys land at the cursor and replace any selected
        // completion tail, as a user's typing does.
        g->lookup()->setFocus();
        QTest::keyClicks(g->lookup(), text);
    }

    // The four rating labels of the recipe form, A, B, AB, O.
    static QStringList ratingsShown(UpRecepies* f) {
        // Uses the same order as StoredRecipe::rates, so the two lists compare directly.
        return {f->ratingLabel(BloodType::A)->text(), f->ratingLabel(BloodType::B)->text(),
                f->ratingLabel(BloodType::AB)->text(), f->ratingLabel(BloodType::O)->text()};
    }
    // Takes each row's value in column c from the model's default display role.
    static QStringList column(platform::ListControl& list, int c) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << list.model().index(r, c).data().toString();
        return out;
    }
};

} // namespace nm::recipes::testing

// These overloads sit in Qt's namespace so gtest finds them by argument-dependent lookup. QString
// prints quoted, and QStringList prints its items joined by "|".
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) {
    *os << '"' << t.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE
