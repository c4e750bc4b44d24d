// The preview of a food import: what it shows for each row and error, the choice for foods of the same
// name, Import in one go, and Cancel, before and during the import, changing nothing.

#include "foodimporttesting.h"

#include "foods/foodimportwindow.h"
#include "support/files.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace nm;
using nm::foods::FoodImportWindow;
using nm::platform::ScriptedMessages;
using nm::testing::FoodImportTest;
using nm::testing::ImportedFood;

namespace {

// Tests the food import preview window from the user's side. Each test opens a FoodImportWindow on
// a CSV file and waits until planned() reports the preview is ready. It then reads the rows model,
// the child widgets found by object name and the scripted messages, and compares the stored foods
// before and after. The window deletes itself on close, so the QPointer going null shows that it
// has closed.
class FoodImportWindowTest : public FoodImportTest {
protected:
    // Apple is stored; the file changes it, adds Bean, and has two rows in error and a column unknown.
    void SetUp() override {
        // Runs first because dir, services and messages, used below, come from the base fixture.
        FoodImportTest::SetUp();
        // Stored as "Apple" while the file says "apple": the tests expect the row to be planned as
        // Update, so the name match ignores case.
        storeFoodNamed({QStringLiteral("Apple"), 1, 1, 1, 1, 0, {}, QStringLiteral("stored")});
        path = dir.filePath(QStringLiteral("foods.csv"));
        nm::testing::writeFile(path,
                               "Name,A,Calories,Group\r\napple,Benefit,52,Fruit\r\nBean,Avoid,1,Pulses\r\n"
                               ",4,,\r\nFig,Great,,\r\n");
    }

    QPointer<FoodImportWindow> open(const QString& file) {
        // Each window gets a new session. WA_DeleteOnClose makes a close destroy the window, which
        // nulls the QPointer the tests wait on.
        QPointer<FoodImportWindow> w = new FoodImportWindow(services, newSession(), file);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    }

    // Display texts of column c, top to bottom, one per model row.
    static QStringList column(QAbstractTableModel* model, int c) {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString();
        return out;
    }
    // A missing name is recorded as a non-fatal failure, and null is returned.
    template <class W> static W* child(QWidget* w, const char* name) {
        W* c = w->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Clicks the button's centre as a user would. A missing button is already reported by child,
    // so the click is just skipped.
    static void click(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        if (b)
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    QString path;
};

TEST_F(FoodImportWindowTest, ShowsWhatBecomesOfEachRowAndTheRowsInError) {
    QPointer<FoodImportWindow> w = open(path);
    // The plan is ready only after events are processed. w is tested first because a window that
    // cannot plan closes itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->planned(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import Foods - foods.csv"));
    QAbstractTableModel* rows = w->rowsModel();
    const QStringList headers = {QStringLiteral("Line"),  QStringLiteral("Action"), QStringLiteral("Name"),
                                 QStringLiteral("Group"), QStringLiteral("A"),      QStringLiteral("B"),
                                 QStringLiteral("AB"),    QStringLiteral("O"),      QStringLiteral("Notes")};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers.at(c));
    EXPECT_EQ(column(rows, 0), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(column(rows, 1), (QStringList{QStringLiteral("Update"), QStringLiteral("Add")}));
    EXPECT_EQ(column(rows, 2), (QStringList{QStringLiteral("apple"), QStringLiteral("Bean")}));
    EXPECT_EQ(column(rows, 4), (QStringList{QStringLiteral("Benefit"), QStringLiteral("Avoid")}));
    // The file has no O column: the food updated keeps its own rating, the food added has none.
    EXPECT_EQ(column(rows, 7), (QStringList{QString(), QStringLiteral("N/A")}));

    auto* errors = child<QListWidget>(w, "ERRORS");
    ASSERT_EQ(errors->count(), 2);
    EXPECT_EQ(errors->item(0)->text(), QStringLiteral("Line 4: the name is empty"));
    EXPECT_TRUE(
        errors->item(1)->text().startsWith(QStringLiteral("Line 5: the rating \"Great\" for blood type A")));
    EXPECT_EQ(child<QLabel>(w, "UNKNOWNCOLUMNS")->text(), QStringLiteral("Columns left out: Calories"));
    EXPECT_EQ(child<QLabel>(w, "NEWGROUPS")->text(), QStringLiteral("New food groups: Fruit, Pulses"));
    EXPECT_EQ(child<QLabel>(w, "SUMMARY")->text(),
              QStringLiteral("1 food to add, 1 to update, 0 to keep as they are, 2 rows in error."));
    EXPECT_TRUE(child<QRadioButton>(w, "SAMENAMEUPDATE")->isChecked());
    EXPECT_TRUE(child<QPushButton>(w, "IMPORT")->isEnabled());
    EXPECT_TRUE(messages.entries().isEmpty());

    // F1 reaches the window only once it is active.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F1);
    EXPECT_EQ(help.topics, QStringList{QStringLiteral("Nutrimap.chm::/importing_and_exporting_foods.htm")});
    w->close();
}

// Import stores the whole plan and closes the window, then reports the counts in a single message.
TEST_F(FoodImportWindowTest, UpdatingFoodsOfTheSameNameStoresTheFileInOneGo) {
    QPointer<FoodImportWindow> w = open(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->planned(); }));
    click(w, "IMPORT");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Import Foods"));
    EXPECT_EQ(
        messages.entries().at(0).text,
        QStringLiteral("Foods added: 1. Foods updated: 1. Foods kept as they were: 0. New food groups: 2."));
    EXPECT_EQ(messages.entries().at(0).procedure, QStringLiteral("ImportFoods"));
    // For apple, only the file's A rating (Benefit, stored as 4) and its group change; the other
    // ratings and the notes "stored" stay. Bean gets Avoid as 1 and 0 for the columns the file
    // lacks.
    EXPECT_EQ(importedFoods(dir.path()),
              (QVector<ImportedFood>{
                  {QStringLiteral("apple"), QStringLiteral("Fruit"), {1, 4, 1, 1}, QStringLiteral("stored")},
                  {QStringLiteral("Bean"), QStringLiteral("Pulses"), {0, 1, 0, 0}, {}}}));
}

// Choosing Skip replans on the spot. Fruit was brought only by apple, so it is no longer a new
// group.
TEST_F(FoodImportWindowTest, KeepingFoodsOfTheSameNameLeavesThemAsTheyAre) {
    QPointer<FoodImportWindow> w = open(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->planned(); }));
    click(w, "SAMENAMESKIP");
    EXPECT_EQ(column(w->rowsModel(), 1), (QStringList{QStringLiteral("Skip"), QStringLiteral("Add")}));
    EXPECT_EQ(child<QLabel>(w, "SUMMARY")->text(),
              QStringLiteral("1 food to add, 0 to update, 1 to keep as it is, 2 rows in error."));
    EXPECT_EQ(child<QLabel>(w, "NEWGROUPS")->text(), QStringLiteral("New food groups: Pulses"));
    click(w, "IMPORT");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(
        messages.entries().at(0).text,
        QStringLiteral("Foods added: 1. Foods updated: 0. Foods kept as they were: 1. New food groups: 1."));
    EXPECT_EQ(importedFoods(dir.path()),
              (QVector<ImportedFood>{{QStringLiteral("Apple"), {}, {1, 1, 1, 1}, QStringLiteral("stored")},
                                     {QStringLiteral("Bean"), QStringLiteral("Pulses"), {0, 1, 0, 0}, {}}}));
    // Skipped rows create no groups: only Pulses is stored.
    EXPECT_EQ(storedGroupNames(dir.path()), QStringList{QStringLiteral("Pulses")});
}

// Cancel is checked twice, first on the preview and then while the import runs.
TEST_F(FoodImportWindowTest, CancelBeforeOrDuringTheImportChangesNothing) {
    const QVector<ImportedFood> before = importedFoods(dir.path());
    QPointer<FoodImportWindow> w = open(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->planned(); }));
    click(w, "CANCEL");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }));
    EXPECT_EQ(importedFoods(dir.path()), before);

    // A file long enough for the import to ask for progress more than once; Cancel is pressed while
    // the import runs.
    QByteArray csv = "Name,Group\n";
    // 3000 foods spread over five groups, Group 0 to Group 4.
    for (int i = 0; i < 3000; ++i)
        csv += "Food " + QByteArray::number(i) + ",Group " + QByteArray::number(i % 5) + "\n";
    const QString big = dir.filePath(QStringLiteral("big.csv"));
    nm::testing::writeFile(big, csv);
    w = open(big);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w && w->planned(); }));
    ASSERT_EQ(w->rowsModel()->rowCount(), 3000);
    // A zero timer fires only when the event loop runs. The import runs it while reporting
    // progress, so this Cancel click lands during the import started on the next line.
    QTimer::singleShot(0, w, [&] { click(w, "CANCEL"); });
    click(w, "IMPORT");
    // A cancelled import leaves the window open with a message in SUMMARY, instead of closing it.
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QLabel>(w, "SUMMARY")->text(),
              QStringLiteral("The import was cancelled; nothing was changed."));
    EXPECT_TRUE(messages.entries().isEmpty());
    // Neither foods nor groups are written, although the import had already started.
    EXPECT_EQ(importedFoods(dir.path()), before);
    EXPECT_TRUE(storedGroupNames(dir.path()).isEmpty());
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }));
}

// A file without a Name column gets no preview: a Notice is shown and the window closes on its
// own.
TEST_F(FoodImportWindowTest, AFileThatCannotBeImportedIsToldAndTheWindowCloses) {
    const QString file = dir.filePath(QStringLiteral("other.csv"));
    nm::testing::writeFile(file, "Food,Colour\nApple,red\n");
    QPointer<FoodImportWindow> w = open(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).kind, ScriptedMessages::Kind::Notice);
    EXPECT_EQ(messages.entries().at(0).title, QStringLiteral("Import Foods"));
    EXPECT_EQ(messages.entries().at(0).text,
              QStringLiteral("The file has no column headed Name, so it holds no foods to import."));
}

} // namespace
