// The File menu's commands on the data as a whole: recipes to and from a file, backup and restore.
#include "shelltesting.h"

#include "recipes/recipeimport.h"
#include "resources/resourcepaths.h"
#include "shell/launchers.h"
#include "shell/mainframe.h"
#include "store/backup.h"
#include "store/tablemanager.h"
#include "support/files.h"
#include "support/seed.h"

#include <gtest/gtest.h>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <ostream>

// Google Test finds PrintTo through the argument's namespace. Defining it in Qt's namespace makes
// a failed QString comparison print the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace nm;
using nm::platform::Answer;
using nm::shell::Main;
using store::TableId;
namespace fields = nm::store::fields;

namespace {

// Builds a QString from a UTF-8 literal.
QString s(const char* t) {
    return QString::fromUtf8(t);
}

// A list window that keeps its session, as the real lists do.
class ListStandIn : public QWidget {
public:
    // The restore refusal names an open window by this title.
    explicit ListStandIn(std::unique_ptr<platform::Session> own) : session(std::move(own)) {
        setWindowTitle(s("Browse Foods"));
    }
    std::unique_ptr<platform::Session> session;
};

class DataCommands : public ::testing::Test {
protected:
    void SetUp() override {
        launchers.foods = [](platform::Services&, std::unique_ptr<platform::Session> session) -> QWidget* {
            return new ListStandIn(std::move(session));
        };
        launchers.recipeImport = &recipes::createRecipeImport;
        frame = std::make_unique<Main>(program.services, firstSession, launchers);
        frame->setSessionFactory([this] { return program.newSession(); });
        frame->setSplashOnOpen(false);
        // Each question is logged as "caption|file": after the bar comes the suggested file's name
        // for a save, and nothing for an open. The answer is the next queued path; once the queue
        // is empty it is an empty string, which the frame reads as a cancel.
        frame->setFileChooser([this](const QString& caption, const QString& suggested, const QString&,
                                     bool save) {
            asked << QStringLiteral("%1|%2").arg(caption, save ? QFileInfo(suggested).fileName() : QString());
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // Actions are found anywhere under the menu bar by object name, and a missing one fails the
    // test.
    void trigger(const char* useName) {
        QAction* a = frame->menuBar()->findChild<QAction*>(QString::fromLatin1(useName));
        ASSERT_NE(a, nullptr) << useName;
        a->trigger();
    }
    QString path(const QString& name) const { return QDir(program.dir.path()).filePath(name); }
    // Reads food names through a session of its own, in the order of the key given, so the result
    // is what is stored.
    QStringList foods() {
        auto session = program.newSession();
        QStringList names;
        for (const store::Record& r :
             nm::testing::storedRecords(session->store(), TableId::Food, store::keys::Food::KEYID))
            names << r.text(fields::Food::NAME);
        return names;
    }
    // Stores a food directly through a separate session, without going through the frame.
    void addFood(const QString& name) {
        auto session = program.newSession();
        nm::testing::storeFood(session->store(), {name, 4, 2, 1, 0, 0, QString(), QString()});
    }
    QString lastText() const { return program.messages.entries().last().text; }

    shelltest::FakeProgram program;
    platform::Session firstSession{program.messages, program.dir.path()};
    shell::ListLaunchers launchers;
    QStringList answers; // the files the chooser answers with, in order
    // Every chooser call, in the "caption|file" form the chooser writes.
    QStringList asked;
    std::unique_ptr<Main> frame;
};

} // namespace

TEST_F(DataCommands, BackUpThenRestoreAfterAskingGivesTheDataBackAndKeepsTheReplacedData) {
    addFood(s("Rice"));
    answers << path(s("mine.sqlite"));
    trigger("BACKUPDATA");
    ASSERT_EQ(asked.size(), 1);
    // The suggested backup name carries a date and a four-digit time, so only its shape is
    // checked.
    EXPECT_TRUE(QRegularExpression(s("^Back Up Data\\|nutrimap-backup-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.sqlite$"))
                    .match(asked.at(0))
                    .hasMatch())
        << asked.at(0).toStdString();
    EXPECT_EQ(program.messages.titles(), QStringList{s("Backup Made")});
    // The report counts records per table.
    EXPECT_TRUE(lastText().contains(s("FOOD.TPS: 1 records"))) << lastText().toStdString();

    // Okra is stored after the backup, so a restore removes it while a declined restore keeps it.
    addFood(s("Okra"));
    // Answered No: nothing changes.
    program.messages.clearEntries();
    answers << path(s("mine.sqlite"));
    program.messages.script({Answer::No});
    trigger("RESTOREDATA");
    ASSERT_EQ(program.messages.titles(), QStringList{s("Restore Data")});
    // The question shows the backup's counts and says that the current data is kept.
    EXPECT_TRUE(lastText().startsWith(s("Replace all your data with the data of this backup?")));
    EXPECT_TRUE(lastText().contains(s("FOOD.TPS: 1 records")));
    EXPECT_TRUE(lastText().contains(s("kept as a backup of its own")));
    EXPECT_EQ(foods(), (QStringList{s("Rice"), s("Okra")}));

    program.messages.clearEntries();
    answers << path(s("mine.sqlite"));
    program.messages.script({Answer::Yes});
    trigger("RESTOREDATA");
    ASSERT_EQ(program.messages.titles(), (QStringList{s("Restore Data"), s("Data Restored")}));
    // Restoring puts the backup's data in place, so only Rice remains.
    EXPECT_EQ(foods(), QStringList{s("Rice")});
    // The replaced data goes to one new file in the data folder, and the report names that file.
    const QStringList kept = QDir(program.dir.path()).entryList({s("nutrimap-before-restore-*.sqlite")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(lastText().contains(kept.at(0)));
}

TEST_F(DataCommands, RestoreIsRefusedInPlainWordsWhileAWindowOrAnotherCopyHasTheTablesOpen) {
    addFood(s("Rice"));
    answers << path(s("b.sqlite"));
    trigger("BACKUPDATA");
    program.messages.clearEntries();

    // An open list window blocks the restore before any file is asked for.
    QMdiSubWindow* list = frame->openList(launchers.foods);
    ASSERT_NE(list, nullptr);
    trigger("RESTOREDATA");
    EXPECT_TRUE(asked.size() == 1); // no file was asked for
    ASSERT_EQ(program.messages.titles(), QStringList{s("Restore Not Possible")});
    EXPECT_EQ(lastText(),
              s("Close every window inside Nutrimap first (Browse Foods): the data cannot be replaced "
                "while a window works on it."));
    list->close();

    // Another copy of the program, here a session of its own, holding the tables.
    program.messages.clearEntries();
    // A second session holding a table open acts as another running copy. The frame cannot see it
    // as a window, so the refusal comes only after the file and the confirmation.
    auto other = program.newSession();
    ASSERT_TRUE(other->store().openTable(TableId::Food));
    answers << path(s("b.sqlite"));
    program.messages.script({Answer::Yes});
    frame->restoreData();
    ASSERT_EQ(program.messages.titles(), (QStringList{s("Restore Data"), s("Restore Not Possible")}));
    EXPECT_EQ(lastText(), store::backup::inUseText());
}

TEST_F(DataCommands, RecipesExportedAndImportedWithAChoiceForEveryIngredientThatNamesNoFood) {
    const QByteArray json = R"J({"@type":"Recipe","name":"Risotto","description":"Creamy",
        "recipeIngredient":["1 cup rice","1 pinch Saffron","2 Shallots, chopped"],"recipeInstructions":"Stir."})J";
    nm::testing::writeFile(path(s("in.json")), json);
    addFood(s("RICE"));
    answers << path(s("in.json"));
    trigger("IMPORTRECIPES");
    // A file that parses opens the import window and shows no message.
    EXPECT_TRUE(program.messages.entries().isEmpty()) << program.messages.titles().join(s(",")).toStdString();
    auto* window = frame->findChild<recipes::RecipeImport*>();
    ASSERT_NE(window, nullptr);
    // Its help topic is a page of the program's help.
    const QString topic = recipes::RecipeImport::helpTopic();
    EXPECT_TRUE(
        QFile::exists(QDir(res::helpFolder()).filePath(topic.mid(topic.lastIndexOf(QLatin1Char('/')) + 1))));
    auto* table = window->findChild<QTableView*>(s("UNMATCHED"));
    ASSERT_NE(table, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(table->model());
    // Only the two ingredients with no matching food are listed, in line order, and each starts
    // out to be added as a new food.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0, 0)->text(), s("Saffron"));
    EXPECT_EQ(model->item(1, 0)->text(), s("Shallots"));
    EXPECT_EQ(model->item(0, 2)->text(), s("Added as a new food"));
    // Saffron is kept as a line without a food.
    model->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(model->item(0, 2)->text(), s("Kept without a food"));
    window->findChild<QPushButton*>(s("IMPORT"))->click();
    ASSERT_EQ(program.messages.titles(), QStringList{s("Recipes Imported")});
    // With Saffron unchecked, only Shallots becomes a new food.
    EXPECT_EQ(lastText(), s("1 recipe was imported; 1 new food was added."));
    EXPECT_EQ(foods(), (QStringList{s("RICE"), s("Shallots")}));

    program.messages.clearEntries();
    answers << path(s("out.json"));
    trigger("EXPORTRECIPES");
    ASSERT_EQ(program.messages.titles(), QStringList{s("Recipes Exported")});
    QList<recipes::exchange::Recipe> back;
    QString error;
    // The export is read back with the same parser the import uses.
    ASSERT_TRUE(recipes::exchange::parseJson(nm::testing::readFile(path(s("out.json"))), back, error));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.at(0).summary, s("Creamy"));
    ASSERT_EQ(back.at(0).lines.size(), 3);
    // The import's lowercase "rice" was matched to the stored RICE.
    EXPECT_EQ(back.at(0).lines.at(0).food, s("RICE"));
    // The kept line has no food and carries its name in the notes. The Shallots line keeps
    // "chopped", the text after its comma, as its notes.
    EXPECT_EQ(back.at(0).lines.at(1).food, QString());
    EXPECT_EQ(back.at(0).lines.at(1).notes, s("Saffron"));
    EXPECT_EQ(back.at(0).lines.at(2).notes, s("chopped"));
}

TEST_F(DataCommands, ImportThatCannotBeStoredLeavesTheWindowOpenWithNothingStored) {
    // Kept without a food, the long name would have to go into notes too short for it with its own notes.
    const QString longName = QString(50, QLatin1Char('k'));
    nm::testing::writeFile(
        path(s("in.json")),
        QStringLiteral(R"J({"@type":"Recipe","name":"Soup","recipeIngredient":["%1, chopped finely"]})J")
            .arg(longName)
            .toUtf8());
    frame->open();
    answers << path(s("in.json"));
    trigger("IMPORTRECIPES");
    QPointer<recipes::RecipeImport> window = frame->findChild<recipes::RecipeImport*>();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(program.messages.entries().size(), 0);
    // Keep all turns every unmatched line into a line without a food, which fails for the long
    // name. The whole import is then refused and nothing is stored.
    window->findChild<QPushButton*>(s("KEEPALL"))->click();
    window->findChild<QPushButton*>(s("IMPORT"))->click();
    ASSERT_EQ(program.messages.titles(), QStringList{s("Recipes Not Imported")});
    EXPECT_TRUE(lastText().startsWith(
        s("Nothing was imported: Recipe \u201CSoup\u201D, ingredient 1: the notes with the "
          "food's name has 66 characters")))
        << lastText().toStdString();
    // The window stays open so that another choice can be made.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(foods().isEmpty());

    program.messages.clearEntries();
    // Add all makes the long name a food of its own, so nothing has to go into the notes and the
    // import goes through.
    window->findChild<QPushButton*>(s("ADDALL"))->click();
    window->findChild<QPushButton*>(s("IMPORT"))->click();
    ASSERT_EQ(program.messages.titles(), QStringList{s("Recipes Imported")});
    EXPECT_EQ(foods(), QStringList{longName});
    // The window may be hidden or already deleted after the click, so either state is accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }));
    // Its place is kept like every window's.
    EXPECT_TRUE(program.entry("RecipeImport", "Maximize").has_value());
}
