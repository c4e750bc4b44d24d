// The order of text keys, kept in sort-key columns that any SQLite tool can check and write beside the
// program: the stock sqlite3 tool, files of the previous structure version, and unique text keys.

#include "fixture.h"
#include "store/search.h"
#include "store/sortkey.h"
#include "store/sqlutil.h"

#include <QProcess>
#include <QStandardPaths>

using namespace nm::store;
using namespace nm::store::test;

namespace {

QString s(const char* t) {
    return QString::fromUtf8(t);
}

class SortKeys : public StoreTest {
protected:
    // Runs SQL in the stock sqlite3 tool on a table file; answers what it printed, or fails the test.
    QString stockTool(const QString& file, const QString& sqlText, bool* ok = nullptr) {
        QProcess p;
        p.start(m_tool, {path(file), sqlText});
        const bool ran = p.waitForFinished(30000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const bool good = ran && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && err.isEmpty();
        if (ok)
            *ok = good;
        else
            EXPECT_TRUE(good) << sqlText.toStdString() << ": " << err.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    bool haveTool() {
        m_tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        return !m_tool.isEmpty();
    }

    QStringList foodsByName(DataStore& st) {
        View v(st, TableId::Food, keys::Food::KEYNAME);
        QVector<ViewRow> rows;
        EXPECT_TRUE(v.load(rows).ok());
        return names(rows);
    }

    QString m_tool;
};

} // namespace

TEST_F(SortKeys, TheStockSqliteToolWritesAndChecksTheFilesAndTheProgramFillsInItsSortKeys) {
    if (!haveTool())
        GTEST_SKIP() << "the sqlite3 tool is not installed; scripts/install-deps.sh installs it";
    {
        auto st = session();
        addFood(*st, s("Banana"), 0, 4, 0, 0, 0, s("Fruit"));
        addFood(*st, s("Éclair"));
        addFood(*st, s("apple"));
        addGroup(*st, s("Fruit"));
        for (TableId id : allTables())
            ASSERT_TRUE(st->table(id).open().ok());
    }
    ASSERT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    // Every file the program wrote checks out in the stock tool.
    for (TableId id : allTables())
        EXPECT_EQ(stockTool(tableDef(id).fileName, s("PRAGMA integrity_check")), s("ok"))
            << tableDef(id).fileName.toStdString();

    // Another tool adds foods and renames two, through the keys and the search index's triggers.
    stockTool(s("FOOD.TPS"),
              s("INSERT INTO Food (KEYIDFOOD, NAME, GROUPNAME) VALUES (10, 'Zwieback', 'Bread'), "
                "(11, 'Ærter', ''), (12, 'avocado', 'fruit');"
                "UPDATE Food SET NAME = 'Çilek' WHERE NAME = 'Banana';"
                "UPDATE Food SET NAME = 'zucchini' WHERE NAME = 'apple';"));
    stockTool(s("GROUP.TPS"),
              s("INSERT INTO \"Group\" (KEYIDGROUP, TYPE) VALUES (2, 'Bread'), (3, 'Ölfrüchte');"
                "UPDATE \"Group\" SET TYPE = 'Obst' WHERE TYPE = 'Fruit';"));
    EXPECT_EQ(stockTool(s("FOOD.TPS"), s("PRAGMA integrity_check")), s("ok"));
    // The tool spells the sort key of plain ASCII text itself; others wait for the program.
    EXPECT_EQ(
        stockTool(s("FOOD.TPS"), s("SELECT group_concat(KEYIDFOOD, ',') FROM Food WHERE NAME_SORTKEY IS "
                                   "NULL OR GROUPNAME_SORTKEY IS NULL")),
        s("1,11"));

    auto st = session();
    EXPECT_EQ(foodsByName(*st),
              (QStringList{s("Ærter"), s("avocado"), s("Çilek"), s("Éclair"), s("zucchini"), s("Zwieback")}));
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
    // Filled in as the program writes them: found through the key.
    EXPECT_EQ(
        stockTool(s("FOOD.TPS"),
                  s("SELECT count(*) FROM Food WHERE NAME_SORTKEY IS NULL OR GROUPNAME_SORTKEY IS NULL")),
        s("0"));
    TableManager& food = st->table(TableId::Food);
    ASSERT_TRUE(food.fetch(keys::Food::KEYNAME, {s("ÇILEK")}).ok());
    EXPECT_EQ(food.buffer().integer(fields::Food::KEYIDFOOD), 1);
    ASSERT_TRUE(food.fetch(keys::Food::KEYNAME, {s("ærter")}).ok());
    EXPECT_EQ(food.buffer().integer(fields::Food::KEYIDFOOD), 11);
    View byGroup(*st, TableId::Food, keys::Food::KEYGROUPNAME);
    QVector<ViewRow> rows;
    ASSERT_TRUE(byGroup.load(rows).ok());
    // No group name first, then "Bread", then "fruit" and "Fruit" alike, each by name.
    EXPECT_EQ(names(rows),
              (QStringList{s("Ærter"), s("Éclair"), s("zucchini"), s("Zwieback"), s("avocado"), s("Çilek")}));
    View groups(*st, TableId::Group, keys::Group::KEYNAME);
    ASSERT_TRUE(groups.load(rows).ok());
    EXPECT_EQ(names(rows, fields::Group::TYPE), (QStringList{s("Bread"), s("Obst"), s("Ölfrüchte")}));
    // The search index took in what the tool wrote.
    QSet<qint64> found;
    View v(*st, TableId::Food, std::nullopt);
    ASSERT_TRUE(v.matching({s("wieba"), {{{fields::Food::NAME}, {}}}}, found).ok());
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(stockTool(s("FOOD.TPS"), s("PRAGMA integrity_check")), s("ok"));
    EXPECT_EQ(stockTool(s("GROUP.TPS"), s("PRAGMA integrity_check")), s("ok"));
    st.reset();
    // With nothing waiting, opening the file again writes nothing.
    const QByteArray before = nm::testing::readFile(path(s("FOOD.TPS")));
    ASSERT_TRUE(session()->openTable(TableId::Food));
    EXPECT_EQ(nm::testing::readFile(path(s("FOOD.TPS"))), before);
}

TEST_F(SortKeys, ARecordWaitingForItsSortKeySortsByItsTextUntilFilledIn) {
    auto st = session();
    addFood(*st, s("Banana"));
    addFood(*st, s("zucchini"));
    // Written by another program while the file is open here.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO Food (KEYIDFOOD, NAME) VALUES (3, 'Éclair')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_stmt* waiting = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT NAME_SORTKEY IS NULL FROM Food WHERE KEYIDFOOD = 3", -1,
                                 &waiting, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(waiting), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(waiting, 0), 1);
    sqlite3_finalize(waiting);
    sqlite3_close(db);
    EXPECT_EQ(foodsByName(*st), (QStringList{s("Banana"), s("Éclair"), s("zucchini")}));
    // The next change the program commits fills it in.
    addFood(*st, s("Apple"));
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("éclair")}).ok());
}

// No table has a unique text key today; one that had would refuse names equal but for case in any script.
TEST(SortKeyUniqueness, AUniqueTextKeyRefusesNamesEqualButForCase) {
    TableDef t = tableDef(TableId::Group);
    for (KeyDef& k : t.keys)
        k.unique = true; // GRP:KEYNAME on TYPE among them
    const QString schema = sql::schemaName(TableId::Group);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_extended_result_codes(db, 1), SQLITE_OK);
    ASSERT_EQ(sortkeys::registerFunction(db), SQLITE_OK);
    ASSERT_EQ(sql::exec(db, QStringLiteral("ATTACH ':memory:' AS ") + schema), SQLITE_OK);
    ASSERT_EQ(sql::exec(db, sql::createTableSql(t, schema, t.label)), SQLITE_OK);
    for (const KeyDef& k : t.keys)
        ASSERT_EQ(sql::exec(db, sql::createIndexSql(t, k, schema)), SQLITE_OK);
    ASSERT_EQ(sql::exec(db, sortkeys::staleIndexSql(t, schema)), SQLITE_OK);
    ASSERT_TRUE(sortkeys::createTriggers(db, t, schema).ok());
    auto codeOf = [db](int rc) { return rc == SQLITE_DONE ? ErrorCode::None : sql::failure(db, rc).code; };

    struct Case {
        const char* type;
        bool refused;
    };
    int id = 0;
    for (const auto& [type, refused] : QList<Case>{{"Apple", false},
                                                   {"APPLE", true},
                                                   {"Äpple", false},
                                                   {"äPPLE", true},
                                                   {"ΣΟΦΊΑ", false},
                                                   {"σοφία", true},
                                                   {"Ёлка", false},
                                                   {"ёЛКА", true},
                                                   {"Straße", false},
                                                   {"STRASSE", false}}) {
        SCOPED_TRACE(type);
        // As the program writes it: with its sort key, filled in again after the triggers.
        sql::Statement st(
            db, QStringLiteral("INSERT INTO ") + sql::tableRef(TableId::Group) +
                    QStringLiteral(" (KEYIDGROUP, TYPE, TYPE_SORTKEY) VALUES (?, ?, nm_sortkey(?2))"));
        st.bindAll({++id, s(type)});
        ErrorCode code = codeOf(st.step());
        if (code == ErrorCode::None)
            code = sortkeys::fillIn(db, t, schema, sqlite3_last_insert_rowid(db)).code;
        EXPECT_EQ(code, refused ? ErrorCode::DuplicateKey : ErrorCode::None);
        // As another tool writes it: plain ASCII is refused at once; other text waits for the program.
        sql::Statement other(db, QStringLiteral("INSERT INTO ") + sql::tableRef(TableId::Group) +
                                     QStringLiteral(" (KEYIDGROUP, TYPE) VALUES (?, upper(?))"));
        other.bindAll({++id, s(type)});
        const bool ascii = QString::fromUtf8(type).toLatin1() == QByteArray(type);
        EXPECT_EQ(codeOf(other.step()), ascii ? ErrorCode::DuplicateKey : ErrorCode::None);
    }
    // The program fills in a waiting key only where it duplicates nothing; the others keep waiting.
    ASSERT_EQ(sql::exec(db, QStringLiteral("INSERT INTO ") + sql::tableRef(TableId::Group) +
                                QStringLiteral(" (KEYIDGROUP, TYPE) VALUES (100, 'Çilek')")),
              SQLITE_OK);
    ASSERT_TRUE(sortkeys::catchUp(db, TableId::Group).ok());
    QVariant waiting;
    ASSERT_TRUE(sql::scalar(db,
                            QStringLiteral("SELECT group_concat(TYPE, ',') FROM ") +
                                sql::tableRef(TableId::Group) + QStringLiteral(" WHERE TYPE_SORTKEY IS NULL"),
                            waiting)
                    .ok());
    EXPECT_EQ(waiting.toString(), s("ÄPPLE,äPPLE,ΣΟΦΊΑ,σοφία,Ёлка,ёЛКА,STRAßE"));
    sqlite3_close(db);
}

TEST_F(SortKeys, TriggersDroppedByAnotherToolAreMadeAgainAndEveryKeySetAfresh) {
    {
        auto st = session();
        addFood(*st, s("Banana"));
        addFood(*st, s("cherry"));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path(s("FOOD.TPS"))).constData(), &db), SQLITE_OK);
    // Meanwhile renamed with the keys left as they were.
    EXPECT_EQ(sqlite3_exec(db,
                           "DROP TRIGGER FoodSortKeyInsert; DROP TRIGGER FoodSortKeyUpdate;"
                           "UPDATE Food SET NAME = 'Éclair' WHERE NAME = 'Banana';"
                           "UPDATE Food SET NAME = 'apple' WHERE NAME = 'cherry'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto st = session();
    EXPECT_EQ(foodsByName(*st), (QStringList{s("apple"), s("Éclair")}));
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("ÉCLAIR")}).ok());
    EXPECT_TRUE(st->table(TableId::Food).fetch(keys::Food::KEYNAME, {s("Apple")}).ok());
    QVariant triggers;
    ASSERT_TRUE(
        sql::scalar(st->connection(),
                    s("SELECT count(*) FROM nm_food.sqlite_master WHERE type = 'trigger' AND name LIKE "
                      "'FoodSortKey%'"),
                    triggers)
            .ok());
    EXPECT_EQ(triggers.toInt(), 2);
    EXPECT_TRUE(messenger.messages.isEmpty()) << messenger.titles().toStdString();
}
