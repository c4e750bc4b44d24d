// The member list and form on real files, and each member's pocket card read back from the PDF it
// makes (poppler's pdftotext and pdfinfo) and from the print preview.

#include "householdtesting.h"

#include "household/browsemembers.h"
#include "household/mntmember.h"
#include "platform/fullfilesystem.h"
#include "support/exporttesthelpers.h"
#include "support/files.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>

using namespace nm;
using namespace nm::household;
using namespace nm::household::testing;
using platform::testing::runTool;

namespace {

// Both poppler tools must be on the PATH; the tests that read a PDF back skip when either one is
// missing.
bool popplerAvailable() {
    return !QStandardPaths::findExecutable(s("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(s("pdfinfo")).isEmpty();
}

// The helpers open the browser, reach the form it has open, read its rows, store rated foods and
// read a written PDF back through poppler. services, newSession, messages, dir and the store
// helpers come from HouseholdTest.
class MembersTest : public HouseholdTest {
protected:
    std::unique_ptr<BrowseMembers> openMembers() {
        auto w = std::make_unique<BrowseMembers>(services, newSession());
        // The window is shown and must become active before it is returned, so the key and mouse
        // clicks the tests send reach it.
        w->show();
        w->activateWindow();
        EXPECT_TRUE(waitActive(w.get()));
        return w;
    }

    static MntMember* form(BrowseMembers& w) {
        // qobject_cast gives nullptr when no form is open, so the tests use a null result to check
        // that OK closed the form.
        auto* f = qobject_cast<MntMember*>(w.list().openForm());
        if (f) {
            EXPECT_TRUE(waitActive(f));
        }
        return f;
    }

    static QStringList rows(BrowseMembers& w) {
        QStringList out;
        // The first three columns of each row are joined with '/', as "Anna/B/No dairy at
        // breakfast"; empty notes give "Ben/A/".
        for (int r = 0; r < w.list().rowCount(); ++r)
            out << w.list().model().index(r, 0).data().toString() + QLatin1Char('/') +
                       w.list().model().index(r, 1).data().toString() + QLatin1Char('/') +
                       w.list().model().index(r, 2).data().toString();
        return out;
    }

    // Foods for the cards: Benefit and Avoid for O in three groups and without one.
    void storeCardFoods() {
        // For type O the first rating decides, as the expectations at 441 show: 4 puts a food
        // under Benefit, 1 under Avoid, and Tomato's 2 keeps it off both columns. Honey has no
        // group, so it goes under "Other foods".
        const qint32 grains = storeGroup(s("Grains"));
        const qint32 fish = storeGroup(s("Fish"));
        const qint32 meat = storeGroup(s("Meat"));
        storeFood(s("Rice"), {4, 2, 4, 4}, grains);
        storeFood(s("Wheat bread"), {1, 2, 1, 2}, grains);
        storeFood(s("Salmon"), {4, 4, 4, 4}, fish);
        storeFood(s("Pork"), {1, 1, 1, 1}, meat);
        storeFood(s("Honey"), {4, 1, 1, 1});
        storeFood(s("Tomato"), {2, 1, 1, 4}, grains);
    }

    static QString text(const QString& pdf) {
        // With -layout the two card columns stay side by side on one text line, and "-" sends the
        // text to standard output.
        return QString::fromUtf8(runTool(s("pdftotext"), {s("-layout"), pdf, s("-")}));
    }
    // The page size in whole millimetres, as "105 x 148".
    static QString pageSize(const QString& pdf) {
        const QString info = QString::fromUtf8(runTool(s("pdfinfo"), {pdf}));
        // Worked example: A6 is about 297.6 x 419.5 pts, and each times 25.4/72 rounds to 105 x
        // 148. If pdfinfo prints no size line, the captures are empty and give "0 x 0".
        const auto m = QRegularExpression(s("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        const auto mm = [](const QString& pts) { return qRound(pts.toDouble() * 25.4 / 72); };
        return QStringLiteral("%1 x %2").arg(mm(m.captured(1))).arg(mm(m.captured(2)));
    }
    static int pages(const QString& pdf) {
        const QString info = QString::fromUtf8(runTool(s("pdfinfo"), {pdf}));
        // If the Pages line is missing, the empty capture gives 0.
        return QRegularExpression(s("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    }
    // The words of a line of the laid-out text, blanks between columns squeezed to one " | ".
    static QStringList lines(const QString& laidOut) {
        QStringList out;
        for (QString line : laidOut.split(QLatin1Char('\n'))) {
            // Only runs of three or more blanks become " | ", so the single space inside "Wheat
            // bread" stays. Lines that are blank after trimming are dropped.
            line = line.trimmed().replace(QRegularExpression(s("\\s{3,}")), s(" | "));
            if (!line.isEmpty())
                out << line;
        }
        return out;
    }
};

} // namespace

TEST_F(MembersTest, AMemberIsAddedWithNameAndBloodTypeBothRequired) {
    auto w = openMembers();
    EXPECT_EQ(w->windowTitle(), s("Browse Household Members"));
    // With no member in the list yet, Change and Print Card start disabled.
    EXPECT_FALSE(w->changeButton()->isEnabled());
    EXPECT_FALSE(w->printCardButton()->isEnabled());
    QTest::mouseClick(w->insertButton(), Qt::LeftButton);
    MntMember* f = form(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), s("Update Household Member"));
    EXPECT_EQ(f->actionMessage()->text(), s("Record will be Added"));
    EXPECT_EQ(f->bloodTypeBox()->currentText(), QString());

    // OK stops at each blank required control, says what it needs and puts the focus there.
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    // messages records every notice the window gives. Each failed OK adds exactly one entry, for
    // the first blank required field: the name comes before the blood type.
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).title, s("Name Required"));
    EXPECT_EQ(messages.entries().at(0).text, s("Enter the member's name."));
    EXPECT_EQ(QApplication::focusWidget(), f->nameEdit());
    QTest::keyClicks(f->nameEdit(), s("Anna"));
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries().at(1).title, s("Blood Type Required"));
    EXPECT_EQ(messages.entries().at(1).text, s("Choose the member's blood type: O, A, B or AB."));
    EXPECT_EQ(QApplication::focusWidget(), f->bloodTypeBox());
    // After the refused OK the same form is still open.
    ASSERT_EQ(form(*w), f);

    // The box offers the four types after the blank; typing a letter picks one, as in any drop-down.
    QStringList offered;
    for (int i = 0; i < f->bloodTypeBox()->count(); ++i)
        offered << f->bloodTypeBox()->itemText(i);
    // The blank entry comes first, so a new member starts with no blood type chosen.
    EXPECT_EQ(offered, (QStringList{QString(), s("O"), s("A"), s("B"), s("AB")}));
    QTest::keyClick(f->bloodTypeBox(), Qt::Key_B);
    EXPECT_EQ(f->bloodTypeBox()->currentText(), s("B"));
    // The notes have a line break, and the row at 400 shows only their first line.
    f->notesEdit()->setPlainText(s("No dairy at breakfast\nLikes fish"));
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    ASSERT_EQ(form(*w), nullptr);
    EXPECT_EQ(rows(*w), QStringList{s("Anna/B/No dairy at breakfast")});
    // Print Card becomes enabled once the list has a member in it.
    EXPECT_TRUE(w->printCardButton()->isEnabled());

    // Change shows the stored member; the blood type is changed like any field.
    storeMember(s("Ben"), s("ab"));
    // The member was stored behind the window's back, so the list has to be reloaded before row 1
    // exists.
    w->list().refresh();
    w->list().setCurrentRow(1);
    QTest::mouseClick(w->changeButton(), Qt::LeftButton);
    f = form(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nameEdit()->text(), s("Ben"));
    EXPECT_EQ(f->bloodTypeBox()->currentText(), s("AB"));
    // Index 2 of the offered list {blank, O, A, B, AB} is "A", which the row at 414 shows.
    f->bloodTypeBox()->setCurrentIndex(2);
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    EXPECT_EQ(rows(*w), (QStringList{s("Anna/B/No dairy at breakfast"), s("Ben/A/")}));
}

TEST_F(MembersTest, CardSavedAsPdfListsBenefitAndAvoidFoodsByGroupOnTheChosenPaper) {
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    storeCardFoods();
    storeMember(s("Anna"), s("O"));
    auto w = openMembers();
    EXPECT_EQ(w->paperBox()->currentText(), s("A6"));

    // The file is asked for, then written there.
    QString written;
    // cardWritten reports the path the file went to; the wait at 434 relies on it.
    QObject::connect(w.get(), &BrowseMembers::cardWritten, w.get(), [&](const QString& p) { written = p; });
    QTest::mouseClick(w->pdfCardButton(), Qt::LeftButton);
    QFileDialog* chooser = w->cardFileDialog();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(waitFor([&] { return chooser->isVisible(); }));
    // The dialog proposes the member's name and the chosen paper, as "Anna card A6.pdf", in the
    // test folder.
    EXPECT_EQ(chooser->selectedFiles().value(0), dir.filePath(s("Anna card A6.pdf")));
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(waitFor([&] { return !written.isEmpty(); }));
    EXPECT_EQ(written, dir.filePath(s("Anna card A6.pdf")));
    // A card that is written gives no notice.
    EXPECT_TRUE(messages.entries().isEmpty());

    EXPECT_EQ(pageSize(written), s("105 x 148"));
    EXPECT_EQ(pages(written), 1);
    // Two columns: Benefit on the left, Avoid on the right, each by group; neutral foods on neither.
    EXPECT_EQ(lines(text(written)),
              (QStringList{s("Anna"), s("Blood type O"), s("Benefit | Avoid"), s("Fish | Grains"),
                           s("Salmon | Wheat bread"), s("Grains | Meat"), s("Rice | Pork"), s("Other foods"),
                           s("Honey")}));

    // A4, and the choice is kept for the next list.
    w->paperBox()->setCurrentText(s("A4"));
    const QString a4 = dir.filePath(s("anna-a4.pdf"));
    // writeCardPdf writes to the path it is given without asking, using the paper now chosen in
    // the box.
    ASSERT_TRUE(w->writeCardPdf(a4));
    EXPECT_EQ(pageSize(a4), s("210 x 297"));
    EXPECT_TRUE(text(a4).contains(s("Blood type O")));
    w->close();
    auto again = openMembers();
    // A window opened later starts with A4, so the paper choice outlives the window that made it.
    EXPECT_EQ(again->cardPaper(), CardPaper::A4);
}

TEST_F(MembersTest, ALongCardGoesOnOverFurtherPages) {
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    const qint32 veg = storeGroup(s("Vegetables"));
    // The numbers are padded to two digits, so "Vegetable number 01" is not also found inside a
    // name such as "Vegetable number 10" by the contains check at 474.
    for (int i = 1; i <= 60; ++i)
        storeFood(QStringLiteral("Vegetable number %1").arg(i, 2, 10, QLatin1Char('0')), {4, 4, 4, 4}, veg);
    storeFood(s("Pork"), {1, 1, 1, 1});
    storeMember(s("Ben"), s("A"));
    auto w = openMembers();
    const QString path = dir.filePath(s("ben.pdf"));
    ASSERT_TRUE(w->writeCardPdf(path));
    const int n = pages(path);
    EXPECT_GE(n, 2);
    const QString all = text(path);
    EXPECT_TRUE(all.contains(s("Vegetables (continued)")));
    // The footer is expected to read "Page n of n", with n the page count pdfinfo reports.
    EXPECT_TRUE(all.contains(QStringLiteral("Page %1 of %1").arg(n))) << all.toStdString();
    for (int i = 1; i <= 60; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Vegetable number %1").arg(i, 2, 10, QLatin1Char('0')))) << i;
}

TEST_F(MembersTest, PrintCardShowsTheCardInThePrintPreview) {
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    storeCardFoods();
    storeMember(s("Anna"), s("O"));
    auto w = openMembers();
    QTest::mouseClick(w->printCardButton(), Qt::LeftButton);
    QPrintPreviewDialog* preview = w->cardPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(waitFor([&] { return preview->isVisible(); }));
    // The preview widget is reached as a child of the dialog to count the pages it shows and to
    // print them.
    auto* pagesShown = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pagesShown, nullptr);
    EXPECT_EQ(pagesShown->pageCount(), 1);
    // What printing from the preview gives, sent to a file.
    QPrinter* printer = preview->printer();
    const QString path = dir.filePath(s("printed.pdf"));
    // The preview's printer is sent to a PDF file, so what printing gives can be read back with
    // poppler.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    pagesShown->print();
    EXPECT_EQ(pageSize(path), s("105 x 148"));
    EXPECT_TRUE(lines(text(path)).contains(s("Rice | Pork")));
    preview->close();
    // Closing the preview clears the window's pointer to it.
    EXPECT_TRUE(waitFor([&] { return w->cardPreview() == nullptr; }));
}

TEST_F(MembersTest, CardsThatCannotBeMadeAreExplained) {
    // "X" is none of the four types. The row still shows it as stored, but no card is made for it.
    storeMember(s("Kim"), s("X")); // written by another program
    auto w = openMembers();
    EXPECT_EQ(rows(*w), QStringList{s("Kim/X/")});
    ASSERT_FALSE(w->writeCardPdf(dir.filePath(s("kim.pdf"))));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).title, s("Pocket Card"));
    EXPECT_EQ(messages.entries().at(0).text, s("Kim has no blood type yet. Choose it with Change first."));
    // A refused card leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(s("kim.pdf"))));

    storeMember(s("Lea"), s("O"));
    w->list().refresh();
    w->list().setCurrentRow(1);
    messages.clearEntries();
    // The folder does not exist, so the write fails. The message starts with the path in native
    // separators, followed by the reason.
    const QString nowhere = dir.filePath(s("no such folder/lea.pdf"));
    ASSERT_FALSE(w->writeCardPdf(nowhere));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_TRUE(messages.entries().at(0).text.startsWith(
        QStringLiteral("The file %1 could not be written: ").arg(QDir::toNativeSeparators(nowhere))))
        << messages.entries().at(0).text.toStdString();
}

TEST_F(MembersTest, ACardThatDoesNotFitOnTheDiskLeavesTheOlderCardWhole) {
    storeCardFoods();
    storeMember(s("Anna"), s("O"));
    auto w = openMembers();
    // The card files go on a separate file system that the test can fill, so the write fails for
    // lack of space.
    nm::testing::FullFileSystem disk;
    const QString path = disk.path(s("anna.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // write returns the number of bytes written, 14 for this text.
        ASSERT_EQ(old.write("the older card"), 14);
    }
    disk.fill();
    ASSERT_FALSE(w->writeCardPdf(path));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().at(0).title, s("Pocket Card"));
    EXPECT_TRUE(messages.entries().at(0).text.contains(s("No space left on device")))
        << messages.entries().at(0).text.toStdString();
    // The failed write leaves the older file's bytes as they were.
    EXPECT_EQ(nm::testing::readFile(path), QByteArray("the older card"));
    // Only anna.pdf is in the folder, so the failed write left no other file there.
    EXPECT_EQ(disk.files(), QStringList{s("anna.pdf")});
}
