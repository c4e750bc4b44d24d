// Finding records by the text they contain, and the search index kept in the table files.

#include "fixture.h"
#include "store/search.h"

using namespace nm::store;
using namespace nm::store::test;

namespace {

// Tests text search over foods and recipes. foldForSearch lowers case and drops the accents of
// Latin, Greek and Cyrillic letters while leaving other scripts as they are. A View's search
// matches the folded text against its own text fields or against fields reached through chains of
// links, together with filters and related conditions. The food file's search index (FoodSearch,
// FoodSearchText, FoodSearchPending and three triggers) follows changes made by the program and by
// plain SQLite, and is made afresh at open when missing or different. OtherTool acts as that
// outside program, and the Searching fixture adds eight foods in four groups before each test.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// Another program working on a table file with plain SQLite, none of this program's functions.
class OtherTool {
public:
    explicit OtherTool(const QString& file) {
        // Opens for reading and writing without the create flag, so a missing file fails to open
        // instead of becoming a new empty one.
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherTool() { sqlite3_close(m_db); }
    OtherTool(const OtherTool&) = delete;
    OtherTool& operator=(const OtherTool&) = delete;

    // Reports a failing statement as a test failure along with SQLite's message. With no open
    // transaction each statement commits as soon as it runs, so a session sees the change right
    // after.
    bool exec(const char* statement) {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, statement, nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << statement << ": " << (error ? error : "");
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }
    // Answers the first column of the first row, or -1 when the statement does not prepare or
    // yields no row.
    qint64 number(const char* statement) {
        sqlite3_stmt* st = nullptr;
        qint64 n = -1;
        if (sqlite3_prepare_v2(m_db, statement, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    // Answers an empty string in the same cases where number answers -1.
    QString text(const char* statement) {
        sqlite3_stmt* st = nullptr;
        QString t;
        if (sqlite3_prepare_v2(m_db, statement, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return t;
    }

private:
    sqlite3* m_db = nullptr;
};

class Searching : public StoreTest {
protected:
    // "白味噌汁" and "Weißwurst" get group 0 and so join no group. The fourth argument ends up as
    // BloodO, as the filter cases show: 4 is held by Coffee, Apple and 豆腐.
    void SetUp() override {
        auto st = session();
        const qint32 dairy = addGroup(*st, s("Dairy"));
        const qint32 drinks = addGroup(*st, s("Drinks"));
        const qint32 fruit = addGroup(*st, s("Fruit"));
        const qint32 soy = addGroup(*st, s("Soy"));
        add(*st, "Crème fraîche", dairy, 2, "Rich; use sparingly");
        add(*st, "Café au lait", drinks, 1, "");
        add(*st, "Coffee", drinks, 4, "Strong, best with CRÈME");
        add(*st, "Apple", fruit, 4, "Keep in a cool place\r\nfor weeks");
        add(*st, "豆腐", soy, 4, "大豆から作る");
        add(*st, "白味噌汁", 0, 0, "");
        add(*st, "Weißwurst", 0, 2, "");
        add(*st, "Œufs brouillés", dairy, 1, "");
    }

    // addFood leaves the new record in the buffer. Setting the notes there and updating stores
    // them on that same record.
    static void add(DataStore& st, const char* name, qint32 group, int o, const char* notes) {
        addFood(st, s(name), group, o);
        TableManager& food = st.table(TableId::Food);
        food.buffer().setText(fields::Food::NOTES, s(notes));
        ASSERT_TRUE(food.update().ok());
    }

    // The food list's search: name and notes, and the name of the joined group.
    static Search foodSearch(const QString& text) {
        // Each path pairs the fields to search with the links leading from the view's table to
        // theirs. An empty link list means the view's own table.
        return {text,
                {{{fields::Food::NAME, fields::Food::NOTES}, {}},
                 {{fields::Group::TYPE}, {{fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP}}}}};
    }

    // The filter is set before the search, and both must be accepted. Names come back in KEYNAME
    // order, which is why every expected list below is in name order.
    static QStringList found(DataStore& st, const QString& text, const QString& filter = QString()) {
        View v(st, TableId::Food, keys::Food::KEYNAME);
        v.setJoin(fields::Food::KEYIDGROUP, fields::Group::KEYIDGROUP);
        EXPECT_TRUE(v.setFilter(filter).ok());
        EXPECT_TRUE(v.setSearch(foodSearch(text)).ok());
        QVector<ViewRow> rows;
        const Result r = v.load(rows);
        EXPECT_TRUE(r.ok()) << r.text.toStdString();
        return names(rows);
    }

    QString foodFile() const { return path(s("FOOD.TPS")); }
};

} // namespace

// Besides dropping accents, ß becomes "ss" and Œ becomes "oe". Greek and Cyrillic are lowered but
// keep their letters, and CJK, kana, Hangul and Devanagari pass through unchanged.
TEST(SearchFolding, DropsCaseAndTheAccentsOfLatinGreekAndCyrillicOnly) {
    const QList<std::pair<const char*, const char*>> cases{
        {"Crème Fraîche", "creme fraiche"},
        {"CAFÉ", "cafe"},
        {"Weißwurst", "weisswurst"},
        {"STRAẞE", "strasse"},
        {"Œufs", "oeufs"},
        {"Smørrebrød", "smorrebrod"},
        {"Łosoś", "losos"},
        {"ﬁg ｔｏｆｕ", "fig tofu"}, // ligature and full-width letters
        {"Ψάρι", "ψαρι"},
        {"Ёжик", "ежик"},
        {"豆腐", "豆腐"},
        {"ガリ", "ガリ"}, // the voicing mark makes another syllable
        {"김치", "김치"}, // Hangul stays whole
        {"दूध", "दूध"},     // Indic vowel signs stay
        {"", ""},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldForSearch(s(text)), s(folded)) << text;
}

TEST_F(Searching, FindsTextInNameNotesOrGroupIgnoringCaseAndAccents) {
    struct Case {
        const char* text;
        const char* filter;
        QStringList expected;
    };
    // In name order: "Œufs" among the O's.
    const QStringList everything{s("Apple"),          s("Café au lait"), s("Coffee"),   s("Crème fraîche"),
                                 s("Œufs brouillés"), s("Weißwurst"),    s("白味噌汁"), s("豆腐")};
    // "fraiche" and "FRAÎCHE" both fold to the folded name's "fraiche". "ai" reaches Café au lait
    // through "lait", and the two dairy foods through their group's name.
    const QList<Case> cases{
        {"fraiche", "", {s("Crème fraîche")}},
        {"FRAÎCHE", "", {s("Crème fraîche")}},
        {"cafe", "", {s("Café au lait")}},
        {"creme", "", {s("Coffee"), s("Crème fraîche")}}, // a word inside the notes
        {"cool place", "", {s("Apple")}},
        {"weeks", "", {s("Apple")}},                              // the notes' second line
        {"dairy", "", {s("Crème fraîche"), s("Œufs brouillés")}}, // the group's name
        {"oeufs brouilles", "", {s("Œufs brouillés")}},
        {"WEISS", "", {s("Weißwurst")}},
        {"味噌汁", "", {s("白味噌汁")}},
        {"豆腐", "", {s("豆腐")}}, // two characters: fewer than the index takes
        {"大豆", "", {s("豆腐")}},
        {"ai", "", {s("Café au lait"), s("Crème fraîche"), s("Œufs brouillés")}}, // "Dairy"
        {"", "", everything},
        {"zzz", "", {}},
        {"drinks", "(FOO:BloodO = 4)", {s("Coffee")}}, // together with the filter
        {"e", "(FOO:BloodO = 4)", {s("Apple"), s("Coffee")}},
        {"", "(FOO:BloodO = 1)", {s("Café au lait"), s("Œufs brouillés")}},
    };
    auto st = session();
    for (const Case& c : cases)
        EXPECT_EQ(found(*st, s(c.text), s(c.filter)), c.expected) << "indexed: " << c.text;

    // Where the index is unusable every record is compared directly, with the same result.
    {
        // The closing brace closes the tool before searching again. Dropping the update trigger
        // alone is enough to make the index unusable.
        OtherTool tool(foodFile());
        tool.exec("DROP TRIGGER FoodSearchUpdate");
    }
    EXPECT_FALSE(search::ready(st->connection(), TableId::Food));
    for (const Case& c : cases)
        EXPECT_EQ(found(*st, s(c.text), s(c.filter)), c.expected) << "compared directly: " << c.text;
}

TEST_F(Searching, IndexFollowsChangesOfTheProgramAndOfOtherTools) {
    auto st = session();
    ASSERT_TRUE(st->openTable(TableId::Food));
    EXPECT_TRUE(search::ready(st->connection(), TableId::Food));
    // The program's own change is folded in the transaction that stores it.
    addFood(*st, s("Crêpe"));
    EXPECT_EQ(found(*st, s("crepe")), QStringList{s("Crêpe")});
    {
        OtherTool tool(foodFile());
        // Nothing is pending because the program folded its own change. The index stores "Crêpe"
        // folded, as "crepe".
        EXPECT_EQ(tool.number("SELECT count(*) FROM FoodSearchPending"), 0);
        EXPECT_EQ(tool.text("SELECT NAME FROM FoodSearchText WHERE NAME LIKE 'cr%pe'"), s("crepe"));

        // Another tool changes the table with SQLite alone; the triggers note the records it touched.
        tool.exec("INSERT INTO Food (KEYIDFOOD, NAME, NOTES) VALUES (100, 'Crème brûlée', 'Dessert')");
        tool.exec("UPDATE Food SET NAME = 'Cafe creme' WHERE NAME = 'Café au lait'");
        tool.exec("DELETE FROM Food WHERE NAME = 'Coffee'");
        // One pending row for each record touched: inserted, renamed and deleted.
        EXPECT_EQ(tool.number("SELECT count(*) FROM FoodSearchPending"), 3);
    }
    // Searched at once, before anything was folded again.
    EXPECT_EQ(found(*st, s("creme")), (QStringList{s("Cafe creme"), s("Crème brûlée"), s("Crème fraîche")}));
    EXPECT_EQ(found(*st, s("au lait")), QStringList{});
    EXPECT_EQ(found(*st, s("strong")), QStringList{});

    // The next session to open the file folds them.
    auto other = session();
    ASSERT_TRUE(other->openTable(TableId::Food));
    {
        OtherTool tool(foodFile());
        EXPECT_EQ(tool.number("SELECT count(*) FROM FoodSearchPending"), 0);
        EXPECT_EQ(tool.number("SELECT count(*) FROM FoodSearchText"),
                  tool.number("SELECT count(*) FROM Food"));
    }
    // The session that was open while the tool wrote and the one that folded must give the same
    // answers.
    for (DataStore* each : {st.get(), other.get()}) {
        EXPECT_EQ(found(*each, s("creme")),
                  (QStringList{s("Cafe creme"), s("Crème brûlée"), s("Crème fraîche")}));
        EXPECT_EQ(found(*each, s("dessert")), QStringList{s("Crème brûlée")});
        EXPECT_EQ(found(*each, s("strong")), QStringList{});
    }
}

TEST_F(Searching, MissingOrDifferentIndexIsMadeAfreshWhenTheFileOpens) {
    struct Case {
        const char* what;
        QList<const char*> statements;
    };
    const QList<Case> cases{
        {"no index at all",
         {"DROP TRIGGER FoodSearchInsert", "DROP TRIGGER FoodSearchUpdate", "DROP TRIGGER FoodSearchDelete",
          "DROP TABLE FoodSearch", "DROP TABLE FoodSearchText", "DROP TABLE FoodSearchPending"}},
        {"a trigger missing, changes made meanwhile",
         {"DROP TRIGGER FoodSearchUpdate", "UPDATE Food SET NAME = 'Green apple' WHERE NAME = 'Apple'"}},
        {"text folded by another version",
         {"DROP TABLE FoodSearch", "DROP TABLE FoodSearchText",
          "CREATE TABLE FoodSearchText (id INTEGER PRIMARY KEY, NAME TEXT, NOTES TEXT)"}},
    };
    // Each case first renames "Green apple" back to "Apple", so the rename done by the second case
    // does not carry into the third.
    for (const Case& c : cases) {
        {
            OtherTool tool(foodFile());
            tool.exec("UPDATE Food SET NAME = 'Apple' WHERE NAME = 'Green apple'");
            for (const char* statement : c.statements)
                tool.exec(statement);
        }
        auto st = session();
        ASSERT_TRUE(st->openTable(TableId::Food)) << c.what;
        EXPECT_TRUE(search::ready(st->connection(), TableId::Food)) << c.what;
        // Only the second case has two statements; it alone renamed Apple, so only there is "Green
        // apple" expected.
        const bool renamed = c.statements.size() == 2;
        EXPECT_EQ(found(*st, s("apple")), QStringList{s(renamed ? "Green apple" : "Apple")}) << c.what;
        EXPECT_EQ(found(*st, s("fraîche")), QStringList{s("Crème fraîche")}) << c.what;
        OtherTool tool(foodFile());
        // After the rebuild there is one folded row for each of the eight foods.
        EXPECT_EQ(tool.number("SELECT count(*) FROM FoodSearchText"), 8) << c.what;
    }
    // The table itself is as it always was, for any tool: its fields and the sort keys of its text keys.
    OtherTool tool(foodFile());
    // Rebuilding the index adds no columns to Food itself; only the sort-key columns follow the
    // fields.
    EXPECT_EQ(tool.text("SELECT group_concat(name, ',') FROM pragma_table_info('Food')"),
              s("KEYIDFOOD,KEYIDGROUP,NAME,BLOODO,BLOODA,BLOODB,BLOODAB,GROUPNAME,NOTES,NAME_SORTKEY,"
                "GROUPNAME_SORTKEY"));
    EXPECT_EQ(tool.number("SELECT count(*) FROM Food"), 8);
}

TEST_F(Searching, RecipesAreFoundByTheirOwnTextOrTheirIngredientsFoods) {
    auto st = session();
    TableManager& recipes = st->table(TableId::Recepie);
    TableManager& ingredients = st->table(TableId::RecepieIng);
    // Inserts a recipe under a fresh auto number and answers the id it got.
    auto recipe = [&](const char* name, const char* summary, const char* method) {
        EXPECT_TRUE(recipes.primeAutoInc().ok());
        recipes.buffer().setText(fields::Recepie::NAME, s(name));
        recipes.buffer().setText(fields::Recepie::SUMMARY, s(summary));
        recipes.buffer().setText(fields::Recepie::METHOD, s(method));
        EXPECT_TRUE(recipes.insert().ok());
        return recipes.buffer().integer(fields::Recepie::KEYIDRECEPIE);
    };
    // Finds a food's id by scanning every food by name. It answers 0 when no food has that name.
    auto foodId = [&](const char* name) {
        View v(*st, TableId::Food, keys::Food::KEYNAME);
        QVector<ViewRow> rows;
        EXPECT_TRUE(v.load(rows).ok());
        for (const ViewRow& r : rows) {
            if (r.primary.text(fields::Food::NAME) == s(name))
                return r.primary.integer(fields::Food::KEYIDFOOD);
        }
        return 0;
    };
    auto uses = [&](qint32 recipeId, qint32 food) {
        EXPECT_TRUE(ingredients.primeAutoInc().ok());
        ingredients.buffer().setInteger(fields::RecepieIng::KEYIDRECEPIE, recipeId);
        ingredients.buffer().setInteger(fields::RecepieIng::KEYIDFOOD, food);
        EXPECT_TRUE(ingredients.insert().ok());
    };
    const qint32 breakfast = recipe("Breakfast", "Quick", "Whisk the eggs");
    const qint32 dessert = recipe("Pudding", "Sweet, with crème", "");
    recipe("Miso soup", "", "Dissolve the paste; add the 豆腐 last");
    uses(breakfast, foodId("Œufs brouillés"));
    uses(breakfast, foodId("Coffee"));
    uses(dessert, foodId("Crème fraîche"));
    uses(dessert, 0); // an ingredient without a food leads nowhere

    // The search covers the recipe's own name, summary and method, plus the name of every food
    // reached through its ingredient rows: recipe id to ingredient recipe id, then ingredient food
    // to food id.
    auto find = [&](const char* text, std::optional<RelatedCondition> related = std::nullopt) {
        View v(*st, TableId::Recepie, keys::Recepie::KEYNAME);
        const Search search{s(text),
                            {{{fields::Recepie::NAME, fields::Recepie::SUMMARY, fields::Recepie::METHOD}, {}},
                             {{fields::Food::NAME},
                              {{fields::Recepie::KEYIDRECEPIE, fields::RecepieIng::KEYIDRECEPIE},
                               {fields::RecepieIng::KEYIDFOOD, fields::Food::KEYIDFOOD}}}}};
        EXPECT_TRUE(v.setSearch(search).ok());
        EXPECT_TRUE(v.setRelated(related).ok());
        QVector<ViewRow> rows;
        EXPECT_TRUE(v.load(rows).ok());
        return names(rows, fields::Recepie::NAME);
    };
    // Links ingredients to recipes and picks the ingredients that use the named food. With present
    // false, only recipes lacking such an ingredient are kept.
    auto using_ = [&](const char* food, bool present) {
        return RelatedCondition{fields::RecepieIng::KEYIDRECEPIE, fields::Recepie::KEYIDRECEPIE,
                                fields::RecepieIng::KEYIDFOOD, foodId(food), present};
    };
    EXPECT_EQ(find("oeufs"), QStringList{s("Breakfast")}); // an ingredient's food
    EXPECT_EQ(find("coffee"), QStringList{s("Breakfast")});
    EXPECT_EQ(find("creme"), QStringList{s("Pudding")});   // summary and food alike
    EXPECT_EQ(find("whisk"), QStringList{s("Breakfast")}); // the method
    EXPECT_EQ(find("豆腐"), QStringList{s("Miso soup")});  // only the method: no ingredient
    EXPECT_EQ(find("rich"), QStringList{});                // a food's notes are not searched
    EXPECT_EQ(find("", using_("Coffee", true)), QStringList{s("Breakfast")});
    EXPECT_EQ(find("", using_("Coffee", false)), (QStringList{s("Miso soup"), s("Pudding")}));
    // "s" is in Pudding's "Sweet", yet Pudding is left out because it uses Crème fraîche.
    // Breakfast and Miso soup remain.
    EXPECT_EQ(find("s", using_("Crème fraîche", false)), (QStringList{s("Breakfast"), s("Miso soup")}));
}

TEST_F(Searching, PathsThatDoNotLeadToTextFieldsAreRefused) {
    auto st = session();
    View v(*st, TableId::Food, keys::Food::KEYNAME);
    ASSERT_TRUE(v.setSearch(foodSearch(s("apple"))).ok());
    // Every one of these is refused with BadExpression: a number field, a field outside the view's
    // table with no link, a link that does not start at the view's table, and a path with no
    // fields.
    const QList<Search> bad{
        {s("x"), {{{fields::Food::BLOODO}, {}}}}, // not text
        {s("x"), {{{fields::Group::TYPE}, {}}}},  // not the view's table
        {s("x"),
         {{{fields::Group::TYPE},
           {{fields::Group::KEYIDGROUP, fields::Group::KEYIDGROUP}}}}}, // a link from elsewhere
        {s("x"), {{{}, {}}}},
    };
    for (const Search& b : bad)
        EXPECT_EQ(v.setSearch(b).code, ErrorCode::BadExpression);
    QVector<ViewRow> rows;
    ASSERT_TRUE(v.load(rows).ok());
    // The refused searches did not replace the accepted one, so the view still searches for
    // "apple".
    EXPECT_EQ(names(rows), QStringList{s("Apple")}); // the earlier search stays
}
