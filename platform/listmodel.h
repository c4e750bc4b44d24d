#pragma once
// The rows of a list, loaded whole from a store view: one record (with its joined record) per row and the
// cells shown for it. Columns name the field they show; a row-format hook may then set any cell's text,
// colours, icon, font and tip, for lists whose cells are worked out per row.

#include "store/view.h"

#include <functional>
#include <memory>
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVector>

#include <vector>

namespace nm::platform {

// A colour value of the stored and configured kind: blue in the high byte, red in the low one; -1 stands
// for "no colour of its own" and gives an invalid QColor, so the list's default applies.
QColor colourFromValue(qint32 value);

struct ListColumn {
    ListColumn() = default;
    ListColumn(QString header_, std::optional<store::Field> field_, int widthDu_, int maxChars_ = 0,
               Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter,
               Qt::Alignment headerAlign_ = Qt::AlignLeft | Qt::AlignVCenter)
        : header(std::move(header_)), field(field_), widthDu(widthDu_), maxChars(maxChars_), align(align_),
          headerAlign(headerAlign_) {}

    QString header;
    std::optional<store::Field> field; // none for a column that only the row-format hook fills
    int widthDu = 40;                  // dialog units
    int maxChars = 0;                  // characters shown; 0 for no cut
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment headerAlign = Qt::AlignLeft | Qt::AlignVCenter;
    int indentDu = 2;
    QColor foreground; // the column's own text colour for unselected rows
    bool resizable = true;
};

struct ListCell {
    QString text;
    QColor foreground; // invalid: the column's colour, else the list's
    QColor background;
    QColor selectedForeground; // invalid: the list's highlight colours
    QColor selectedBackground;
    QIcon icon;
    QVariant font; // a QFont, or invalid for the list's font
    QString tip;
};

struct ListRow {
    store::ViewRow record;
    QVector<ListCell> cells;
};

// Called once each time a record is placed into the list, with the cells already filled from the
// columns' fields; runs for every row at every load.
using RowFormatter = std::function<void(const store::ViewRow& row, QVector<ListCell>& cells)>;

// Asked for a cell's tip when the cell has none of its own, at the moment the tip is shown: for tips
// that take more reading than a list can afford for every row at every load.
using TipProvider = std::function<QString(int row, int column)>;

// The text of a field in a view row, from the joined record when the field belongs to the joined table.
QString rowFieldText(const store::ViewRow& row, store::Field field);

// Tells the user that the rows of a list (also a drop-down list) could not be read from the tables' files,
// unless the store reported the failure already when it could not open them.
void reportReadFailure(store::DataStore& store, const store::Result& result,
                       const QList<store::TableId>& tables);

// Rows a list keeps in a form of its own instead of a record and a cell per column each: for lists that
// can hold a great many rows. The store reads the rows whole at every load and keeps what the list needs;
// a cell's text, colours and icon are asked for when the cell is drawn.
class ListRowStore {
public:
    virtual ~ListRowStore() = default;
    // Reads every row of the view afresh (formatting each once); on a failure the rows stay as they were.
    virtual store::Result load(store::View& view) = 0;
    virtual int count() const = 0;
    virtual qint64 rowId(int row) const = 0;    // of the row's primary record
    virtual qint64 identity(int row) const = 0; // the primary record's auto-number, else its row id
    // The text of a field of the row's primary record, for the locator.
    virtual QString fieldText(int row, store::Field field) const = 0;
    // The joined record of the row; nullptr when there is none.
    virtual const store::Record* joined(int row) const = 0;
    // What the row holds of its primary record, for when the record cannot be read again.
    virtual store::Record record(int row) const = 0;
    // Display, tool tip, colours (foreground, background and the two selected ones), decoration and
    // font of a cell; an invalid value leaves the column's or the list's.
    virtual QVariant data(int row, int column, int role) const = 0;
};

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SelectedForegroundRole = Qt::UserRole + 1,
        SelectedBackgroundRole,
        IndentRole, // pixels of left indent
    };

    explicit ListModel(QObject* parent = nullptr);

    void setColumns(QVector<ListColumn> columns);
    const QVector<ListColumn>& columns() const { return m_columns; }
    void setRowFormatter(RowFormatter formatter) { m_formatter = std::move(formatter); }
    void setTipProvider(TipProvider provider) { m_tips = std::move(provider); }
    void setIndentPixels(QVector<int> px) { m_indentPx = std::move(px); }

    // Replaces every row in one reset, formatting each in list order; all of them are shown.
    void setRows(const QVector<store::ViewRow>& rows);
    // Keeps the rows in `store` from now on (see ListRowStore); row() is then not to be used.
    void setRowStore(std::unique_ptr<ListRowStore> store);
    ListRowStore* rowStore() const { return m_store.get(); }
    // Reads the rows into the row store, in one reset; all of them are shown.
    store::Result load(store::View& view);
    // Shows only the loaded rows whose record is among `rowIds`, in their order, or again all of them;
    // the rows stay loaded and formatted, so narrowing reads and formats nothing.
    void showOnly(const QSet<qint64>& rowIds);
    void showAll();
    bool narrowed() const { return m_narrowed; }
    // While narrowed: the places among the loaded rows of the rows shown, in order.
    const QVector<int>& shownPlaces() const { return m_shown; }
    // The rows shown, by their place in the list.
    const ListRow& row(int index) const { return m_rows.at(place(index)); }

    // What the list needs of a row shown, whichever way the rows are kept.
    qint64 rowIdAt(int index) const;
    qint64 identityAt(int index) const;
    QString fieldTextAt(int index, store::Field field) const;
    const store::Record* joinedAt(int index) const;
    store::Record recordAt(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int place(int index) const { return m_narrowed ? m_shown.at(index) : index; }
    int loadedCount() const { return m_store ? m_store->count() : int(m_rows.size()); }

    QVector<ListColumn> m_columns;
    std::unique_ptr<ListRowStore> m_store;
    QVector<ListRow> m_rows; // every row loaded, unless a row store keeps them
    QVector<int> m_shown;    // while narrowed: the places in m_rows of the rows shown
    bool m_narrowed = false;
    QVector<ListRow> m_spare; // storage of rows a shorter load left over, for the next longer one
    QVector<int> m_indentPx;
    RowFormatter m_formatter;
    TipProvider m_tips;
};

// Draws a cell with its own colours: unselected cells with the cell's (else the column's, else the
// list's) colours, the highlighted row with the cell's selected colours, else the list's highlight.
class ListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setHighlightColours(QColor foreground, QColor background);
    QColor highlightForeground() const { return m_selFg; }
    QColor highlightBackground() const { return m_selBg; }

    struct Colours {
        QColor foreground; // invalid: the palette's text colour
        QColor background; // invalid: nothing painted
    };
    // The colours a cell is drawn with, selected or not.
    Colours coloursFor(const QModelIndex& index, bool selected) const;

    // Where a cell's icon and text go within its rectangle (option.rect); no icon gives an empty rect.
    struct CellLayout {
        QRect icon;
        QRect text;
    };
    static constexpr int kMargin = 1;
    static CellLayout layout(const QStyleOptionViewItem& option, const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture `icon.paint()` gives in a rectangle of `size` at the device pixel ratio, drawn once and
    // kept: a list draws the same few icons in every row, and each QIcon::paint looks its picture up
    // again under a key made of text.
    QPixmap iconPicture(const QIcon& icon, QSize size, QIcon::Mode mode, qreal ratio) const;

private:
    struct IconPicture {
        qint64 icon;
        QSize size;
        QIcon::Mode mode;
        qreal ratio;
        QPixmap picture;
    };

    QColor m_selFg;
    QColor m_selBg;
    mutable std::vector<IconPicture> m_icons;
};

} // namespace nm::platform
