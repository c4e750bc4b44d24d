// Importing foods from CSV files and workbooks, and the full export read back: a table of files with the
// rows and errors each must give, written out by hand; the round trip into an empty directory; one
// transaction for the whole import.

#include "foodimporttesting.h"

#include "foods/foodexport.h"
#include "platform/export/rowsource.h"

#include "platform/export/tablewriter.h"
#include "support/files.h"
#include <QMenu>

#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace nm;
using namespace nm::foods;
using nm::testing::FoodImportTest;
using nm::testing::ImportedFood;

namespace {

// A row the plan must hold, compared field by field with the FoodImportRow at the same position.
struct ExpectedRow {
    int line;
    QString name;
    QString group;
    BloodCodes codes; // O, A, B, AB
    QString notes;
};

// One file to import and everything its plan must report. An empty failure means the file must
// plan; a non-empty one means planning must fail with that text.
struct ImportCase {
    const char* label;
    QString fileName;
    // Written even under an .xlsx name when it is not empty, which is how the fake workbook gets
    // plain CSV bytes.
    QByteArray csv;                          // the file's bytes, for a CSV case
    nm::testing::XlsxParts xlsx;             // the workbook's parts, for an .xlsx case
    QVector<ExpectedRow> rows;               // the rows to import, in order
    QVector<std::pair<int, QString>> errors; // line and a part of the reason
    // Header names the import does not recognise, compared as a whole list with order included.
    QStringList unknown;
    QString failure; // a part of the failure, for a file that cannot be imported at all
};

// Literals with accents or other non-ASCII text are decoded as UTF-8 so they compare equal to what
// the import decodes.
QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Rules the table shows by example: headers match in any letter case and order. Rating words
// ignore case and surrounding spaces. The codes 0, 1, 2 and 4 are taken as written, while 3 is an
// error, and blank or N/A give 0. A comma or a semicolon separates cells, a leading byte order
// mark is dropped and title lines above the header are passed over. A name already seen in the
// file, compared ignoring case and trailing spaces, is an error that points at the earlier line.
QVector<ImportCase> importCases() {
    const QString longName(61, u'n');
    // One character over the 1000 the notes hold.
    const QString longNotes(1001, u'x');
    // In the formula case the quoted cells lose one leading apostrophe, so "'=1+2" reads =1+2 and
    // "''=y" reads '=y, while the bare '=x keeps its apostrophe. Workbook rows keep their r
    // numbers, rich text runs join into one string, _x000D_ becomes a carriage return and a
    // trailing space is trimmed.
    return {
        {"plain table",
         s("plain.csv"),
         "Name,Group,A,B,AB,O,Notes\r\nApple,Fruit,Benefit,Neutral,Avoid,N/A,crisp\r\n",
         {},
         {{2, s("Apple"), s("Fruit"), {0, 4, 2, 1}, s("crisp")}},
         {},
         {},
         {}},
        {"byte order mark, semicolons, codes, columns missing",
         s("semi.csv"),
         "\xEF\xBB\xBFname;o;a\nBeef;4;1\nCod;0;2\n",
         {},
         {{2, s("Beef"), {}, {4, 1, 0, 0}, {}}, {3, s("Cod"), {}, {0, 2, 0, 0}, {}}},
         {},
         {},
         {}},
        {"quoted line breaks and doubled quotes, lines counted",
         s("quoted.csv"),
         "Name,Notes\n\"Tea\",\"say \"\"hi\"\"\r\nline two\"\nRice,\"a;b,c\"\n",
         {},
         {{2, s("Tea"), {}, {}, s("say \"hi\"\r\nline two")}, {4, s("Rice"), {}, {}, s("a;b,c")}},
         {},
         {},
         {}},
        {"the food list's own CSV export with its title lines",
         s("list.csv"),
         "\xEF\xBB\xBFNutrimap food list\r\n\"Benefit, O AND A\"\r\nName,,A,,B,,AB,,O,Food Group\r\n"
         "Kale, * ,Benefit,,Neutral,,,,Avoid,Greens\r\n",
         {},
         {{4, s("Kale"), s("Greens"), {1, 4, 2, 0}, {}}},
         {},
         {},
         {}},
        {"cells the CSV export protected against formulas read back as written",
         s("formula.csv"),
         "Name,Notes\r\n\"'=1+2\",\"'-5 g\"\r\n'=x,\"'@home\"\r\n\"'+\",\"''=y\"\r\n",
         {},
         {{2, s("=1+2"), {}, {}, s("-5 g")},
          {3, s("'=x"), {}, {}, s("@home")},
          {4, s("+"), {}, {}, s("'=y")}},
         {},
         {},
         {}},
        {"headers in another order and case, an unknown column",
         s("order.csv"),
         "NOTES,ab,Calories,NAME,gRoUp, \nn1,avoid,50,Egg,Dairy,\n",
         {},
         {{2, s("Egg"), s("Dairy"), {0, 0, 0, 1}, s("n1")}},
         {},
         {s("Calories")},
         {}},
        {"blank and N/A ratings, blank rows passed over",
         s("blank.csv"),
         "Name,A,B,O\nPear,,n/a,  Neutral \n,,,\n\nPlum,1,2,4\n",
         {},
         {{2, s("Pear"), {}, {2, 0, 0, 0}, {}}, {5, s("Plum"), {}, {4, 1, 2, 0}, {}}},
         {},
         {},
         {}},
        {"accents and CJK",
         s("unicode.csv"),
         "Name,Group\n\xC3\x89pinards,L\xC3\xA9gumes\n\xE8\xB1\x86\xE8\x85\x90,\xE5\xA4\xA7\xE8\xB1\x86\n",
         {},
         {{2, s("Épinards"), s("Légumes"), {}, {}}, {3, s("豆腐"), s("大豆"), {}, {}}},
         {},
         {},
         {}},
        {"no Name column", s("noname.csv"), "Food,A\nx,4\n", {}, {}, {}, {}, s("no column headed Name")},
        {"empty name, unknown rating word, names and notes too long",
         s("errors.csv"),
         "Name,A,Notes\n ,4,\nFig,Great,\n" + longName.toUtf8() + ",4,\nOk," + "4," + longNotes.toUtf8() +
             "\n",
         {},
         {},
         {{2, s("the name is empty")},
          {3, s("the rating \"Great\" for blood type A is not Benefit, Neutral, Avoid, N/A or one of the "
                "codes")},
          {4, s("the name has 61 characters; it holds at most 60")},
          {5, s("the notes has 1001 characters; it holds at most 1000")}},
         {},
         {}},
        {"a name twice in one file, letter case ignored",
         s("dup.csv"),
         "Name,A\nOat,4\nOAT ,1\n",
         {},
         {{2, s("Oat"), {}, {0, 4, 0, 0}, {}}},
         {{3, s("line 2 has the same name already")}},
         {},
         {}},
        {"text that is not UTF-8",
         s("latin1.csv"),
         "Name\nCaf\xE9\nTea\n",
         {},
         {{3, s("Tea"), {}, {}, {}}},
         {{2, s("not UTF-8")}},
         {},
         {}},
        {"workbook: shared and inline strings, numbers, cells left out",
         s("book.xlsx"),
         {},
         {R"(<sst><si><t>Name</t></si><si><r><t>No</t></r><r><t>tes</t></r></si><si><t>Cheese</t></si></sst>)",
          R"(<worksheet><sheetData>
               <row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="inlineStr"><is><t>O</t></is></c>
                 <c r="D1" t="s"><v>1</v></c><c r="E1" t="inlineStr"><is><t>ab</t></is></c></row>
               <row r="5"><c r="A5" t="s"><v>2</v></c><c r="C5"><v>4</v></c>
                 <c r="D5" t="inlineStr"><is><t xml:space="preserve">a_x000D_
b </t></is></c></row>
               <row r="6"><c r="A6" t="inlineStr"><is><t>Milk</t></is></c><c r="E6" t="inlineStr"><is><t>Avoid</t></is></c></row>
             </sheetData></worksheet>)"},
         {{5, s("Cheese"), {}, {4, 0, 0, 0}, s("a\r\nb")}, {6, s("Milk"), {}, {0, 0, 0, 1}, {}}},
         {},
         {},
         {}},
        {"workbook with a title row above the header and a bad rating",
         s("titled.xlsx"),
         {},
         {{},
          R"(<worksheet><sheetData>
               <row r="1"><c r="A1" t="inlineStr"><is><t>Nutrimap food list</t></is></c></row>
               <row r="2"><c r="A2" t="inlineStr"><is><t>Name</t></is></c><c r="B2" t="inlineStr"><is><t>A</t></is></c></row>
               <row r="3"><c r="A3" t="inlineStr"><is><t>Nut</t></is></c><c r="B3"><v>3</v></c></row>
             </sheetData></worksheet>)"},
         {},
         {{3, s("the rating \"3\" for blood type A")}},
         {},
         {}},
        {"a file that is no workbook",
         s("fake.xlsx"),
         "Name\nx\n",
         {},
         {},
         {},
         {},
         s("is not an .xlsx workbook")},
    };
}

// Every file is planned against the fixture's session on a directory with no foods, so no row can
// match a stored food.
TEST_F(FoodImportTest, EachFileGivesTheRowsAndErrorsWrittenOutForIt) {
    for (const ImportCase& c : importCases()) {
        SCOPED_TRACE(c.label);
        const QString path = dir.filePath(c.fileName);
        // A case with an .xlsx name and no CSV bytes is zipped from its parts; every other case,
        // fake.xlsx included, is written byte for byte.
        if (c.fileName.endsWith(QLatin1String(".xlsx")) && c.csv.isEmpty())
            writeXlsx(path, c.xlsx);
        else
            nm::testing::writeFile(path, c.csv);
        // Planning only reads the file and the store, so one case's plan does not depend on
        // another's.
        const FoodImportPlan plan = planFoodImport(session->store(), path);
        // A file that cannot be imported at all is checked only for its failure text; its rows and
        // errors are not looked at.
        if (!c.failure.isEmpty()) {
            EXPECT_TRUE(plan.failure.contains(c.failure)) << plan.failure.toStdString();
            continue;
        }
        // An ASSERT inside the loop ends the whole test at the first case that does not plan, so
        // the later cases go unchecked.
        ASSERT_TRUE(plan.ok()) << plan.failure.toStdString();
        ASSERT_EQ(plan.rows.size(), c.rows.size());
        // Rows are compared by position, so the plan must keep file order and leave out the rows
        // that gave errors.
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
            const ExpectedRow& e = c.rows.at(i);
            const FoodImportRow& r = plan.rows.at(i);
            EXPECT_EQ(r.line, e.line) << i;
            EXPECT_EQ(r.name, e.name) << i;
            EXPECT_EQ(r.group, e.group) << i;
            EXPECT_EQ(r.codes, e.codes) << i;
            EXPECT_EQ(r.notes, e.notes) << i;
            // 0 is what the plan holds when no stored food has the row's name.
            EXPECT_EQ(r.existingRow, 0) << i;
        }
        ASSERT_EQ(plan.errors.size(), c.errors.size());
        for (qsizetype i = 0; i < c.errors.size(); ++i) {
            EXPECT_EQ(plan.errors.at(i).line, c.errors.at(i).first) << i;
            // Reasons are matched on a part of their text only.
            EXPECT_TRUE(plan.errors.at(i).reason.contains(c.errors.at(i).second))
                << plan.errors.at(i).reason.toStdString();
        }
        // The order case's blank last header is not expected here, so a header that is only a
        // space is not reported as unknown.
        EXPECT_EQ(plan.unknownColumns, c.unknown);
    }
}

TEST_F(FoodImportTest, SameNamedFoodsAreUpdatedOrSkippedAndMissingGroupsCreated) {
    // Stored through a short-lived session of its own, so the fixture's session finds the group
    // and the food when it plans.
    const qint32 fruit = storeGroupNamed(QStringLiteral("Fruit"));
    // FoodRow holds the name, four codes, the group ID, the group name and the notes. All codes 1
    // and the notes "old" make each kept or changed value visible below.
    storeFoodNamed(
        {QStringLiteral("Apple"), 1, 1, 1, 1, fruit, QStringLiteral("Fruit"), QStringLiteral("old")});
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    // APPLE and fruit differ from the stored spellings only in letter case; Bean and Pulses are
    // new.
    nm::testing::writeFile(path, "Name,Group,A\nAPPLE,fruit,Benefit\nBean,Pulses,Avoid\n");

    const FoodImportPlan plan = planFoodImport(session->store(), path);
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.rows.size(), 2);
    // Nonzero marks the stored food the row would change.
    EXPECT_NE(plan.rows.at(0).existingRow, 0);
    // The row's action is chosen when the plan is applied, from the same-name setting; Bean, with
    // no match, is added even under Skip.
    EXPECT_EQ(plan.rows.at(0).action(SameName::Update), ImportAction::Update);
    EXPECT_EQ(plan.rows.at(0).action(SameName::Skip), ImportAction::Skip);
    EXPECT_EQ(plan.rows.at(1).action(SameName::Skip), ImportAction::Add);
    // fruit matches Fruit ignoring case, so only Pulses would be created.
    EXPECT_EQ(plan.newGroups(SameName::Update), QStringList{QStringLiteral("Pulses")});

    {
        // A second session on the same directory applies the plan the fixture's session made, and
        // it is closed at the brace before the files are read back.
        platform::Session other(messages, dir.path());
        const FoodImportResult skip = applyFoodImport(other.store(), plan, SameName::Skip);
        ASSERT_TRUE(skip.ok) << skip.failure.toStdString();
        EXPECT_EQ(skip.added, 1);
        EXPECT_EQ(skip.skipped, 1);
        // Pulses is created for Bean even though Apple was skipped.
        EXPECT_EQ(skip.groupsCreated, 1);
    }
    // Read in ID order, so the stored Apple comes before the newly added Bean.
    QVector<ImportedFood> foods = importedFoods(dir.path());
    ASSERT_EQ(foods.size(), 2);
    // Skipped: the stored Apple keeps its name, ratings and notes.
    EXPECT_EQ(foods.at(0),
              (ImportedFood{
                  QStringLiteral("Apple"), QStringLiteral("Fruit"), {1, 1, 1, 1}, QStringLiteral("old")}));
    // Avoid in column A gives code 1 in the A place; the other codes stay 0 and the notes stay
    // empty because the file has no such columns.
    EXPECT_EQ(foods.at(1),
              (ImportedFood{QStringLiteral("Bean"), QStringLiteral("Pulses"), {0, 1, 0, 0}, {}}));

    // Only Apple this time, so the update counts can be checked on their own.
    nm::testing::writeFile(path, "Name,Group,A\nAPPLE,fruit,Benefit\n");
    // Planned on the fixture's session, which stayed open while the other session wrote, so it
    // must see Apple as stored.
    const FoodImportPlan again = planFoodImport(session->store(), path);
    const FoodImportResult update = applyFoodImport(session->store(), again, SameName::Update);
    ASSERT_TRUE(update.ok) << update.failure.toStdString();
    EXPECT_EQ(update.updated, 1);
    // No group is created because fruit matches the existing Fruit.
    EXPECT_EQ(update.groupsCreated, 0);
    foods = importedFoods(dir.path());
    ASSERT_EQ(foods.size(), 2);
    // The name as the file spells it; the group as the group spells it; columns the file lacks stay.
    EXPECT_EQ(foods.at(0),
              (ImportedFood{
                  QStringLiteral("APPLE"), QStringLiteral("Fruit"), {1, 4, 1, 1}, QStringLiteral("old")}));
    // The food still points at the same group ID, not at a new group spelled fruit.
    EXPECT_EQ(storedGroupIdOf(QStringLiteral("APPLE")), fruit);

    // Blank cells, as a list exported with some blood types unticked has them, keep what the food has;
    // only a rating written out changes it, N/A included.
    nm::testing::writeFile(path, "Name,Group,A,B,AB,O,Notes\nApple,,,Neutral,,N/A,\n");
    const FoodImportPlan blanks = planFoodImport(session->store(), path);
    ASSERT_TRUE(blanks.ok());
    const FoodImportResult kept = applyFoodImport(session->store(), blanks, SameName::Update);
    ASSERT_TRUE(kept.ok) << kept.failure.toStdString();
    // O goes from 1 to 0 through N/A and B from 1 to 2, while A stays 4 and AB stays 1. The name
    // takes the file's spelling, Apple, again.
    EXPECT_EQ(importedFoods(dir.path()).at(0),
              (ImportedFood{
                  QStringLiteral("Apple"), QStringLiteral("Fruit"), {0, 4, 2, 1}, QStringLiteral("old")}));
    EXPECT_EQ(storedGroupIdOf(QStringLiteral("Apple")), fruit);
}

TEST_F(FoodImportTest, AFoodTheStoreRefusesMidwayLeavesEveryTableAsItWas) {
    // Kept starts with all codes 4, no group and the notes "before", so any partial update would
    // show.
    storeFoodNamed({QStringLiteral("Kept"), 4, 4, 4, 4, 0, {}, QStringLiteral("before")});
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    nm::testing::writeFile(
        path, "Name,Group,A\nKept,G1,Avoid\nNew one,G2,Benefit\nRefused,G3,Neutral\nAfter,G4,\n");
    const FoodImportPlan plan = planFoodImport(session->store(), path);
    ASSERT_TRUE(plan.ok());
    ASSERT_EQ(plan.rows.size(), 4);
    // Closed so the food file can be opened directly through SQLite to add the trigger.
    session.reset();

    // Another program's rule on the file: the food "Refused" cannot be added.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("FOOD.TPS"))).constData(), &db),
              SQLITE_OK);
    char* error = nullptr;
    // RAISE(ABORT) makes the insert of that one name fail inside whatever transaction the import
    // has open.
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER refuse BEFORE INSERT ON Food WHEN NEW.NAME = 'Refused' "
                                "BEGIN SELECT RAISE(ABORT, 'refused by a rule'); END;",
                                nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // sqlite3_free does nothing on null, so this runs whether or not exec set an error.
    sqlite3_free(error);
    sqlite3_close(db);

    // A new session opens the file with the trigger in place.
    platform::Session importer(messages, dir.path());
    const FoodImportResult result = applyFoodImport(importer.store(), plan, SameName::Update);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.failure.contains(QStringLiteral("\"Refused\" of line 4 could not be stored")))
        << result.failure.toStdString();
    EXPECT_TRUE(result.failure.contains(QStringLiteral("Nothing was imported.")));
    // 0 although New one comes before Refused in the file: nothing counts as added once the import
    // fails.
    EXPECT_EQ(result.added, 0);

    const QVector<ImportedFood> foods = importedFoods(dir.path());
    ASSERT_EQ(foods.size(), 1);
    EXPECT_EQ(foods.at(0),
              (ImportedFood{QStringLiteral("Kept"), {}, {4, 4, 4, 4}, QStringLiteral("before")}));
    // No group from the file is left, so groups are rolled back together with the foods.
    EXPECT_TRUE(storedGroupNames(dir.path()).isEmpty());
}

TEST_F(FoodImportTest, CancellingTheImportChangesNothing) {
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QByteArray csv = "Name,Group\n";
    // 2000 rows over 7 groups give the import enough rows for progress to be reported at least
    // three times.
    for (int i = 0; i < 2000; ++i)
        csv += "Food " + QByteArray::number(i) + ",Group " + QByteArray::number(i % 7) + "\n";
    nm::testing::writeFile(path, csv);
    const FoodImportPlan plan = planFoodImport(session->store(), path);
    ASSERT_EQ(plan.rows.size(), 2000);
    int calls = 0;
    const FoodImportResult result =
        applyFoodImport(session->store(), plan, SameName::Update, [&calls](double) { return ++calls < 3; });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    // Exactly 3: once the callback says stop, the import must not call it again.
    EXPECT_EQ(calls, 3);
    // Whatever was written before the cancel is rolled back, leaving both tables empty.
    EXPECT_TRUE(importedFoods(dir.path()).isEmpty());
    EXPECT_TRUE(storedGroupNames(dir.path()).isEmpty());
}

// ---- the full export, read back ------------------------------------------------------------------

class FoodRoundTripTest : public FoodImportTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FoodRoundTripTest, ExportThenImportIntoAnEmptyDirectoryGivesTheSameFoods) {
    const QString crlf = QStringLiteral("\r\n");
    QString longNotes;
    // Grows the notes in whole pieces, each with accents, quotes, a semicolon, CJK text and CRLF,
    // until the store's textLength reaches 1000.
    while (nm::store::textLength(longNotes) < 1000)
        longNotes += QStringLiteral("Ünïcødé, \"quoted\"; 豆腐") + crlf;
    // Cut to 998 and finished with two dots so the notes hold exactly the 1000 limit, which the
    // next check confirms.
    longNotes = nm::store::leftText(longNotes, 998) + QStringLiteral("..");
    ASSERT_EQ(nm::store::textLength(longNotes), 1000);
    // Group names with a comma and with CJK text must survive both the CSV quoting and the
    // workbook strings.
    const qint32 legumes = storeGroupNamed(QStringLiteral("Légumes, secs"));
    const qint32 soy = storeGroupNamed(QStringLiteral("大豆"));
    // The foods as they must come back, with codes in O, A, B, AB order. The names include quotes,
    // a leading = and a leading apostrophe, which the export's own protection must keep apart.
    const QVector<ImportedFood> seeded = {
        {QStringLiteral("Épinards \"frais\""), QStringLiteral("Légumes, secs"), {4, 2, 1, 0}, longNotes},
        {QStringLiteral("豆腐"),
         QStringLiteral("大豆"),
         {1, 1, 1, 1},
         QStringLiteral("line one\r\nline two")},
        {QStringLiteral("=SUM(A1)"), {}, {0, 0, 0, 0}, QStringLiteral("-5 g, @home")},
        {QStringLiteral("Plain"), QStringLiteral("Légumes, secs"), {2, 2, 2, 2}, {}},
        {QStringLiteral("'=looks protected, already"), {}, {0, 0, 0, 0}, QStringLiteral("''+1, twice")},
    };
    // FoodRow takes the codes as A, B, AB, O, so 2, 1, 0, 4 here is seeded[0]'s {4, 2, 1, 0} in O,
    // A, B, AB order.
    storeFoodNamed({seeded[0].name, 2, 1, 0, 4, legumes, seeded[0].group, seeded[0].notes});
    storeFoodNamed({seeded[1].name, 1, 1, 1, 1, soy, seeded[1].group, seeded[1].notes});
    // Group ID 0 and no group name give a food with no group, which must also come back without
    // one.
    storeFoodNamed({seeded[2].name, 0, 0, 0, 0, 0, {}, seeded[2].notes});
    storeFoodNamed({seeded[3].name, 2, 2, 2, 2, legumes, seeded[3].group, {}});
    storeFoodNamed({seeded[4].name, 0, 0, 0, 0, 0, {}, seeded[4].notes});

    const QString file = dir.filePath(QStringLiteral("foods.") + QLatin1String(GetParam()));
    // An empty text means the export succeeded; otherwise it holds the reason.
    const QString written = exportAllFoods(session->store(), file);
    ASSERT_TRUE(written.isEmpty()) << written.toStdString();

    // A fresh directory, so every food is added and every group is created by the import.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    {
        // Closed at the brace so the files are complete before they are read back.
        platform::Session target(messages, empty.path());
        const FoodImportPlan plan = planFoodImport(target.store(), file);
        ASSERT_TRUE(plan.ok()) << plan.failure.toStdString();
        EXPECT_TRUE(plan.errors.isEmpty());
        EXPECT_TRUE(plan.unknownColumns.isEmpty());
        const FoodImportResult result = applyFoodImport(target.store(), plan, SameName::Update);
        ASSERT_TRUE(result.ok) << result.failure.toStdString();
        // Five foods are added but only two groups are created, though Légumes, secs is used by
        // two foods.
        EXPECT_EQ(result.added, 5);
        EXPECT_EQ(result.groupsCreated, 2);
    }
    // Whole-list equality in ID order: the import must add the foods in the order the export wrote
    // them.
    EXPECT_EQ(importedFoods(empty.path()), seeded);
    QStringList groups = storedGroupNames(empty.path());
    // Sorted because the order in which groups are created is not part of the test.
    groups.sort();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Légumes, secs"), QStringLiteral("大豆")}));
}

// Runs every TEST_P of the suite, the food-list test below included, once for csv and once for
// xlsx.
INSTANTIATE_TEST_SUITE_P(Formats, FoodRoundTripTest, ::testing::Values("csv", "xlsx"));

// The food list's own export, written by the export service's writers, reads back as the list showed it.
TEST_P(FoodRoundTripTest, TheFoodListExportReadsBack) {
    // A table shaped like the food list's export: two title lines, then ten columns with unnamed
    // ones between the rating columns.
    platform::ExportTable table;
    table.name = QStringLiteral("BrowseFood");
    table.titles = {foodExportTitle(), QStringLiteral("Benefit, O AND A")};
    // The unnamed columns carry marks such as * and must not be read as ratings or produce errors.
    for (const QString& h :
         {QStringLiteral("Name"), QString(), QStringLiteral("A"), QString(), QStringLiteral("B"), QString(),
          QStringLiteral("AB"), QString(), QStringLiteral("O"), QStringLiteral("Food Group")})
        table.columns.append({h, 10, Qt::AlignCenter});
    // Row one starts with = and row two with -, cells a spreadsheet could take as formulas; the
    // import must return them as written.
    platform::VectorRowSource rows(
        {{QStringLiteral("=cmd|' /C calc'!A0"),
          QStringLiteral(" * "),
          QStringLiteral("Benefit"),
          {},
          {},
          {},
          {},
          QStringLiteral("*"),
          QStringLiteral("Avoid"),
          QStringLiteral("Fish")},
         {QStringLiteral("-5 grams"), {}, {}, {}, QStringLiteral("Neutral"), {}, {}, {}, {}, {}}});
    const QString file = dir.filePath(QStringLiteral("list.") + QLatin1String(GetParam()));
    // csv selects the CSV writer, and the other parameter, xlsx, the Excel one.
    const platform::ExportKind kind = QLatin1String(GetParam()) == QLatin1String("csv")
                                          ? platform::ExportKind::Csv
                                          : platform::ExportKind::Excel;
    ASSERT_TRUE(platform::exportToFile(kind, table, rows, file).ok());

    const FoodImportPlan plan = planFoodImport(session->store(), file);
    ASSERT_TRUE(plan.ok()) << plan.failure.toStdString();
    EXPECT_TRUE(plan.errors.isEmpty());
    ASSERT_EQ(plan.rows.size(), 2);
    EXPECT_EQ(plan.rows.at(0).name, QStringLiteral("=cmd|' /C calc'!A0"));
    EXPECT_EQ(plan.rows.at(0).group, QStringLiteral("Fish"));
    // Benefit under A gives 4 and Avoid under O gives 1, in O, A, B, AB order; the blank B and AB
    // give 0.
    EXPECT_EQ(plan.rows.at(0).codes, (BloodCodes{1, 4, 0, 0}));
    EXPECT_EQ(plan.rows.at(1).name, QStringLiteral("-5 grams"));
    // Neutral sits in the fifth column, headed B, so only B becomes 2.
    EXPECT_EQ(plan.rows.at(1).codes, (BloodCodes{0, 0, 2, 0}));
}

TEST_F(FoodImportTest, AnExportThatCannotBeWrittenSaysWhyAndLeavesTheOlderFile) {
    storeFoodNamed({QStringLiteral("Apple"), 4, 4, 4, 4, 0, {}, {}});
    // The subdirectory missing does not exist, so the file cannot be created at all.
    const QString path = dir.filePath(QStringLiteral("missing/foods.csv"));
    const QString failure = exportAllFoods(session->store(), path);
    EXPECT_TRUE(failure.contains(QStringLiteral("could not be created"))) << failure.toStdString();

    const QString older = dir.filePath(QStringLiteral("older.xlsx"));
    // Text that is no workbook, so only its bytes are compared afterwards.
    nm::testing::writeFile(older, "older file");
    // Every write through SafeFile now fails with ENOSPC, as it would on a full disk.
    platform::SafeFile::setWriteFunctionForTesting([](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    const QString full = exportAllFoods(session->store(), older);
    // Reset straight away so the failing writer does not reach any later export or test.
    platform::SafeFile::setWriteFunctionForTesting(nullptr);
    // The reason must carry the system's text for ENOSPC.
    EXPECT_TRUE(full.contains(QStringLiteral("No space left on device"))) << full.toStdString();
    // The older file must keep its bytes: a failed export may not cut it short or replace it.
    EXPECT_EQ(nm::testing::readFile(older), QByteArray("older file"));
}

} // namespace

// Another program writing the food file at that moment makes the import wait for it, not fail: the import
// locks the files it writes when it begins, before it reads anything.
TEST_F(FoodImportTest, AnImportWaitsForAnotherWriterInsteadOfFailing) {
    // Apple exists, so the plan holds one update and one add.
    storeFoodNamed({QStringLiteral("Apple"), 1, 1, 1, 1, 0, {}, {}});
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    nm::testing::writeFile(path, "Name,Group,A\nApple,Fruit,Benefit\nBean,Pulses,Avoid\n");
    const FoodImportPlan plan = planFoodImport(session->store(), path);
    ASSERT_TRUE(plan.ok());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("FOOD.TPS"))).constData(), &other),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the food file at once, as another program writing to
    // it would.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Releases the lock from another thread after 300 ms, while the import below is already
    // waiting on it.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // Runs while the lock is held; it must wait and then succeed rather than report the file as
    // busy.
    const FoodImportResult result = applyFoodImport(session->store(), plan, SameName::Update);
    // Joined before the close so the connection is not closed while the thread still commits on
    // it.
    release.join();
    sqlite3_close(other);
    ASSERT_TRUE(result.ok) << result.failure.toStdString();
    EXPECT_EQ(result.added, 1);
    // Both rows are stored after the wait: Bean added, Apple updated.
    EXPECT_EQ(result.updated, 1);
}
