/*
 * Builds stored records for the household tests and reads them back. Each helper opens its own
 * platform::Session on the test directory and works on one table through its manager and relation,
 * so every write comes from a session other than the one under test. Writers prime the
 * auto-increment key, fill the buffer, insert, and return the key the buffer then holds. Failures
 * are reported with EXPECT in helpers that return a value, and with ASSERT only in a void one,
 * since gtest's ASSERT needs a void function. waitFor and waitActive pump Qt events while they
 * wait.
 */
#pragma once
// Set-up shared by the household window tests: a household of blood types O, A and AB, foods in
// groups, recipes and their ingredient lines stored straight into a fresh directory, and ways to reach
// the windows as a user would.

#include "household/verdicts.h"
#include "platform/updateform.h"
#include "recipes/ingredienttexts.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "support/windowtest.h"

#include <functional>

namespace nm::household::testing {

using store::TableId;

// Converts a UTF-8 literal to QString.
inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Polls the condition, handling events 5 ms at a time. Returns true at once if the condition
// already holds, and false once more than ms milliseconds (20000 by default) have passed.
inline bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Fixture base: messages and dir come from WindowTestBase, and every helper opens its sessions on
// dir's path.
class HouseholdTest : public nm::testing::WindowTestBase {
protected:
    // Returns the new group's key, read from the buffer after insert.
    qint32 storeGroup(const QString& type) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Group);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(store::fields::Group::TYPE, type);
        EXPECT_TRUE(writer.store().relation(TableId::Group).insert().ok());
        return t.buffer().integer(store::fields::Group::KEYIDGROUP);
    }

    // Codes in the order O, A, B, AB.
    qint32 storeFood(const QString& name, BloodCodes codes, qint32 group = 0) {
        // Codes are written to the food's O, A, B, AB fields through kFoodCodes. A group of 0 is
        // stored as given.
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Food);
        EXPECT_TRUE(t.primeAutoInc().ok());
        store::Record& r = t.buffer();
        r.setText(store::fields::Food::NAME, name);
        r.setInteger(store::fields::Food::KEYIDGROUP, group);
        setCodes(r, kFoodCodes, codes);
        EXPECT_TRUE(writer.store().relation(TableId::Food).insert().ok());
        return r.integer(store::fields::Food::KEYIDFOOD);
    }

    // Another user re-rates a food.
    void rateFood(qint32 food, BloodCodes codes) {
        // Fetches by id and writes new codes with update. A failing ASSERT here ends this helper,
        // not the calling test.
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Food);
        ASSERT_TRUE(t.fetch(store::keys::Food::KEYID, {food}).ok());
        setCodes(t.buffer(), kFoodCodes, codes);
        ASSERT_TRUE(writer.store().relation(TableId::Food).update().ok());
    }

    // Rating words in the order A, B, AB, O, as the recipe record keeps them.
    qint32 storeRecipe(const QString& name, const QStringList& words = {}) {
        // The words fill ARATE, BRATE, ABRATE and ORATE in that order. Words past the fourth are
        // ignored, and missing ones leave their fields unset.
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Recepie);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(store::fields::Recepie::NAME, name);
        const store::Field fields[] = {store::fields::Recepie::ARATE, store::fields::Recepie::BRATE,
                                       store::fields::Recepie::ABRATE, store::fields::Recepie::ORATE};
        for (int i = 0; i < words.size() && i < 4; ++i)
            t.buffer().setText(fields[i], words.at(i));
        EXPECT_TRUE(writer.store().relation(TableId::Recepie).insert().ok());
        return t.buffer().integer(store::fields::Recepie::KEYIDRECEPIE);
    }

    // An ingredient line as the ingredient form leaves it, with the codes the food had when chosen.
    qint32 storeLine(qint32 recipe, qint32 food, BloodCodes copied) {
        // The three texts come from ingredientTexts on the copied codes, so they always agree with
        // them. The quantity is always "100 g".
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::RecepieIng);
        EXPECT_TRUE(t.primeAutoInc().ok());
        store::Record& r = t.buffer();
        r.setInteger(store::fields::RecepieIng::KEYIDRECEPIE, recipe);
        r.setInteger(store::fields::RecepieIng::KEYIDFOOD, food);
        r.setText(store::fields::RecepieIng::QUANTITY, s("100 g"));
        setCodes(r, kLineCodes, copied);
        const recipes::IngredientTexts texts = recipes::ingredientTexts(copied);
        r.setText(store::fields::RecepieIng::BENEFIT, texts.benefit);
        r.setText(store::fields::RecepieIng::NEUTRAL, texts.neutral);
        r.setText(store::fields::RecepieIng::AVOID, texts.avoid);
        EXPECT_TRUE(writer.store().relation(TableId::RecepieIng).insert().ok());
        return r.integer(store::fields::RecepieIng::KEYIDING);
    }

    // Notes default to empty.
    qint32 storeMember(const QString& name, const QString& type, const QString& notes = QString()) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Member);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(store::fields::Member::NAME, name);
        t.buffer().setText(store::fields::Member::BLOODTYPE, type);
        t.buffer().setText(store::fields::Member::NOTES, notes);
        EXPECT_TRUE(writer.store().relation(TableId::Member).insert().ok());
        return t.buffer().integer(store::fields::Member::KEYIDMEMBER);
    }

    // One ingredient line as read back: its food, copied codes in O, A, B, AB order, and its three
    // texts.
    struct StoredLine {
        qint32 food;
        BloodCodes copied;
        QStringList texts; // Benefit, Neutral, Avoid
    };
    // A view over ingredient lines keyed by recipe, limited to one recipe id. The lines come back
    // in the order the view loads them.
    QVector<StoredLine> linesOf(qint32 recipe) {
        platform::Session reader(messages, dir.path());
        store::View view(reader.store(), TableId::RecepieIng, store::keys::RecepieIng::KEYRECEPIE);
        view.setRange(store::fields::RecepieIng::KEYIDRECEPIE, recipe);
        QVector<store::ViewRow> rows;
        EXPECT_TRUE(view.load(rows).ok());
        QVector<StoredLine> out;
        for (const store::ViewRow& row : rows) {
            const store::Record& r = row.primary;
            out.append(
                {r.integer(store::fields::RecepieIng::KEYIDFOOD),
                 {std::uint8_t(r.integer(store::fields::RecepieIng::BLOODO)),
                  std::uint8_t(r.integer(store::fields::RecepieIng::BLOODA)),
                  std::uint8_t(r.integer(store::fields::RecepieIng::BLOODB)),
                  std::uint8_t(r.integer(store::fields::RecepieIng::BLOODAB))},
                 {r.text(store::fields::RecepieIng::BENEFIT), r.text(store::fields::RecepieIng::NEUTRAL),
                  r.text(store::fields::RecepieIng::AVOID)}});
        }
        return out;
    }

    // The stored rating words, A, B, AB, O.
    QStringList wordsOf(qint32 recipe) {
        // Fetches the recipe by id and returns its four words in A, B, AB, O order.
        platform::Session reader(messages, dir.path());
        store::TableManager& t = reader.store().table(TableId::Recepie);
        EXPECT_TRUE(t.fetch(store::keys::Recepie::KEYID, {recipe}).ok());
        const store::Record& r = t.buffer();
        return {r.text(store::fields::Recepie::ARATE), r.text(store::fields::Recepie::BRATE),
                r.text(store::fields::Recepie::ABRATE), r.text(store::fields::Recepie::ORATE)};
    }

    // Waits, with QTest::qWaitFor's default timeout, until w is the application's active window.
    static bool waitActive(QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }

private:
    // Fields in O, A, B, AB order, matching the order callers give codes in.
    static constexpr std::array<store::Field, 4> kFoodCodes = {
        store::fields::Food::BLOODO, store::fields::Food::BLOODA, store::fields::Food::BLOODB,
        store::fields::Food::BLOODAB};
    static constexpr std::array<store::Field, 4> kLineCodes = {
        store::fields::RecepieIng::BLOODO, store::fields::RecepieIng::BLOODA,
        store::fields::RecepieIng::BLOODB, store::fields::RecepieIng::BLOODAB};
    // Writes c[i] to fields[i] for all four codes.
    static void setCodes(store::Record& r, const std::array<store::Field, 4>& fields, const BloodCodes& c) {
        for (std::size_t i = 0; i < c.size(); ++i)
            r.setInteger(fields[i], c[i]);
    }
};

} // namespace nm::household::testing

// Placed in Qt's namespace so gtest finds these PrintTo overloads by argument lookup and prints
// readable values in failure messages. A QString shows in quotes, and a list shows as its items
// joined by "|" in brackets.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) {
    *os << '"' << t.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE
