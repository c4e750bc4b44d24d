// Keyboard locator rules as a table of cases over a sorted list of names.
#include "platform/locator.h"

#include <gtest/gtest.h>

using nm::platform::Locator;
using nm::platform::LocatorKind;

namespace {

// Sorted as the locator compares, ignoring case, so the lower-case vanilla sits between Beans and
// Vegetables.
const QStringList kNames = {QStringLiteral("Beans"), QStringLiteral("vanilla"), QStringLiteral("Vegetables"),
                            QStringLiteral("Wheat")};

struct Case {
    const char* name;
    LocatorKind kind;
    QString keys;   // \b stands for Backspace
    QString search; // search text afterwards
    int row;        // row the highlight goes to
};

TEST(Locator, KeysMoveTheHighlightAsTheirKindSays) {
    // Incremental keys add to the search and land on the first name at or after it, ignoring case,
    // or on the last row if none is. So zz goes to Wheat, c to vanilla, and "beans " to vanilla
    // because it sorts after Beans. Step keys replace the search with one letter and land on the
    // first name starting with it, or -1.
    const QList<Case> cases = {
        {"first letter", LocatorKind::Incremental, QStringLiteral("v"), QStringLiteral("v"), 1},
        {"case ignored", LocatorKind::Incremental, QStringLiteral("VE"), QStringLiteral("VE"), 2},
        {"backspace", LocatorKind::Incremental, QStringLiteral("ve\b"), QStringLiteral("v"), 1},
        {"backspace on empty", LocatorKind::Incremental, QStringLiteral("\b\b"), QString(), 0},
        {"sorts after all", LocatorKind::Incremental, QStringLiteral("zz"), QStringLiteral("zz"), 3},
        {"between names", LocatorKind::Incremental, QStringLiteral("c"), QStringLiteral("c"), 1},
        {"space appends", LocatorKind::Incremental, QStringLiteral("beans "), QStringLiteral("beans "), 1},
        {"step first letter", LocatorKind::Step, QStringLiteral("w"), QStringLiteral("w"), 3},
        {"step replaces", LocatorKind::Step, QStringLiteral("wV"), QStringLiteral("V"), 1},
        {"step no match", LocatorKind::Step, QStringLiteral("x"), QStringLiteral("x"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Locator locator(c.kind);
        for (QChar k : c.keys)
            EXPECT_TRUE(locator.key(k));
        EXPECT_EQ(locator.searchText(), c.search);
        EXPECT_EQ(locator.locate(kNames), c.row);
    }
}

TEST(Locator, AccentedLettersCountAsTheirBaseLetter) {
    // In the order the text keys sort them.
    const QStringList names{QString::fromUtf8("Açaí berry"), QStringLiteral("apple"),
                            QString::fromUtf8("Éclair"),     QStringLiteral("Edamame"),
                            QString::fromUtf8("Œufs"),       QString::fromUtf8("豆腐")};
    struct StepCase {
        const char* key;
        int row;
    };
    // Step folds case and accents on the first letter: e and É both land on Éclair and o on Œufs,
    // while a letter without case such as 豆 matches itself.
    for (const StepCase& c :
         QList<StepCase>{{"e", 2}, {"É", 2}, {"a", 0}, {"Á", 0}, {"o", 4}, {"豆", 5}, {"x", -1}}) {
        SCOPED_TRACE(c.key);
        Locator step(LocatorKind::Step);
        ASSERT_TRUE(step.key(QString::fromUtf8(c.key).at(0)));
        EXPECT_EQ(step.locate(names), c.row);
    }
    // Built without a kind, the locator adds keys. eD, read as ed, sorts after Éclair, which is
    // read as eclair, and so lands on Edamame.
    Locator incremental;
    for (QChar k : QString::fromUtf8("eD"))
        incremental.key(k);
    EXPECT_EQ(incremental.locate(names), 3);
}

TEST(Locator, SearchTextHoldsAtMost39Characters) {
    Locator locator;
    // The 45 keys cycle from a to s. Only the first kMaxSearch are kept, so keys past the limit
    // are dropped, as the leading abc shows.
    for (int i = 0; i < 45; ++i)
        locator.key(QChar(u'a' + i % 26));
    EXPECT_EQ(locator.searchText().size(), Locator::kMaxSearch);
    EXPECT_EQ(locator.searchText().left(3), QStringLiteral("abc"));
    locator.key(QChar(u'\b'));
    EXPECT_EQ(locator.searchText().size(), Locator::kMaxSearch - 1);
}

TEST(Locator, KeysThatAreNotItsOwnAreLeftToTheList) {
    Locator incremental;
    // Keys that key returns false for are left to the list: Tab and Return for this locator,
    // Backspace and space for a step locator.
    EXPECT_FALSE(incremental.key(QChar(u'\t')));
    EXPECT_FALSE(incremental.key(QChar(u'\r')));
    Locator step(LocatorKind::Step);
    EXPECT_FALSE(step.key(QChar(u'\b')));
    EXPECT_FALSE(step.key(QChar(u' ')));
    // With no rows, locate gives -1 even for an empty search.
    EXPECT_EQ(Locator().locate(QStringList()), -1);
}

TEST(Locator, LettersOutsideAsciiCompareWithoutCase) {
    const QStringList names = {QStringLiteral("Äpfel"), QStringLiteral("Über"), QStringLiteral("Ωmega")};
    Locator locator;
    locator.key(QChar(u'ü'));
    EXPECT_EQ(locator.locate(names), 1);
    Locator step(LocatorKind::Step);
    step.key(QChar(u'ω'));
    EXPECT_EQ(step.locate(names), 2);
}

// Halving the rows finds the row the walk from the top finds, whenever the rows ascend; rows that do
// not ascend are told apart so the list walks them instead.
TEST(Locator, HalvingFindsWhatTheWalkFindsOnRowsThatAscend) {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    const struct {
        const char* name;
        QStringList rows;
        bool ascending;
    } lists[] = {
        {"empty", {}, true},
        {"one", {s("Kale")}, true},
        {"blanks first, equal names", {s(""), s(""), s("apple"), s("Apple"), s("APPLE"), s("beans")}, true},
        {"accents and other scripts",
         {s("Apfel"), s("Äpfel"), s("éclair"), s("Eclairs"), s("Über"), s("Ωmega"), s("ωmegas")},
         true},
        {"long run of one value", QStringList(40, s("Fruit")) << s("Nuts"), true},
        {"out of order", {s("Beans"), s("apple"), s("Cherry")}, false},
        // As the keys sort: an accented letter with its base letter, not after z as its code would put it.
        {"accents sorted with their base letter", {s("eclair"), s("éclairs"), s("fig")}, true},
        {"accents sorted by letter codes", {s("fig"), s("zucchini"), s("Éclair")}, false},
    };
    // The searches probe empty text, exact and near misses, accented and non-Latin letters, text
    // past every row, and the tilde and space, whose order against letters decides where halving
    // lands.
    const QStringList searches = {s(""),  s("a"),   s("APP"), s("apple"), s("applf"), s("b"),
                                  s("ä"), s("Ä"),   s("e"),   s("É"),     s("fruit"), s("fruits"),
                                  s("ω"), s("zzz"), s("~"),   s(" "),     s("Nuts"),  s("nutsy")};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const auto at = [&list](int i) { return list.rows.at(i); };
        const int count = int(list.rows.size());
        // ascending reports whether the rows are in key order, so halving is used only where it
        // gives the walk's answer.
        ASSERT_EQ(Locator::ascending(count, at), list.ascending);
        for (const QString& search : searches) {
            SCOPED_TRACE(search.toStdString());
            Locator locator;
            for (QChar c : search)
                locator.key(c);
            const int walked = locator.locate(list.rows);
            // The three-argument locate must match the walk whether it halves or walks.
            EXPECT_EQ(locator.locate(count, at, list.ascending), walked);
            if (list.ascending) {
                // On ascending rows, halving alone must agree, including landing on the first of a
                // long run of equal values.
                EXPECT_EQ(Locator::firstAtOrAfterOrdered(count, at, search), walked);
            }
        }
    }
    // Beyond the end and before the start of a list that ascends.
    const QStringList names = {QStringLiteral("b"), QStringLiteral("c")};
    const auto at = [&names](int i) { return names.at(i); };
    // A search past every row lands on the last row and one before every row lands on row 0; an
    // empty list gives -1.
    EXPECT_EQ(Locator::firstAtOrAfterOrdered(2, at, QStringLiteral("zz")), 1);
    EXPECT_EQ(Locator::firstAtOrAfterOrdered(2, at, QStringLiteral("a")), 0);
    EXPECT_EQ(Locator::firstAtOrAfterOrdered(0, at, QStringLiteral("a")), -1);
}

} // namespace
