// The list model: cells from the columns' fields, the row-format hook, and the colours a cell is
// drawn with, selected or not.
#include "platform/listmodel.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QPainter>

using namespace nm;
using namespace nm::platform;

namespace {

// Builds a Food row with a name and a BLOODO integer. A null group leaves the joined Group record
// unset, as an outer join that matched nothing would. Any other string adds a joined Group record
// holding it as TYPE.
store::ViewRow foodRow(const QString& name, int ratingO, const QString& group) {
    store::ViewRow row{store::Record(store::TableId::Food), std::nullopt};
    row.primary.setText(store::fields::Food::NAME, name);
    row.primary.setInteger(store::fields::Food::BLOODO, ratingO);
    if (!group.isNull()) {
        row.joined.emplace(store::TableId::Group);
        row.joined->setText(store::fields::Group::TYPE, group);
    }
    return row;
}

TEST(ListModel, CellsComeFromTheColumnsAndTheRowFormatter) {
    ListModel model;
    // Fatal mode makes any breach of the item-model rules stop the test while the model changes
    // below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The fourth argument caps the characters a cell shows, so this column cuts names to 5.
    ListColumn name(QStringLiteral("Name"), store::fields::Food::NAME, 160, 5);
    // This column has no field, so its text, tip and colours come only from the row formatter.
    ListColumn rating(QStringLiteral("O"), std::nullopt, 40, 10, Qt::AlignCenter, Qt::AlignCenter);
    ListColumn group(QStringLiteral("Food Group"), store::fields::Group::TYPE, 80, 20);
    group.foreground = QColor(0, 128, 0);
    model.setColumns({name, rating, group});
    int formatted = 0;
    // The formatter edits the cells already filled from the columns, once for each row that
    // setRows loads. It overrides the rating cell only for a BLOODO of 4 and sets the tip on every
    // row.
    model.setRowFormatter([&](const store::ViewRow& row, QVector<ListCell>& cells) {
        ++formatted;
        if (row.primary.integer(store::fields::Food::BLOODO) == 4) {
            cells[1].text = QStringLiteral("Benefit");
            // 14155746 is 0xD7FFE2; with blue in the high byte this gives red 226, green 255, blue
            // 215, the background checked below.
            cells[1].background = colourFromValue(14155746);
            cells[1].selectedForeground = colourFromValue(14155746);
        }
        cells[1].tip = QStringLiteral("tip");
    });
    model.setRows({foodRow(QStringLiteral("Blackberries"), 4, QStringLiteral("Fruit")),
                   foodRow(QStringLiteral("Bread"), 1, QString())});

    // The count is checked before any cell is read, so formatting happens when the rows are set,
    // not when cells are asked for.
    EXPECT_EQ(formatted, 2);
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Food Group"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Black")); // cut to 5 characters
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Benefit"));
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    EXPECT_EQ(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(226, 255, 215));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("Fruit"));
    EXPECT_EQ(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    // An outer join that found nothing leaves the group cell empty.
    EXPECT_EQ(model.index(1, 2).data().toString(), QString());
    // Bread has a BLOODO of 1, so only the tip was set: the rating cell has no text, and its unset
    // background comes back as an invalid QVariant.
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());
    EXPECT_FALSE(model.index(1, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // An empty row set empties the model while the tester watches the change.
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ListModel, ColourValuesHaveBlueInTheHighByte) {
    EXPECT_EQ(colourFromValue(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(colourFromValue(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colourFromValue(0x00FFFF), QColor(255, 255, 0));
    // Red is the low byte and green the middle one: 8388863 is 0x8000FF, which gives red 255,
    // green 0 and blue 128.
    EXPECT_EQ(colourFromValue(8388863), QColor(255, 0, 128));
    EXPECT_FALSE(colourFromValue(-1).isValid());
}

TEST(ListDelegate, CellColoursFallBackToTheColumnThenToTheList) {
    ListModel model;
    ListColumn plain(QStringLiteral("A"), std::nullopt, 40);
    ListColumn green(QStringLiteral("B"), std::nullopt, 40);
    green.foreground = QColor(0, 128, 0);
    model.setColumns({plain, green});
    model.setRowFormatter([](const store::ViewRow&, QVector<ListCell>& cells) {
        cells[0].foreground = Qt::black;
        cells[0].background = QColor(226, 255, 215);
        cells[0].selectedForeground = QColor(226, 255, 215);
    });
    model.setRows({foodRow(QStringLiteral("x"), 0, QString())});
    ListDelegate delegate;
    // The highlighted row's text colour and background, which selected cells fall back to.
    delegate.setHighlightColours(Qt::black, QColor(0xC0, 0xC0, 0xC0));

    // Own colours; selected: own text colour on the list's highlight background.
    EXPECT_EQ(delegate.coloursFor(model.index(0, 0), false).foreground, QColor(Qt::black));
    EXPECT_EQ(delegate.coloursFor(model.index(0, 0), false).background, QColor(226, 255, 215));
    // A selected cell keeps its own selectedForeground but takes the list's highlight background,
    // not its own background.
    EXPECT_EQ(delegate.coloursFor(model.index(0, 0), true).foreground, QColor(226, 255, 215));
    EXPECT_EQ(delegate.coloursFor(model.index(0, 0), true).background, QColor(0xC0, 0xC0, 0xC0));
    // The column's colour on normal rows, the list's colours on the highlighted row.
    EXPECT_EQ(delegate.coloursFor(model.index(0, 1), false).foreground, QColor(0, 128, 0));
    // Neither the cell nor the column sets a background, so none is given.
    EXPECT_FALSE(delegate.coloursFor(model.index(0, 1), false).background.isValid());
    EXPECT_EQ(delegate.coloursFor(model.index(0, 1), true).foreground, QColor(Qt::black));
    EXPECT_EQ(delegate.coloursFor(model.index(0, 1), true).background, QColor(0xC0, 0xC0, 0xC0));
}

// A cell's icon is drawn once for each row height and state and kept; what the list shows is what the
// icon paints there itself, the second time as the first.
TEST(ListDelegate, KeptIconsLookAsTheIconPaintsThem) {
    // Alpha 180 and antialiasing leave partly covered edge pixels. Any difference in scaling or
    // blending between the kept drawing and a direct paint therefore shows in the comparison.
    QPixmap drawn(32, 32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0, 180));
        p.drawEllipse(2, 4, 27, 22);
    }
    const QIcon icons[] = {QIcon(drawn), QIcon(QStringLiteral(":/icons/button_cance.svg"))};
    ListModel model;
    model.setColumns({ListColumn(QStringLiteral("A"), std::nullopt, 60)});
    // The formatter reads which, so each setRows in the loop gives the cell the current icon.
    std::size_t which = 0;
    model.setRowFormatter(
        [&](const store::ViewRow&, QVector<ListCell>& cells) { cells[0].icon = icons[which]; });
    ListDelegate delegate;
    for (which = 0; which < std::size(icons); ++which) {
        model.setRows({foodRow(QStringLiteral("x"), 0, QString())});
        const QModelIndex index = model.index(0, 0);
        for (const int height : {14, 22}) {
            for (const bool enabled : {true, false}) {
                // The first pass draws and keeps; the second must reuse that drawing, and both
                // must equal a direct paint.
                for (int pass = 0; pass < 2; ++pass) {
                    SCOPED_TRACE(testing::Message()
                                 << "icon " << which << ", height " << height
                                 << (enabled ? ", enabled" : ", disabled") << ", pass " << pass);
                    QStyleOptionViewItem option;
                    // The rect is offset from the origin, so a misplaced icon also fails. A 70 by
                    // 30 image covers the largest rect, which ends at x 63 and y 24.
                    option.rect = QRect(3, 2, 60, height);
                    // State_None must paint as QIcon::Disabled, the mode the reference paint below
                    // uses.
                    option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
                    const QRect r = ListDelegate::layout(option, index).icon;
                    ASSERT_FALSE(r.isEmpty());
                    QImage got(70, 30, QImage::Format_ARGB32_Premultiplied);
                    got.fill(Qt::white);
                    QImage want = got;
                    // The white patch under the icon rect before painting, to prove the icon drew
                    // something there.
                    const QImage blank = got.copy(r);
                    {
                        QPainter p(&got);
                        delegate.paint(&p, option, index);
                    }
                    {
                        QPainter p(&want);
                        icons[which].paint(&p, r, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
                    }
                    EXPECT_NE(want.copy(r), blank) << "the icon drew nothing";
                    EXPECT_EQ(got.copy(r), want.copy(r));
                }
            }
        }
    }
}

} // namespace
