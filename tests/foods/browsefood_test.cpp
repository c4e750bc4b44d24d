// The food list window driven as a user would: clicking the filter boxes and "Clear filter", typing on
// the list on both tabs, and checking the rows, cell texts, colours and icons it shows.

#include "foodtesting.h"

#include "platform/dialogunits.h"
#include "platform/listmodel.h"
#include "platform/readablecolour.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMainWindow>
#include <QSet>
#include <QStatusBar>
#include <QStyleOptionViewItem>

using namespace nm;
using namespace nm::platform;
using foods::BrowseFood;

namespace {

enum Column { Name, ATick, ADesc, BTick, BDesc, ABTick, ABDesc, OTick, ODesc, Group };

const QColor kBenefitBg(226, 255, 215);
const QColor kNeutralBg(220, 215, 255);
const QColor kAvoidBg(255, 0, 128);
const QColor kSilver(192, 192, 192);

class BrowseFoodTest : public nm::testing::FoodWindowTest {
protected:
    void SetUp() override {
        FoodWindowTest::SetUp();
        fruit = addGroup(QStringLiteral("Fruit"), QString());
        nuts = addGroup(QStringLiteral("Nuts"), QString());
        alliums = addGroup(QStringLiteral("Alliums"), QString());
        storeFood(
            {QStringLiteral("Banana"), 4, 2, 1, 0, fruit, QStringLiteral("Fruit"), QStringLiteral("Soft")});
        storeFood({QStringLiteral("almond"), 2, 4, 4, 4, nuts, QStringLiteral("Nuts"), QString()});
        storeFood({QStringLiteral("Cherry"), 4, 4, 4, 4, fruit, QStringLiteral("Fruit"), QString()});
        storeFood({QStringLiteral("Water"), 0, 0, 0, 0, 0, QString(), QString()});
        storeFood({QStringLiteral("Apple"), 1, 1, 2, 2, fruit, QStringLiteral("Fruit"),
                   QStringLiteral("Line one\r\nLine two")});
        storeFood({QStringLiteral("Garlic"), 0, 2, 0, 4, alliums, QStringLiteral("Alliums"), QString()});
    }

    static QStringList column(BrowseFood& w, int c) { return nm::testing::columnTexts(w.list(), c); }
    static QModelIndex cell(BrowseFood& w, int row, int c) { return w.list().model().index(row, c); }
    static QColor background(BrowseFood& w, int row, int c) {
        return cell(w, row, c).data(Qt::BackgroundRole).value<QColor>();
    }
    static bool hasIcon(BrowseFood& w, int row, int c) {
        return !cell(w, row, c).data(Qt::DecorationRole).value<QIcon>().isNull();
    }
    static QString description(BrowseFood& w) { return child<QLabel>(&w, "LOC:FILTEREDBY")->text(); }
    static QString search(BrowseFood& w) { return child<QLabel>(&w, "LOC:SEARCH")->text(); }
    static QList<bool> ticked(BrowseFood& w) {
        QList<bool> out;
        for (const char* name : {"LOC:FBENEFIT", "LOC:FNEUTRAL", "LOC:FAVOID", "LOC:FA", "LOC:FB", "LOC:FAB",
                                 "LOC:FO", "LOC:OR"})
            out << child<QCheckBox>(&w, name)->isChecked();
        return out;
    }
    static QString notes(BrowseFood& w) {
        return child<QPlainTextEdit>(&w, store::fields::Food::NOTES.name())->toPlainText();
    }

    qint32 fruit = 0, nuts = 0, alliums = 0;
};

QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

TEST_F(BrowseFoodTest, OpensWithEveryBoxTickedAllFoodsColouredAndItsLayout) {
    auto w = openList();
    QAbstractItemModelTester tester(&w->list().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Browse Foods... "));
    const DialogUnits du(w->font());
    EXPECT_EQ(w->minimumSize(), du.size(507, 300));
    EXPECT_EQ(description(*w), QStringLiteral("All"));
    EXPECT_TRUE(w->filterExpression().isEmpty());
    EXPECT_EQ(ticked(*w), (QList<bool>{true, true, true, true, true, true, true, false}));

    // Ten columns with their headers and widths.
    const QStringList headers = words({"Name", "", "A", "", "B", "", "AB", "", "O", "Food Group"});
    const int widths[] = {160, 12, 40, 12, 40, 12, 40, 12, 40, 80};
    auto* view = child<QTableView>(w.get(), "LIST");
    ASSERT_EQ(w->list().model().columnCount(), 10);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(w->list().model().headerData(c, Qt::Horizontal).toString(), headers[c]) << c;
        EXPECT_EQ(view->horizontalHeader()->sectionSize(c), du.x(widths[c])) << c;
    }
    EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), du.y(9));
    EXPECT_EQ(view->geometry(), du.rect(16, 68, 477, 120));

    // All foods in name order, every word and star.
    EXPECT_EQ(column(*w, Name), words({"almond", "Apple", "Banana", "Cherry", "Garlic", "Water"}));
    EXPECT_EQ(column(*w, ADesc), words({"Neutral", "Avoid", "Benefit", "Benefit", "", ""}));
    EXPECT_EQ(column(*w, ATick), words({"", "", " * ", " * ", "", ""}));
    EXPECT_EQ(column(*w, BDesc), words({"Benefit", "Avoid", "Neutral", "Benefit", "Neutral", ""}));
    EXPECT_EQ(column(*w, ABDesc), words({"Benefit", "Neutral", "Avoid", "Benefit", "", ""}));
    EXPECT_EQ(column(*w, ODesc), words({"Benefit", "Neutral", "", "Benefit", "Benefit", ""}));
    EXPECT_EQ(column(*w, OTick), words({"*", "", "", "*", "*", ""}));
    EXPECT_EQ(column(*w, Group), words({"Nuts", "Fruit", "Fruit", "Fruit", "Alliums", ""}));

    // Every blood type is ticked, so every rated cell has its colour and icon.
    EXPECT_EQ(background(*w, 0, ADesc), kNeutralBg);
    EXPECT_EQ(background(*w, 1, BDesc), kAvoidBg);
    EXPECT_EQ(background(*w, 2, ATick), QColor());
    EXPECT_EQ(background(*w, 3, ODesc), kBenefitBg);
    EXPECT_TRUE(hasIcon(*w, 0, ADesc));
    EXPECT_FALSE(hasIcon(*w, 0, ATick));
    EXPECT_EQ(background(*w, 5, ADesc), QColor()); // Water: not rated
    EXPECT_FALSE(hasIcon(*w, 5, ADesc));

    // The first row is highlighted and its notes shown; moving shows the next food's notes.
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("almond"));
    EXPECT_EQ(notes(*w), QString());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(notes(*w), QStringLiteral("Line one\nLine two"));

    // Tabs, the OR box's texts, the export button, help.
    auto* sheet = child<QTabWidget>(w.get(), "SHEET1");
    EXPECT_EQ(sheet->tabText(0), QStringLiteral("By Food Name"));
    EXPECT_EQ(sheet->tabText(1), QStringLiteral("By Food Group"));
    EXPECT_EQ(sheet->currentIndex(), 0);
    auto* orBox = child<QCheckBox>(w.get(), "LOC:OR");
    EXPECT_EQ(QString(orBox->text()).remove(QLatin1Char('&')), QStringLiteral("OR (not AND)"));
    EXPECT_EQ(orBox->statusTip(), QStringLiteral("Do not select OR if you only want to see foods that have "
                                                 "selected effect in both lists"));
    EXPECT_EQ(orBox->toolTip(), QStringLiteral("Do not select OR if you only want to see foods\nthat have "
                                               "selected effect in both lists"));
    EXPECT_EQ(view->statusTip(), QStringLiteral("Browsing Records"));
    EXPECT_EQ(child<QPushButton>(w.get(), "EXPORT")->text().remove(QLatin1Char('&')),
              QStringLiteral("Print or Export List"));
    EXPECT_TRUE(child<QPushButton>(w.get(), "SELECT")->isHidden());
    QTest::keyClick(view, Qt::Key_F1);
    EXPECT_EQ(help.topics, QStringList{QStringLiteral("Nutrimap.chm::/searching_the_list.htm")});
}

TEST_F(BrowseFoodTest, ClearFilterThenBenefitAndOShowsOnlyTheOColumnColoured) {
    auto w = openList();
    click(w.get(), "BUTTONCLEARFILTER");
    EXPECT_EQ(description(*w), QStringLiteral("No Filter"));
    EXPECT_EQ(ticked(*w), (QList<bool>(8, false)));
    // A tab change rebuilds the cleared filter and keeps its description.
    child<QTabWidget>(w.get(), "SHEET1")->setCurrentIndex(1);
    EXPECT_EQ(description(*w), QStringLiteral("No Filter"));
    child<QTabWidget>(w.get(), "SHEET1")->setCurrentIndex(0);
    EXPECT_EQ(description(*w), QStringLiteral("No Filter"));
    EXPECT_EQ(w->list().rowCount(), 6);
    // Nothing ticked: every word shown, nothing coloured, no icons.
    EXPECT_EQ(column(*w, ADesc), words({"Neutral", "Avoid", "Benefit", "Benefit", "", ""}));
    EXPECT_EQ(column(*w, OTick), words({"*", "", "", "*", "*", ""}));
    for (int row = 0; row < 6; ++row) {
        for (int c : {ADesc, BDesc, ABDesc, ODesc}) {
            EXPECT_EQ(background(*w, row, c), QColor()) << row << ' ' << c;
            EXPECT_FALSE(hasIcon(*w, row, c)) << row << ' ' << c;
        }
    }

    clickBox(w.get(), "LOC:FBENEFIT");
    clickBox(w.get(), "LOC:FO");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit, O"));
    EXPECT_EQ(w->filterExpression(), QStringLiteral("(FOO:BloodO = 4)"));
    EXPECT_EQ(column(*w, Name), words({"almond", "Cherry", "Garlic"}));
    EXPECT_EQ(column(*w, ODesc), words({"Benefit", "Benefit", "Benefit"}));
    EXPECT_EQ(column(*w, OTick), words({"*", "*", "*"}));
    for (int c : {ATick, ADesc, BTick, BDesc, ABTick, ABDesc})
        EXPECT_EQ(column(*w, c), words({"", "", ""})) << c;
    EXPECT_EQ(background(*w, 0, ODesc), kBenefitBg);
    EXPECT_TRUE(hasIcon(*w, 0, ODesc));
    EXPECT_EQ(background(*w, 0, BDesc), QColor());
    EXPECT_FALSE(hasIcon(*w, 0, BDesc));

    // The highlighted Benefit cell of a ticked blood type: light green on silver; the others black on silver.
    ListDelegate& delegate = w->list().delegate();
    EXPECT_EQ(delegate.coloursFor(cell(*w, 0, ODesc), true).foreground, kBenefitBg);
    EXPECT_EQ(delegate.coloursFor(cell(*w, 0, ODesc), true).background, kSilver);
    EXPECT_EQ(delegate.coloursFor(cell(*w, 0, Name), true).foreground, QColor(Qt::black));
    EXPECT_EQ(delegate.coloursFor(cell(*w, 0, Name), true).background, kSilver);
    EXPECT_EQ(delegate.coloursFor(cell(*w, 0, ODesc), false).foreground, QColor(Qt::black));

    // A as well, AND: only Cherry is beneficial for both; with OR, every food beneficial for either.
    clickBox(w.get(), "LOC:FA");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit, O AND A"));
    EXPECT_EQ(column(*w, Name), words({"Cherry"}));
    clickBox(w.get(), "LOC:OR");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit, O OR A"));
    EXPECT_EQ(column(*w, Name), words({"almond", "Banana", "Cherry", "Garlic"}));
    EXPECT_EQ(column(*w, ADesc), words({"Neutral", "Benefit", "Benefit", ""}));
    EXPECT_EQ(background(*w, 0, ADesc), kNeutralBg); // A is ticked: its rating is coloured

    // Neutral too: two ratings, the field-order rule, the rated foods of both types.
    clickBox(w.get(), "LOC:FNEUTRAL");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit + Neutral, O OR A"));
    EXPECT_EQ(w->filterExpression(),
              QStringLiteral("(FOO:BloodO = 4 OR FOO:BloodO = 2) OR (FOO:BloodA = 4 OR FOO:BloodA = 2)"));
    EXPECT_EQ(column(*w, Name), words({"almond", "Apple", "Banana", "Cherry", "Garlic"}));

    // Unticking every box one by one: "No Filter," and every food.
    for (const char* name : {"LOC:FBENEFIT", "LOC:FNEUTRAL", "LOC:FO", "LOC:FA", "LOC:OR"})
        clickBox(w.get(), name);
    EXPECT_EQ(ticked(*w), (QList<bool>(8, false)));
    EXPECT_EQ(description(*w), QStringLiteral("No Filter,"));
    EXPECT_EQ(w->list().rowCount(), 6);
}

TEST_F(BrowseFoodTest, BloodTypesWithoutRatingFilterNothingButBlankTheOtherColumns) {
    auto w = openList();
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FB");
    clickBox(w.get(), "LOC:FAB");
    EXPECT_EQ(description(*w), QStringLiteral(", B AND AB"));
    EXPECT_EQ(w->list().rowCount(), 6);
    EXPECT_EQ(column(*w, ADesc), words({"", "", "", "", "", ""}));
    EXPECT_EQ(column(*w, ODesc), words({"", "", "", "", "", ""}));
    EXPECT_EQ(column(*w, BDesc), words({"Benefit", "Avoid", "Neutral", "Benefit", "Neutral", ""}));
    EXPECT_EQ(column(*w, ABTick), words({" * ", "", "", " * ", "", ""}));
    EXPECT_EQ(background(*w, 2, ABDesc), kAvoidBg);

    // Ratings but no blood type: all four must match; Benefit alone leaves only Cherry.
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FBENEFIT");
    EXPECT_EQ(description(*w), QStringLiteral("Benefit,"));
    EXPECT_EQ(column(*w, Name), words({"Cherry"}));
    EXPECT_FALSE(hasIcon(*w, 0, ADesc)); // no blood type ticked: no colours
}

TEST_F(BrowseFoodTest, TypingOnEachTabFindsByItsOwnFieldAndKeepsItsOwnSearchText) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    auto* sheet = child<QTabWidget>(w.get(), "SHEET1");

    QTest::keyClicks(view, QStringLiteral("b"));
    EXPECT_EQ(search(*w), QStringLiteral("b"));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Banana"));
    QTest::keyClicks(view, QStringLiteral("z")); // "bz": the first name at or after it
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Cherry"));

    // By group name, then name; the food without a group comes first. The filter stays as it was.
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FA");
    EXPECT_EQ(description(*w), QStringLiteral(", A"));
    sheet->setCurrentIndex(1);
    EXPECT_EQ(description(*w), QStringLiteral(", A"));
    EXPECT_EQ(column(*w, BDesc), words({"", "", "", "", "", ""}));
    EXPECT_EQ(column(*w, Name), words({"Water", "Garlic", "Apple", "Banana", "Cherry", "almond"}));
    EXPECT_EQ(column(*w, Group), words({"", "Alliums", "Fruit", "Fruit", "Fruit", "Nuts"}));
    EXPECT_EQ(search(*w), QString());
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("a"));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Garlic"));
    QTest::keyClicks(view, QStringLiteral("p"));
    EXPECT_EQ(search(*w), QStringLiteral("ap"));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Apple")); // first group at or after AP
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(search(*w), QStringLiteral("a"));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Garlic"));

    // Back on the first tab its own search text returns.
    sheet->setCurrentIndex(0);
    EXPECT_EQ(search(*w), QStringLiteral("bz"));
    EXPECT_EQ(column(*w, Name), words({"almond", "Apple", "Banana", "Cherry", "Garlic", "Water"}));
}

// The list keeps no notes of its own: after a re-sort, a filter and a search the box shows the notes of
// whichever food is highlighted then, and the group the form would take is that food's.
TEST_F(BrowseFoodTest, NotesBoxFollowsTheHighlightedFoodThroughSortFilterAndSearch) {
    storeFood({QStringLiteral("Date"), 4, 4, 4, 4, nuts, QStringLiteral("Nuts"), QStringLiteral("Sweet")});
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    const auto highlightedGroup = [&] {
        return w->list().model().index(w->list().currentRow(), Group).data().toString();
    };
    QTest::keyClicks(view, QStringLiteral("ap"));
    ASSERT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Apple"));
    EXPECT_EQ(notes(*w), QStringLiteral("Line one\nLine two"));

    // By group: Apple stays highlighted where it now sorts, with its notes.
    child<QTabWidget>(w.get(), "SHEET1")->setCurrentIndex(1);
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Apple"));
    EXPECT_EQ(notes(*w), QStringLiteral("Line one\nLine two"));
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("n"));
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("almond"));
    EXPECT_EQ(notes(*w), QString());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Date"));
    EXPECT_EQ(notes(*w), QStringLiteral("Sweet"));
    EXPECT_EQ(highlightedGroup(), QStringLiteral("Nuts"));
    EXPECT_EQ(w->session().store().buffer(store::TableId::Group).text(store::fields::Group::TYPE),
              QStringLiteral("Nuts"));

    // A filter that drops Date: the highlight goes to a food still listed, and the box with it.
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FAVOID");
    clickBox(w.get(), "LOC:OR");
    ASSERT_EQ(column(*w, Name), words({"Apple", "Banana"}));
    const QString expected = nm::testing::highlightedText(w->list()) == u"Apple"
                                 ? QStringLiteral("Line one\nLine two")
                                 : QStringLiteral("Soft");
    EXPECT_EQ(notes(*w), expected);
    w->list().setCurrentRow(1);
    EXPECT_EQ(notes(*w), QStringLiteral("Soft"));

    // The food without a group after one with a group: no group left behind in the buffer.
    click(w.get(), "BUTTONCLEARFILTER");
    w->list().setCurrentRow(0);
    ASSERT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Water"));
    EXPECT_EQ(highlightedGroup(), QString());
    EXPECT_EQ(w->session().store().buffer(store::TableId::Group).text(store::fields::Group::TYPE), QString());
}

// A rating byte holding anything but 4, 2 or 1 is shown as not applicable, ticked or not.
TEST_F(BrowseFoodTest, OddRatingValuesShowAsNotApplicable) {
    storeFood({QStringLiteral("Odd"), 3, 255, 8, 7, fruit, QStringLiteral("Fruit"), QString()});
    auto w = openList();
    const int row = int(column(*w, Name).indexOf(QStringLiteral("Odd")));
    ASSERT_GE(row, 0);
    ListDelegate& delegate = w->list().delegate();
    for (int c : {ATick, ADesc, BTick, BDesc, ABTick, ABDesc, OTick, ODesc}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cell(*w, row, c).data().toString(), QString());
        EXPECT_EQ(background(*w, row, c), QColor());
        EXPECT_FALSE(hasIcon(*w, row, c));
    }
    for (int c : {ADesc, BDesc, ABDesc, ODesc}) {
        EXPECT_EQ(delegate.coloursFor(cell(*w, row, c), true).foreground, QColor(Qt::black)) << c;
        EXPECT_EQ(delegate.coloursFor(cell(*w, row, c), true).background, kSilver) << c;
    }
}

// In the opening state every rated cell has its icon; at the columns' own widths the icon fits the
// row and the whole rating word shows beside it.
TEST_F(BrowseFoodTest, RatingCellsShowTheirIconAndTheWholeWordAtTheColumnWidth) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    const DialogUnits du(w->font());
    const QFontMetrics fm(view->font());
    int checked = 0;
    for (int row = 0; row < w->list().rowCount(); ++row) {
        for (int c : {ADesc, BDesc, ABDesc, ODesc}) {
            const QModelIndex index = cell(*w, row, c);
            const QString word = index.data().toString();
            if (word.isEmpty())
                continue;
            ASSERT_EQ(view->horizontalHeader()->sectionSize(c), du.x(40));
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(index);
            option.font = view->font();
            option.fontMetrics = fm;
            const ListDelegate::CellLayout l = ListDelegate::layout(option, index);
            EXPECT_TRUE(hasIcon(*w, row, c));
            EXPECT_FALSE(l.icon.isEmpty()) << word.toStdString();
            EXPECT_TRUE(option.rect.contains(l.icon)) << "icon taller than the row";
            EXPECT_LE(l.icon.right(), l.text.left()) << "icon over the word";
            EXPECT_GE(l.text.width(), fm.horizontalAdvance(word)) << word.toStdString() << " is cut";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 17);
}

// The highlighted row is black on silver in every cell that has no colour of its own: the current cell
// gets no focus frame or fill of the style's.
TEST_F(BrowseFoodTest, HighlightedRowIsBlackOnSilverWithoutAFocusFrame) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    QTest::keyClick(view, Qt::Key_Down); // Apple, the current cell its name
    ASSERT_EQ(view->currentIndex().column(), Name);
    const QImage image = view->viewport()->grab().toImage();
    const int row = w->list().currentRow();
    for (int c : {Name, ATick, BTick, Group}) {
        const QRect r = view->visualRect(cell(*w, row, c));
        int silver = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Black text anti-aliased onto silver: greys from black to silver, nothing else.
                ASSERT_TRUE(p.red() == p.green() && p.green() == p.blue() && p.red() <= 0xC0)
                    << "column " << c << " pixel " << x << "," << y << " is " << p.name().toStdString();
                silver += p == kSilver;
            }
        EXPECT_GT(silver, r.width() * r.height() / 2) << "column " << c;
        // The cell's edges carry no frame (the text keeps off the top, left and right edges).
        for (int x = r.left(); x <= r.right(); ++x)
            EXPECT_EQ(image.pixelColor(x, r.top()), kSilver) << "column " << c << " x " << x;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            EXPECT_EQ(image.pixelColor(r.left(), y), kSilver) << "column " << c << " y " << y;
            EXPECT_EQ(image.pixelColor(r.right(), y), kSilver) << "column " << c << " y " << y;
        }
    }
}

// Alt and the underlined letter works each box and button whose text has a free letter; the texts read
// as before, and no letter is used twice in the window.
TEST_F(BrowseFoodTest, MnemonicsWorkTheBoxesAndButtonsWithTheirTextsUnchanged) {
    auto w = openList();
    struct Case {
        const char* name;
        const char* text;
        Qt::Key key;
    };
    const Case cases[] = {{"LOC:FBENEFIT", "Benefit", Qt::Key_I},
                          {"LOC:FNEUTRAL", "Neutral", Qt::Key_N},
                          {"LOC:FAVOID", "Avoid", Qt::Key_V},
                          {"LOC:FB", "B", Qt::Key_B},
                          {"LOC:FO", "O", Qt::Key_O},
                          {"LOC:OR", "OR (not AND)", Qt::Key_T}};
    for (const Case& c : cases) {
        auto* b = child<QCheckBox>(w.get(), c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().remove(QLatin1Char('&')), QString::fromLatin1(c.text)) << c.name;
        const bool before = b->isChecked();
        QTest::keyClick(w.get(), c.key, Qt::AltModifier);
        // A mnemonic clicks the way the desktop shows it: pressed, released a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return b->isChecked() != before; })) << c.name;
    }
    EXPECT_EQ(child<QPushButton>(w.get(), "BUTTONCLEARFILTER")->text().remove(QLatin1Char('&')),
              QStringLiteral("Clear filter"));
    QTest::keyClick(w.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return description(*w) == QStringLiteral("No Filter"); }));

    QSet<QChar> letters;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        const qsizetype at = b->text().indexOf(QLatin1Char('&'));
        if (at < 0)
            continue;
        const QChar letter = b->text().at(at + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << "Alt+" << QString(letter).toStdString() << " twice";
        letters.insert(letter);
    }
    for (QChar menuLetter : {u'f', u'r', u'w', u'h', u'e'})
        EXPECT_FALSE(letters.contains(QChar(menuLetter))) << "a letter of the frame's menus";
}

// Inside the frame, as the program shows it: the list and the form's controls put their status texts in
// the frame's status bar while they have the focus, and a focused check box is black on yellow, also
// under a dark palette.
TEST_F(BrowseFoodTest, StatusTextsReachTheFrameAndTheHighlightStaysReadableWhenDark) {
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);

    QMainWindow frame;
    auto* w = new BrowseFood(services, newSession());
    frame.setCentralWidget(w);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto* view = child<QTableView>(w, "LIST");
    auto* box = child<QCheckBox>(w, "LOC:FA");
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_TRUE(box->autoFillBackground());
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black));
    frame.statusBar()->clearMessage();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Browsing Records"));
    EXPECT_EQ(view->palette().color(QPalette::Text), QColor(Qt::black));

    // The blue filter description and the red typed letters stand out from the dark window too.
    for (const char* name : {"LOC:FILTEREDBY", "LOC:SEARCH"}) {
        auto* label = child<QLabel>(w, name);
        EXPECT_GE(platform::contrastRatio(label->palette().color(QPalette::WindowText),
                                          w->palette().color(QPalette::Window)),
                  3.0)
            << name;
    }
    EXPECT_GT(child<QLabel>(w, "LOC:FILTEREDBY")->palette().color(QPalette::WindowText).blue(), 200);

    click(w, "INSERT");
    foods::MntFood* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return frame.statusBar()->currentMessage() == QStringLiteral("Food Name");
    })) << frame.statusBar()->currentMessage().toStdString();
    f->pressCancel();
    // Back on the light palette the description is the pure blue and the letters the pure red again.
    QApplication::setPalette(before);
    const auto textOf = [&](const char* name) {
        return child<QLabel>(w, name)->palette().color(QPalette::WindowText);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf("LOC:FILTEREDBY") == QColor(0, 0, 255); }))
        << textOf("LOC:FILTEREDBY").name().toStdString();
    EXPECT_EQ(textOf("LOC:SEARCH"), QColor(255, 0, 0));
}

TEST_F(BrowseFoodTest, NotesTypedIntoTheListsBoxAreNeverStored) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    QTest::keyClick(view, Qt::Key_Down); // Apple
    auto* box = child<QPlainTextEdit>(w.get(), store::fields::Food::NOTES.name());
    // Read-only: the notes are never stored from here, so nothing typed may look as if it were kept.
    EXPECT_TRUE(box->isReadOnly());
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral(" more"));
    EXPECT_EQ(notes(*w), QStringLiteral("Line one\nLine two"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(notes(*w), QStringLiteral("Line one\nLine two"));
    for (const auto& f : storedFoods()) {
        if (f.name == QStringLiteral("Apple")) {
            EXPECT_EQ(f.notes, QStringLiteral("Line one\r\nLine two"));
        }
    }
}

TEST_F(BrowseFoodTest, ChangedRatingReloadsUnderTheSameFilterAndDropsTheFood) {
    auto w = openList();
    click(w.get(), "BUTTONCLEARFILTER");
    clickBox(w.get(), "LOC:FBENEFIT");
    clickBox(w.get(), "LOC:FO");
    ASSERT_EQ(column(*w, Name), words({"almond", "Cherry", "Garlic"}));
    w->list().setCurrentRow(1);
    click(w.get(), "CHANGE");
    foods::MntFood* f = waitForm(*w);
    ASSERT_NE(f, nullptr);
    click(f, ratingChoice(store::fields::Food::BLOODO, "NEUTRAL"));
    click(f, "OK");
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_EQ(description(*w), QStringLiteral("Benefit, O"));
    EXPECT_EQ(column(*w, Name), words({"almond", "Garlic"}));

    // Back without a filter the food is listed with its new rating.
    click(w.get(), "BUTTONCLEARFILTER");
    const int cherry = int(column(*w, Name).indexOf(QStringLiteral("Cherry")));
    ASSERT_GE(cherry, 0);
    EXPECT_EQ(cell(*w, cherry, ODesc).data().toString(), QStringLiteral("Neutral"));
    EXPECT_EQ(cell(*w, cherry, ADesc).data().toString(), QStringLiteral("Benefit"));
}

// Every refresh reads the groups and the foods afresh: each food shows its joined group, keeps the group
// name it was stored with even where foods of one group disagree, and the notes box follows a change
// another session stored; with group numbers far apart as much as with the usual small ones.
TEST_F(BrowseFoodTest, RefreshShowsEachFoodsOwnGroupAndStoredChanges) {
    storeFood({QStringLiteral("Avocado"), 0, 0, 0, 0, fruit, QStringLiteral("Old fruit"), QString()});
    storeFood({QStringLiteral("Lost"), 0, 0, 0, 0, 77, QStringLiteral("Gone"), QString()});
    auto w = openList();
    const auto groupsShown = [&] {
        QStringList out;
        for (int r = 0; r < w->list().rowCount(); ++r)
            out << w->list().model().fieldTextAt(r, store::fields::Food::NAME) + QLatin1Char('/') +
                       w->list().model().fieldTextAt(r, store::fields::Food::GROUPNAME) + QLatin1Char('/') +
                       cell(*w, r, Group).data().toString();
        return out;
    };
    QStringList expected{QStringLiteral("almond/Nuts/Nuts"),
                         QStringLiteral("Apple/Fruit/Fruit"),
                         QStringLiteral("Avocado/Old fruit/Fruit"),
                         QStringLiteral("Banana/Fruit/Fruit"),
                         QStringLiteral("Cherry/Fruit/Fruit"),
                         QStringLiteral("Garlic/Alliums/Alliums"),
                         QStringLiteral("Lost/Gone/"),
                         QStringLiteral("Water//")};
    EXPECT_EQ(groupsShown(), expected);
    w->list().setCurrentRow(3);
    ASSERT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Banana"));
    EXPECT_EQ(notes(*w), QStringLiteral("Soft"));

    {
        platform::Session writer(messages, dir.path());
        store::TableManager& groups = writer.store().table(store::TableId::Group);
        groups.buffer().clear();
        groups.buffer().setInteger(store::fields::Group::KEYIDGROUP, 900000);
        groups.buffer().setText(store::fields::Group::TYPE, QStringLiteral("Far"));
        ASSERT_TRUE(groups.insert().ok());
        store::TableManager& foods = writer.store().table(store::TableId::Food);
        ASSERT_TRUE(foods.fetch(store::keys::Food::KEYID, {1}).ok());
        ASSERT_EQ(foods.buffer().text(store::fields::Food::NAME), QStringLiteral("Banana"));
        foods.buffer().setInteger(store::fields::Food::KEYIDGROUP, 900000);
        foods.buffer().setText(store::fields::Food::NOTES, QStringLiteral("Ripe"));
        ASSERT_TRUE(foods.update().ok());
    }
    renameGroup(nuts, QStringLiteral("Tree nuts"));
    w->list().refresh();
    expected[0] = QStringLiteral("almond/Nuts/Tree nuts");
    expected[3] = QStringLiteral("Banana/Fruit/Far");
    EXPECT_EQ(groupsShown(), expected);
    EXPECT_EQ(nm::testing::highlightedText(w->list()), QStringLiteral("Banana"));
    EXPECT_EQ(notes(*w), QStringLiteral("Ripe"));
}

TEST_F(BrowseFoodTest, ResizingMovesTheNotesAndButtonsWithTheBottomEdge) {
    auto w = openList();
    auto* view = child<QTableView>(w.get(), "LIST");
    auto* notesBox = child<QPlainTextEdit>(w.get(), store::fields::Food::NOTES.name());
    auto* add = child<QPushButton>(w.get(), "INSERT");
    auto* filteredBy = child<QLabel>(w.get(), "LOC:FILTEREDBY");
    const QRect list0 = view->geometry(), notes0 = notesBox->geometry(), add0 = add->geometry(),
                label0 = filteredBy->geometry();
    w->resize(w->width() + 100, w->height() + 80);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), list0.adjusted(0, 0, 0, 80));
    EXPECT_EQ(notesBox->geometry(), notes0.translated(0, 80));
    EXPECT_EQ(add->geometry(), add0.translated(0, 80));
    EXPECT_EQ(filteredBy->geometry(), label0);
}

TEST_F(BrowseFoodTest, OpenedToViewCallsNoFormAndCutsLongNames) {
    storeFood({QString(55, QLatin1Char('z')), 0, 0, 0, 0, 0, QString(), QString()});
    auto session = newSession();
    session->request = Request::View;
    auto w = std::make_unique<BrowseFood>(services, std::move(session));
    w->show();
    EXPECT_TRUE(child<QPushButton>(w.get(), "SELECT")->isHidden());
    EXPECT_EQ(column(*w, Name).last(), QString(50, QLatin1Char('z')));
    auto* view = child<QTableView>(w.get(), "LIST");
    QTest::keyClick(view, Qt::Key_Insert);
    click(w.get(), "CHANGE");
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(form(*w), nullptr);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(storedFoods().size(), 7);
}

} // namespace

// Names in every case and script: the list sorts accented letters with their base letter, case ignored,
// and the locator finds them in that same order.
class BrowseFoodSortTest : public nm::testing::FoodWindowTest {
protected:
    void SetUp() override {
        FoodWindowTest::SetUp();
        for (const char* name :
             {"zucchini", "Éclair", "Açaí berry", "apple", "APPLE", "Crème", "creme", "Banana", "eggplant",
              "Edamame", "豆腐", "白味噌汁", "apricot", "Œufs", "Oats"})
            storeFood({QString::fromUtf8(name), 0, 0, 0, 0, 0, QString(), QString()});
    }
    static QString search(BrowseFood& w) { return child<QLabel>(&w, "LOC:SEARCH")->text(); }
};

TEST_F(BrowseFoodSortTest, AccentedLettersSortAndAreFoundWithTheirBaseLetter) {
    auto w = openList();
    // Equal but for case: in the order stored. Equal but for accents: the plain letter first.
    EXPECT_EQ(nm::testing::columnTexts(w->list(), Name),
              words({"Açaí berry", "apple", "APPLE", "apricot", "Banana", "creme", "Crème", "Éclair",
                     "Edamame", "eggplant", "Oats", "Œufs", "zucchini", "白味噌汁", "豆腐"}));

    struct Case {
        const char* typed;
        const char* found;
    };
    const QList<Case> cases{
        {"e", "Éclair"},      {"ED", "Edamame"},      {"ac", "Açaí berry"}, {"AÇA", "Açaí berry"},
        {"app", "apple"},     {"crè", "creme"},       {"crème", "Crème"},   {"oe", "Œufs"},
        {"œ", "Œufs"},        {"z", "zucchini"},      {"zz", "白味噌汁"},   {"豆", "豆腐"},
        {"ÉCLAIR", "Éclair"}, {"eclairs", "Edamame"},
    };
    auto* view = child<QTableView>(w.get(), "LIST");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view->setFocus();
        while (!search(*w).isEmpty())
            QTest::keyClick(view, Qt::Key_Backspace);
        // Typed as a keyboard layout with these letters would send them.
        for (QChar k : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(k), Qt::NoModifier);
        EXPECT_EQ(search(*w), QString::fromUtf8(c.typed));
        EXPECT_EQ(nm::testing::highlightedText(w->list()), QString::fromUtf8(c.found));
    }
}
