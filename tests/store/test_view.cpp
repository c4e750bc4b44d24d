// Filter expressions and views.

#include "fixture.h"
#include "store/filter.h"

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Shorthand for turning the UTF-8 literals used throughout into QString.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Adds nothing to StoreTest; the TEST_F cases use it to get that fixture's setup, while the Filter
// tests compile expressions with no store at all.
class Views : public StoreTest {};

} // namespace

// Each case gives the expression, the exact SQL and the values compileFilter must bind. A field
// becomes the scope alias plus the upper-cased name in double quotes. Every literal becomes a ?
// with its value appended to params in the order the ?s appear in the SQL, which can differ from
// the text: in the fourth case 4 is written first but bound last. A field compared with a field
// binds nothing. In the quoted case, '' stands for one quote and trailing spaces are dropped, so
// 'O''Brien  ' binds O'Brien.
TEST(Filter, CompilesToSqlWithBoundValues) {
    struct Case {
        const char* expression;
        const char* sql;
        QVariantList params;
    };
    // Keywords and table prefixes match in any case, redundant parentheses vanish, double quotes
    // also delimit text, and blank text compiles to empty SQL with no parameters.
    const QList<Case> cases{
        {"(FOO:BloodO = 4)", R"((p."BLOODO" = ?))", {4}},
        // A chain is one flat list however it was grouped.
        {"(FOO:BloodA = 4 OR FOO:BloodA = 1) OR (FOO:BloodB = 4 OR FOO:BloodB = 1)",
         R"((p."BLOODA" = ? OR p."BLOODA" = ? OR p."BLOODB" = ? OR p."BLOODB" = ?))",
         {4, 1, 4, 1}},
        {"FOO:BloodO = 4 AND FOO:BloodA = 2 OR FOO:BloodB = 1", // AND binds tighter than OR, in SQL too
         R"((p."BLOODO" = ? AND p."BLOODA" = ? OR p."BLOODB" = ?))",
         {4, 2, 1}},
        {"FOO:BloodO = 4 AND (FOO:BloodA = 2 OR FOO:BloodB = 1)",
         R"(((p."BLOODA" = ? OR p."BLOODB" = ?) AND p."BLOODO" = ?))", // the nested chain goes first
         {2, 1, 4}},
        {"foo:bloodab<>0 and FOO:KEYIDGROUP>=-3", R"((p."BLOODAB" <> ? AND p."KEYIDGROUP" >= ?))", {0, -3}},
        {"FOO:NAME = 'O''Brien  '", R"((p."NAME" = ?))", {s("O'Brien")}},
        {"FOO:Notes > \"x\"", R"((p."NOTES" > ?))", {s("x")}},
        {"GRP:TYPE = 'Fruit' AND FOO:BLOODO < GRP:KEYIDGROUP",
         R"((j."TYPE" = ? AND p."BLOODO" < j."KEYIDGROUP"))",
         {s("Fruit")}},
        {"((FOO:BLOODO <= 2))", R"((p."BLOODO" <= ?))", {2}},
        {"   ", "", {}},
    };
    // FOO fields resolve to Food under alias p and GRP fields to Group under j; a prefix whose
    // table is not in this list is refused.
    const QList<FilterScope> scope{{TableId::Food, s("p")}, {TableId::Group, s("j")}};
    for (const Case& c : cases) {
        QString sqlText;
        QVariantList params;
        const Result r = compileFilter(QString::fromUtf8(c.expression), scope, sqlText, params);
        // ASSERT stops at the first case that fails to compile, because its sqlText and params
        // would then mean nothing.
        ASSERT_TRUE(r.ok()) << c.expression << ": " << r.text.toStdString();
        EXPECT_EQ(sqlText, QString::fromUtf8(c.sql)) << c.expression;
        EXPECT_EQ(params, c.params) << c.expression;
    }
}

// Every case must fail with BadExpression and name what was refused: the field, a stray character
// such as ;, the missing or extra parenthesis, the unexpected token, or that the text ends too
// early. The 20-digit number is more than a 64-bit integer holds.
TEST(Filter, RefusesUnknownFieldsAndMalformedTextNamingWhatWasRefused) {
    struct Case {
        const char* expression;
        const char* mentions;
    };
    const QList<Case> cases{
        {"FOO:BloodX = 4", "FOO:BloodX"},
        {"REC:NAME = 'x'", "REC:NAME"}, // a table that is not in the view
        {"BloodA = 4", "BloodA"},
        {"FOO:BloodA = 4; DROP TABLE Food", ";"},
        {"(FOO:BloodA = 4", "missing \")\""},
        {"FOO:BloodA = 4)", "unmatched \")\""},
        {"FOO:BloodA 4", "\"4\""},
        {"FOO:BloodA =", "ends"},
        {"FOO:BloodA = 4 AND", "ends"},
        {"FOO:BloodA == 4", "\"=\""},
        {"FOO:NAME = 'open", "unterminated"},
        {"FOO:BloodA = 4x", "4x"},
        {"FOO:BloodA = 99999999999999999999", "99999999999999999999"},
        {"OR FOO:BloodA = 4", "\"OR\""},
    };
    const QList<FilterScope> scope{{TableId::Food, s("p")}};
    for (const Case& c : cases) {
        // Preset so the last check can show that a refused expression leaves the output untouched.
        QString sqlText = s("unchanged");
        QVariantList params;
        const Result r = compileFilter(QString::fromUtf8(c.expression), scope, sqlText, params);
        EXPECT_EQ(r.code, ErrorCode::BadExpression) << c.expression;
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.mentions)))
            << c.expression << " -> " << r.text.toStdString();
        EXPECT_EQ(sqlText, s("unchanged"));
    }
}

// `first`, then n - 1 comparisons "FOO:BloodA <compare> <11, 12, ...>" that hold for none of the foods
// (with "=") or for all of them (with "<>"), joined by `op`.
QString comparisons(int n, const char* op, const char* first = "FOO:BloodA = 1", const char* compare = "=") {
    // comparisons(3, "OR") gives "FOO:BloodA = 1 OR FOO:BloodA = 11 OR FOO:BloodA = 12"; n counts
    // `first`, so n = 1 returns it alone. The first arg() fills %1 with the operator, the second
    // fills %2 with the number.
    QStringList terms{s(first)};
    for (int i = 1; i < n; ++i)
        terms << QStringLiteral("FOO:BloodA %1 %2").arg(s(compare)).arg(i + 10);
    return terms.join(QLatin1Char(' ') + s(op) + QLatin1Char(' '));
}

// Each limit is tried at its value, which must compile, and one past it, which must be refused
// with a message whose start is checked. The limits are separate: parentheses count raw nesting,
// depth counts AND and OR chains nested inside each other, and the third counts comparisons.
TEST(Filter, NestingAndLengthHaveLimitsWithClearErrors) {
    struct Case {
        QString expression;
        const char* refusal; // null when it compiles
    };
    // nested(2) gives "((FOO:BloodA = 1))", with no AND or OR, so only the parenthesis limit
    // applies.
    auto nested = [](int depth) { return QString(depth, u'(') + s("FOO:BloodA = 1") + QString(depth, u')'); };
    // Each pair of parentheses a level deeper: "A = 1 AND (A = 2 OR (A = 3 AND ...))".
    auto alternating = [](int depth) {
        // alternating(2) gives "FOO:BloodA = 2 OR (FOO:BloodA = 1 AND (FOO:BloodA = 0))": odd
        // levels use AND, even ones OR, and each level wraps everything built so far.
        QString expression = s("FOO:BloodA = 0");
        for (int level = 1; level <= depth; ++level)
            expression = QStringLiteral("FOO:BloodA = %1 %2 (%3)")
                             .arg(level)
                             .arg(level % 2 ? s("AND") : s("OR"), expression);
        return expression;
    };
    // nested(14140) gets the same message as one past the limit, so the refusal names the first
    // parenthesis beyond the limit, however many follow.
    const QList<Case> cases{
        {nested(kMaxFilterParentheses), nullptr},
        {nested(kMaxFilterParentheses + 1), "parentheses nested more than 100 deep at position 101"},
        {nested(14140), "parentheses nested more than 100 deep at position 101"},
        {alternating(kMaxFilterDepth), nullptr},
        {alternating(kMaxFilterDepth + 1), "AND and OR nested more than 16 levels deep"},
        {comparisons(kMaxFilterComparisons, "AND"), nullptr},
        {comparisons(kMaxFilterComparisons + 1, "OR"), "more than 16000 comparisons; the one at position"},
    };
    const QList<FilterScope> scope{{TableId::Food, s("p")}};
    for (const Case& c : cases) {
        QString sqlText;
        QVariantList params;
        const Result r = compileFilter(c.expression, scope, sqlText, params);
        if (!c.refusal) {
            // Expressions run to thousands of terms, so only their first 60 characters go into a
            // failure message.
            EXPECT_TRUE(r.ok()) << c.expression.left(60).toStdString() << ": " << r.text.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, ErrorCode::BadExpression);
        // A prefix match, because the refusal text goes on with details such as a position.
        EXPECT_TRUE(r.text.startsWith(s(c.refusal))) << r.text.toStdString();
    }
}

// Alternating AND and OR `depth` levels deep, each level `width` comparisons long with the deeper level
// among them, so only FOO:NAME = 'Apple' at the bottom decides: the AND levels add comparisons that are
// true for every food, the OR levels ones that are false (or NULL for a food without its group).
QString deepFilter(int depth, int width, bool nestedLast) {
    QString expression = s("FOO:NAME = 'Apple'");
    for (int level = 0; level < depth; ++level) {
        const bool isAnd = level % 2 == 0;
        QStringList terms;
        for (int i = 1; i < width; ++i)
            terms << (isAnd ? QStringLiteral("FOO:BloodA < %1").arg(100 + i)
                            : (i % 2 ? QStringLiteral("FOO:BloodA = %1").arg(100 + i)
                                     : s("GRP:TYPE = 'None'")));
        if (nestedLast)
            terms << QLatin1Char('(') + expression + QLatin1Char(')');
        else
            terms.prepend(QLatin1Char('(') + expression + QLatin1Char(')'));
        expression = terms.join(isAnd ? s(" AND ") : s(" OR "));
    }
    return expression;
}

// Like deepFilter, but each parenthesis holds an OR chain of `width` with an AND chain of `width`
// inside it, the next parenthesis in that: two levels of chains to each level of parentheses.
QString doubleDeepFilter(int depth, int width) {
    QString expression = s("FOO:NAME = 'Apple'");
    for (int level = 0; level < depth; ++level) {
        QStringList ands, ors;
        for (int i = 1; i < width; ++i) {
            ands << QStringLiteral("FOO:BloodA < %1").arg(100 + i);
            ors << QStringLiteral("FOO:BloodA = %1").arg(100 + i);
        }
        ands << QLatin1Char('(') + expression + QLatin1Char(')');
        ors << ands.join(s(" AND "));
        expression = ors.join(s(" OR "));
    }
    return expression;
}

// Parentheses only, with no AND or OR, to reach the parenthesis limit on its own.
QString nestedApple(int parentheses) {
    return QString(parentheses, u'(') + s("FOO:NAME = 'Apple'") + QString(parentheses, u')');
}

// `depth` levels where each node holds two copies of the level below and `leaves` more comparisons.
QString bushyFilter(int depth, int leaves) {
    if (depth == 0)
        return s("FOO:NAME = 'Apple'");
    // Built once and used twice, so building costs grow with the output rather than with repeated
    // recursion.
    const QString below = QLatin1Char('(') + bushyFilter(depth - 1, leaves) + QLatin1Char(')');
    QStringList terms{below, below};
    for (int i = 0; i < leaves; ++i)
        terms << s("FOO:NAME = 'Apple'");
    return terms.join(depth % 2 ? s(" AND ") : s(" OR "));
}

// Orphan points at group 77, for which no group is added, so its GRP fields are NULL. Each case
// must compile and also run in SQLite, returning exactly the listed names in KEYNAME order.
TEST_F(Views, EveryFilterWithinTheLimitsRunsInSQLite) {
    auto st = session();
    const qint32 fruit = addGroup(*st, s("Fruit"));
    addFood(*st, s("Apple"), fruit, 1, 1);
    addFood(*st, s("Cherry"), fruit, 1, 2);
    addFood(*st, s("Orphan"), 77, 1, 3);

    struct Case {
        const char* name;
        QString expression;
        QStringList names;
    };
    // GRP:TYPE compared with NULL is never true, so Orphan drops out even of <> 'Veg' and survives
    // only through its name. The doubleDeep cases use half the depth because each parenthesis adds
    // two chain levels.
    const QList<Case> cases{
        {"10 000 ORs", comparisons(10001, "OR", "FOO:NAME = 'Cherry'"), {s("Cherry")}},
        {"16 000 ANDs",
         comparisons(kMaxFilterComparisons, "AND", "GRP:TYPE = 'Fruit'", "<>"),
         {s("Apple"), s("Cherry")}},
        {"a missing group in a long OR",
         comparisons(40, "OR", "GRP:TYPE = 'Fruit'") + s(" OR FOO:NAME = 'Orphan'"),
         {s("Apple"), s("Cherry"), s("Orphan")}},
        {"a missing group in a long AND",
         comparisons(40, "AND", "GRP:TYPE <> 'Veg'", "<>"),
         {s("Apple"), s("Cherry")}},
        {"deepest, short chains", deepFilter(kMaxFilterDepth, 2, true), {s("Apple")}},
        {"deepest, longest plain chains", deepFilter(kMaxFilterDepth, 24, true), {s("Apple")}},
        {"deepest, long chains", deepFilter(kMaxFilterDepth, 40, true), {s("Apple")}},
        {"deepest, long chains, nested first", deepFilter(kMaxFilterDepth, 40, false), {s("Apple")}},
        {"deepest, two short chains a level", doubleDeepFilter(kMaxFilterDepth / 2, 2), {s("Apple")}},
        {"deepest, two long plain chains a level", doubleDeepFilter(kMaxFilterDepth / 2, 24), {s("Apple")}},
        {"deepest, two long chains a level", doubleDeepFilter(kMaxFilterDepth / 2, 40), {s("Apple")}},
        {"redundant parentheses", nestedApple(kMaxFilterParentheses), {s("Apple")}},
        // The deeper half is not first at every level: as deep as such a tree gets within the limits.
        {"binary, 8 192 comparisons", bushyFilter(13, 0), {s("Apple")}},
        {"bushy long chains", bushyFilter(9, 23), {s("Apple")}},
    };
    View v(*st, TableId::Food, keys::Food::KEYNAME);
    // The left join on the group id is what makes GRP: fields usable in the filters.
    v.setJoin(fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP);
    for (const Case& c : cases) {
        QVector<ViewRow> rows;
        const Result compiled = v.setFilter(c.expression);
        ASSERT_TRUE(compiled.ok()) << c.name << ": " << compiled.text.toStdString();
        const Result loaded = v.load(rows);
        ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.text.toStdString();
        EXPECT_EQ(names(rows), c.names) << c.name;
    }
}

// The second addFood argument is the group id, as the range on KEYIDGROUP = 1 shows by dropping
// Date. The filter, range and key are applied together on each load, and each can be changed or
// cleared between loads.
TEST_F(Views, FilterRangeAndKeyOrderTogether) {
    auto st = session();
    addFood(*st, s("Cherry"), 1, 4, 4);
    addFood(*st, s("apple"), 1, 4, 1);
    addFood(*st, s("Banana"), 1, 2, 4);
    addFood(*st, s("Date"), 2, 4, 4);
    addFood(*st, s("Elder"), 1, 4, 2);

    View v(*st, TableId::Food, keys::Food::KEYNAME);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.setFilter(s("FOO:BloodO = 4 AND (FOO:BloodA = 4 OR FOO:BloodA = 1)")).ok());
    ASSERT_TRUE(v.load(rows).ok());
    // 'apple' sorts before 'Cherry', so the name key does not order by raw character codes.
    EXPECT_EQ(names(rows), (QStringList{s("apple"), s("Cherry"), s("Date")}));

    v.setRange(fields::Food::KEYIDGROUP, 1);
    ASSERT_TRUE(v.load(rows).ok());
    EXPECT_EQ(names(rows), (QStringList{s("apple"), s("Cherry")}));

    // A refused filter leaves the last good one in place.
    EXPECT_EQ(v.setFilter(s("FOO:Bogus = 1")).code, ErrorCode::BadExpression);
    ASSERT_TRUE(v.load(rows).ok());
    EXPECT_EQ(names(rows), (QStringList{s("apple"), s("Cherry")}));

    // An empty QString clears the filter and setRange(nullopt, {}) clears the range; by KEYID the
    // rows come back in the order they were added.
    ASSERT_TRUE(v.setFilter(QString()).ok());
    v.setRange(std::nullopt, {});
    v.setKey(keys::Food::KEYID);
    ASSERT_TRUE(v.load(rows).ok());
    EXPECT_EQ(names(rows), (QStringList{s("Cherry"), s("apple"), s("Banana"), s("Date"), s("Elder")}));
    // A loaded row carries a nonzero rowId() for its stored row.
    ASSERT_EQ(rows.at(1).primary.rowId() != 0, true);
}

// Neither group 77 nor group 0 has a Group row, yet both foods stay in the result with an empty
// joined; Apple's joined record carries its group's fields.
TEST_F(Views, OuterJoinKeepsRowsWithoutAPartner) {
    auto st = session();
    const qint32 fruit = addGroup(*st, s("Fruit"));
    addFood(*st, s("Apple"), fruit);
    addFood(*st, s("Orphan"), 77);
    addFood(*st, s("Loose"), 0);

    View v(*st, TableId::Food, keys::Food::KEYNAME);
    v.setJoin(fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    ASSERT_EQ(names(rows), (QStringList{s("Apple"), s("Loose"), s("Orphan")}));
    ASSERT_TRUE(rows.at(0).joined.has_value());
    EXPECT_EQ(rows.at(0).joined->text(fields::Group::TYPE), s("Fruit"));
    EXPECT_FALSE(rows.at(1).joined.has_value());
    EXPECT_FALSE(rows.at(2).joined.has_value());

    // The joined table's fields are known to the filter.
    ASSERT_TRUE(v.setFilter(s("GRP:Type = 'Fruit'")).ok());
    ASSERT_TRUE(v.load(rows).ok());
    EXPECT_EQ(names(rows), (QStringList{s("Apple")}));

    // Ingredient lines join their food the same way, and an ingredient may name a food that is gone.
    TableManager& ing = st->table(TableId::RecepieIng);
    // primeAutoInc before each insert gives the line a fresh number. Food 1 joins Apple, the only
    // food added here, and food 99 has no Food row.
    for (qint32 food : {1, 99}) {
        ASSERT_TRUE(ing.primeAutoInc().ok());
        ing.buffer().setInteger(fields::RecepieIng::KEYIDRECEPIE, 5);
        ing.buffer().setInteger(fields::RecepieIng::KEYIDFOOD, food);
        ASSERT_TRUE(ing.insert().ok());
    }
    View lines(*st, TableId::RecepieIng, keys::RecepieIng::KEYRECEPIE);
    lines.setJoin(fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD);
    lines.setRange(fields::RecepieIng::KEYIDRECEPIE, 5);
    ASSERT_TRUE(lines.load(rows).ok());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).joined->text(fields::Food::NAME), s("Apple"));
    EXPECT_FALSE(rows.at(1).joined.has_value());
}

// A view row holds the whole record, including a multi-line NOTES text, and can be handed back to
// the table manager's buffer and updated.
TEST_F(Views, RowsLoadWholeAndCanBeStoredBack) {
    auto st = session();
    addFood(*st, s("Apple"));
    TableManager& food = st->table(TableId::Food);
    ASSERT_TRUE(food.fetch(keys::Food::KEYID, {1}).ok());
    food.buffer().setText(fields::Food::NOTES, s("crisp\nand sweet"));
    ASSERT_TRUE(food.update().ok());

    View v(*st, TableId::Food, keys::Food::KEYNAME);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).primary.text(fields::Food::NOTES), s("crisp\nand sweet"));

    food.setBuffer(rows.at(0).primary);
    food.buffer().setInteger(fields::Food::BLOODB, 2);
    EXPECT_TRUE(food.update().ok());
}
