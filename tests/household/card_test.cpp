// What a member's pocket card says and how its columns break into pages.

#include "householdtesting.h"

#include "household/card.h"

using namespace nm;
using namespace nm::household;
using nm::household::testing::s;

TEST(Card, BenefitAndAvoidFoodsSortedIntoTheirGroups) {
    // Ratings are read with O first, A second and AB fourth. Tomato {2,1,1,4} is on no column for
    // O, under Avoid for A and under Benefit for AB; Salt {0,0,0,0} is on none.
    const QVector<CardFood> foods = {
        {s("Grains"), s("Rice"), {4, 2, 4, 4}}, {s("Vegetables"), s("Tomato"), {2, 1, 1, 4}},
        {QString(), s("Honey"), {4, 1, 1, 1}},  {s("meat"), s("Pork"), {1, 1, 1, 1}},
        {s("Fish"), s("Salmon"), {4, 4, 4, 4}}, {s("Grains"), s("Wheat bread"), {1, 2, 1, 2}},
        {s("  Fish "), s("Cod"), {4, 0, 0, 0}}, {s("Grains"), s("Oats"), {4, 4, 4, 4}},
        {s("Spices"), s("Salt"), {0, 0, 0, 0}},
    };
    const struct {
        BloodType type;
        QVector<CardSection> benefit, avoid;
    } cases[] = {
        {BloodType::O,
         {{s("Fish"), {s("Salmon"), s("Cod")}},
          {s("Grains"), {s("Rice"), s("Oats")}},
          {s("Other foods"), {s("Honey")}}},
         {{s("Grains"), {s("Wheat bread")}}, {s("meat"), {s("Pork")}}}},
        {BloodType::A,
         {{s("Fish"), {s("Salmon")}}, {s("Grains"), {s("Oats")}}},
         {{s("meat"), {s("Pork")}}, {s("Vegetables"), {s("Tomato")}}, {s("Other foods"), {s("Honey")}}}},
        {BloodType::AB,
         {{s("Fish"), {s("Salmon")}},
          {s("Grains"), {s("Rice"), s("Oats")}},
          {s("Vegetables"), {s("Tomato")}}},
         {{s("meat"), {s("Pork")}}, {s("Other foods"), {s("Honey")}}}},
    };
    // Groups come in name order ignoring case, so "meat" comes before "Vegetables", and foods with
    // no group come last under "Other foods". Foods keep their input order, and "  Fish " is
    // merged into "Fish".
    for (const auto& c : cases) {
        const CardContent card = cardContent(s("Anna"), c.type, foods);
        EXPECT_EQ(card.name, s("Anna"));
        EXPECT_EQ(card.bloodLine, s("Blood type ") + bloodTypeName(c.type));
        EXPECT_EQ(card.benefit, c.benefit) << bloodTypeName(c.type).toStdString();
        EXPECT_EQ(card.avoid, c.avoid) << bloodTypeName(c.type).toStdString();
    }
}

TEST(Card, ColumnsBreakIntoPagesWithHeadingsKeptWithTheirFoods) {
    // A CardEntry holds the text, whether it is a heading, and its height; both helpers default to
    // a height of 1.
    auto h = [](const char* text, double height = 1) { return CardEntry{s(text), true, height}; };
    auto f = [](const char* text, double height = 1) { return CardEntry{s(text), false, height}; };
    const struct Case {
        const char* name;
        QVector<CardEntry> entries;
        double pageHeight;
        QVector<QVector<CardEntry>> pages;
    } cases[] = {
        {"nothing", {}, 3, {}},
        {"all on one page", {h("Fish"), f("Cod"), f("Eel")}, 3, {{h("Fish"), f("Cod"), f("Eel")}}},
        {"a group goes on under its heading again",
         {h("Fish"), f("Cod"), f("Eel"), f("Ray"), h("Meat"), f("Pork")},
         3,
         {{h("Fish"), f("Cod"), f("Eel")}, {h("Fish (continued)"), f("Ray")}, {h("Meat"), f("Pork")}}},
        {"a heading never stands last on a page",
         {h("Fish"), f("Cod"), h("Meat"), f("Pork")},
         3,
         {{h("Fish"), f("Cod")}, {h("Meat"), f("Pork")}}},
        {"a food higher than a page stays with its heading",
         {h("Fish"), f("Long name", 5), f("Cod")},
         3,
         {{h("Fish"), f("Long name", 5)}, {h("Fish (continued)"), f("Cod")}}},
        {"wrapped names take their height",
         {h("Fish"), f("Cod", 2), f("Eel", 2)},
         4,
         {{h("Fish"), f("Cod", 2)}, {h("Fish (continued)"), f("Eel", 2)}}},
    };
    // Trace of the third case, with page height 3: Fish, Cod and Eel fill page one. Ray starts
    // page two under "Fish (continued)". Meat would fit as the third line, but Pork would not, and
    // a heading may not end a page, so Meat moves to page three.
    for (const Case& c : cases)
        EXPECT_EQ(paginate(c.entries, c.pageHeight), c.pages) << c.name;
}
