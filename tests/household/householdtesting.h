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

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "support/windowtest.h"

#include <functional>

namespace nm::household::testing {

using store::TableId;

inline QString s(const char* text) { return QString::fromUtf8(text); }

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

class HouseholdTest : public nm::testing::WindowTestBase {
protected:
    qint32 storeGroup(const QString& type) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Group);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(s("GRP:TYPE"), type);
        EXPECT_TRUE(writer.store().relation(TableId::Group).insert().ok());
        return t.buffer().integer(s("GRP:KEYIDGROUP"));
    }

    // Codes in the order O, A, B, AB.
    qint32 storeFood(const QString& name, BloodCodes codes, qint32 group = 0) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Food);
        EXPECT_TRUE(t.primeAutoInc().ok());
        store::Record& r = t.buffer();
        r.setText(s("FOO:NAME"), name);
        r.setInteger(s("FOO:KEYIDGROUP"), group);
        setCodes(r, "FOO", codes);
        EXPECT_TRUE(writer.store().relation(TableId::Food).insert().ok());
        return r.integer(s("FOO:KEYIDFOOD"));
    }

    // Another user re-rates a food.
    void rateFood(qint32 food, BloodCodes codes) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Food);
        ASSERT_TRUE(t.fetch(s("FOO:KEYID"), {food}).ok());
        setCodes(t.buffer(), "FOO", codes);
        ASSERT_TRUE(writer.store().relation(TableId::Food).update().ok());
    }

    // Rating words in the order A, B, AB, O, as the recipe record keeps them.
    qint32 storeRecipe(const QString& name, const QStringList& words = {}) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Recepie);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(s("REC:NAME"), name);
        const char* fields[] = {"REC:ARATE", "REC:BRATE", "REC:ABRATE", "REC:ORATE"};
        for (int i = 0; i < words.size() && i < 4; ++i)
            t.buffer().setText(s(fields[i]), words.at(i));
        EXPECT_TRUE(writer.store().relation(TableId::Recepie).insert().ok());
        return t.buffer().integer(s("REC:KEYIDRECEPIE"));
    }

    // An ingredient line as the ingredient form leaves it, with the codes the food had when chosen.
    qint32 storeLine(qint32 recipe, qint32 food, BloodCodes copied) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::RecepieIng);
        EXPECT_TRUE(t.primeAutoInc().ok());
        store::Record& r = t.buffer();
        r.setInteger(s("REI:KEYIDRECEPIE"), recipe);
        r.setInteger(s("REI:KEYIDFOOD"), food);
        r.setText(s("REI:QUANTITY"), s("100 g"));
        setCodes(r, "REI", copied);
        const recipes::IngredientTexts texts = recipes::ingredientTexts(copied);
        r.setText(s("REI:BENEFIT"), texts.benefit);
        r.setText(s("REI:NEUTRAL"), texts.neutral);
        r.setText(s("REI:AVOID"), texts.avoid);
        EXPECT_TRUE(writer.store().relation(TableId::RecepieIng).insert().ok());
        return r.integer(s("REI:KEYIDING"));
    }

    qint32 storeMember(const QString& name, const QString& type, const QString& notes = QString()) {
        platform::Session writer(messages, dir.path());
        store::TableManager& t = writer.store().table(TableId::Member);
        EXPECT_TRUE(t.primeAutoInc().ok());
        t.buffer().setText(s("MEM:NAME"), name);
        t.buffer().setText(s("MEM:BLOODTYPE"), type);
        t.buffer().setText(s("MEM:NOTES"), notes);
        EXPECT_TRUE(writer.store().relation(TableId::Member).insert().ok());
        return t.buffer().integer(s("MEM:KEYIDMEMBER"));
    }

    struct StoredLine {
        qint32 food;
        BloodCodes copied;
        QStringList texts; // Benefit, Neutral, Avoid
    };
    QVector<StoredLine> linesOf(qint32 recipe) {
        platform::Session reader(messages, dir.path());
        store::View view(reader.store(), TableId::RecepieIng, s("REI:KEYRECEPIE"));
        view.setRange(s("REI:KEYIDRECEPIE"), recipe);
        QVector<store::ViewRow> rows;
        EXPECT_TRUE(view.load(rows).ok());
        QVector<StoredLine> out;
        for (const store::ViewRow& row : rows) {
            const store::Record& r = row.primary;
            out.append({r.integer(s("REI:KEYIDFOOD")),
                        {std::uint8_t(r.integer(s("REI:BLOODO"))), std::uint8_t(r.integer(s("REI:BLOODA"))),
                         std::uint8_t(r.integer(s("REI:BLOODB"))), std::uint8_t(r.integer(s("REI:BLOODAB")))},
                        {r.text(s("REI:BENEFIT")), r.text(s("REI:NEUTRAL")), r.text(s("REI:AVOID"))}});
        }
        return out;
    }

    // The stored rating words, A, B, AB, O.
    QStringList wordsOf(qint32 recipe) {
        platform::Session reader(messages, dir.path());
        store::TableManager& t = reader.store().table(TableId::Recepie);
        EXPECT_TRUE(t.fetch(s("REC:KEYID"), {recipe}).ok());
        const store::Record& r = t.buffer();
        return {r.text(s("REC:ARATE")), r.text(s("REC:BRATE")), r.text(s("REC:ABRATE")), r.text(s("REC:ORATE"))};
    }

    static bool waitActive(QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }

private:
    static void setCodes(store::Record& r, const char* prefix, const BloodCodes& c) {
        const char* types[] = {"O", "A", "B", "AB"};
        for (int i = 0; i < 4; ++i)
            r.setInteger(QStringLiteral("%1:BLOOD%2").arg(QLatin1String(prefix), QLatin1String(types[i])), c[std::size_t(i)]);
    }
};

} // namespace nm::household::testing

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE
