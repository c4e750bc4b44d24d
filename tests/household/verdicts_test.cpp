// The household's verdicts: the worst rating wins, the deciding ingredients, out-of-date ratings, and
// the texts the window shows, for a household of blood types O, A and AB.

#include "householdtesting.h"

#include "household/verdicts.h"

using namespace nm;
using namespace nm::household;
using nm::household::testing::s;

namespace {

// Codes O, A, B, AB.
const BloodCodes kBread{1, 2, 1, 2};
const BloodCodes kRice{4, 4, 4, 4};
const BloodCodes kChicken{4, 1, 2, 1};
const BloodCodes kSalmon{4, 4, 4, 4};
const BloodCodes kTomato{2, 1, 1, 4};
const BloodCodes kButter{2, 2, 2, 2};
const BloodCodes kSalt{0, 0, 0, 0};

IngredientLine line(const char* name, BloodCodes codes) {
    return {s(name), true, codes, codes};
}

const QVector<Member> kHousehold = {
    {1, s("Anna"), BloodType::O}, {2, s("Ben"), BloodType::A}, {3, s("Cleo"), BloodType::AB}};

struct Expected {
    std::uint8_t verdict;
    QStringList deciding;
};

} // namespace

TEST(Verdicts, WorstRatingWinsAndTheIngredientsThatDecideItAreNamed) {
    const std::uint8_t A = rating::Avoid, N = rating::Neutral, B = rating::Benefit;
    const struct Case {
        const char* recipe;
        QVector<IngredientLine> lines;
        Expected anna, ben, cleo;
    } cases[] = {
        {"Fish and rice", {line("Salmon", kSalmon), line("Rice", kRice)}, {B, {}}, {B, {}}, {B, {}}},
        {"Chicken sandwich",
         {line("Chicken", kChicken), line("Wheat bread", kBread), line("Butter", kButter)},
         {A, {s("Wheat bread: Avoid for O")}},
         {A, {s("Chicken: Avoid for A")}},
         {A, {s("Chicken: Avoid for AB")}}},
        {"Buttered rice",
         {line("Rice", kRice), line("Butter", kButter)},
         {N, {s("Butter: Neutral for O")}},
         {N, {s("Butter: Neutral for A")}},
         {N, {s("Butter: Neutral for AB")}}},
        // The same food twice is named once.
        {"Tomato salad",
         {line("Tomato", kTomato), line("Rice", kRice), line("Tomato", kTomato)},
         {N, {s("Tomato: Neutral for O")}},
         {A, {s("Tomato: Avoid for A")}},
         {B, {}}},
        {"Bread and butter",
         {line("Wheat bread", kBread), line("Butter", kButter)},
         {A, {s("Wheat bread: Avoid for O")}},
         {N, {s("Wheat bread: Neutral for A"), s("Butter: Neutral for A")}},
         {N, {s("Wheat bread: Neutral for AB"), s("Butter: Neutral for AB")}}},
        {"Empty pot", {}, {0, {}}, {0, {}}, {0, {}}},
        // N/A does not count: salt changes nothing, alone it leaves the verdict blank.
        {"Salted rice", {line("Rice", kRice), line("Salt", kSalt)}, {B, {}}, {B, {}}, {B, {}}},
        {"Salt", {line("Salt", kSalt)}, {0, {}}, {0, {}}, {0, {}}},
        // A line whose food is gone counts with the ratings it keeps.
        {"Eel pie",
         {{QString(), false, {}, {1, 4, 4, 2}}, line("Rice", kRice)},
         {A, {s("(ingredient without a food): Avoid for O")}},
         {B, {}},
         {N, {s("(ingredient without a food): Neutral for AB")}}},
    };
    for (const Case& c : cases) {
        const RecipeExplanation e = explainRecipe(c.lines, kHousehold);
        ASSERT_EQ(e.members.size(), 3) << c.recipe;
        const Expected* expected[] = {&c.anna, &c.ben, &c.cleo};
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(e.members.at(m).verdict, expected[m]->verdict) << c.recipe << " " << m;
            EXPECT_EQ(e.members.at(m).deciding, expected[m]->deciding) << c.recipe << " " << m;
        }
        // The bulk fold the list uses agrees with the explanation.
        RecipeVerdict bulk;
        for (const IngredientLine& l : c.lines)
            foldLine(bulk, l.current, l.copied, l.foodFound);
        EXPECT_EQ(bulk, e.verdict) << c.recipe;
        EXPECT_FALSE(e.verdict.stale) << c.recipe;
    }
}

TEST(Verdicts, WorseIgnoresCodesThatAreNoRating) {
    const struct {
        std::uint8_t sofar, code, result;
    } cases[] = {{0, 4, 4}, {4, 2, 2}, {2, 4, 2}, {2, 1, 1}, {1, 4, 1},
                 {2, 3, 2}, {0, 8, 0}, {0, 0, 0}, {4, 0, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(worse(c.sofar, c.code), c.result) << int(c.sofar) << " " << int(c.code);
}

TEST(Verdicts, AFoodRatedAgainSinceItWasChosenMakesTheRatingsOutOfDate) {
    // Tomato was Neutral for A and B when chosen; now it is to be avoided for both.
    const IngredientLine tomato{s("Tomato"), true, kTomato, {2, 2, 2, 4}};
    const IngredientLine gone{QString(), false, {}, {4, 4, 4, 4}}; // nothing to compare with: not stale
    const RecipeExplanation e = explainRecipe({line("Rice", kRice), tomato, gone}, kHousehold);
    EXPECT_TRUE(e.verdict.stale);
    EXPECT_EQ(e.staleLines,
              QStringList{s("Tomato: now Avoid for A (was Neutral); now Avoid for B (was Neutral)")});
    // The verdict follows the food as it is now.
    EXPECT_EQ(e.members.at(1).verdict, rating::Avoid);
    EXPECT_EQ(e.members.at(1).deciding, QStringList{s("Tomato: Avoid for A")});

    EXPECT_FALSE(explainRecipe({gone, line("Rice", kRice)}, kHousehold).verdict.stale);
    const IngredientLine unrated{s("Salt"), true, {0, 0, 0, 0}, {0, 4, 0, 0}};
    EXPECT_EQ(explainRecipe({unrated}, kHousehold).staleLines,
              QStringList{s("Salt: now N/A for A (was Benefit)")});
}

TEST(Verdicts, OnlyRecipesNoMemberMustAvoid) {
    const auto verdict = [](std::array<std::uint8_t, 4> worst) { return RecipeVerdict{worst, false}; };
    // O, A, B, AB; the household has no B member, so Avoid for B does not matter.
    EXPECT_TRUE(noMemberMustAvoid(verdict({4, 2, 1, 4}), kHousehold));
    EXPECT_TRUE(noMemberMustAvoid(verdict({0, 0, 0, 0}), kHousehold));
    EXPECT_FALSE(noMemberMustAvoid(verdict({4, 4, 4, 1}), kHousehold));
    EXPECT_FALSE(noMemberMustAvoid(verdict({1, 4, 4, 4}), kHousehold));
    // A member without a blood type cannot rule a recipe out.
    EXPECT_TRUE(noMemberMustAvoid(verdict({1, 1, 1, 1}), {{4, s("Dana"), std::nullopt}}));
}

TEST(Verdicts, DetailTextNamesEachMembersRatingAndWhy) {
    QVector<Member> members = kHousehold;
    members.append({4, s("Dana"), std::nullopt});
    const IngredientLine butter{s("Butter"), true, kButter, {4, 2, 2, 2}};
    const RecipeExplanation e = explainRecipe({line("Wheat bread", kBread), butter}, members);
    EXPECT_EQ(detailText(e, members), s("Anna (O): Avoid\n"
                                        "    Wheat bread: Avoid for O\n"
                                        "Ben (A): Neutral\n"
                                        "    Wheat bread: Neutral for A\n"
                                        "    Butter: Neutral for A\n"
                                        "Cleo (AB): Neutral\n"
                                        "    Wheat bread: Neutral for AB\n"
                                        "    Butter: Neutral for AB\n"
                                        "Dana (?): no blood type chosen\n"
                                        "Ratings out of date: foods rated again since they were chosen\n"
                                        "    Butter: now Neutral for O (was Benefit)"));
    EXPECT_EQ(detailText(explainRecipe({}, kHousehold), kHousehold),
              s("Anna (O): no ingredient is rated for O\nBen (A): no ingredient is rated for A\n"
                "Cleo (AB): no ingredient is rated for AB"));
}
