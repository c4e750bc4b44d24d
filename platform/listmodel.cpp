/*
 * Turns store view rows into a Qt table model and draws its cells. ListModel keeps its rows in one
 * of two ways: as ListRow cells built once per load by setRows, or in a ListRowStore it owns, and
 * every per-row accessor picks between them by whether m_store is set. Narrowing never rebuilds
 * rows; place() maps a shown index through m_shown to its loaded place. data() answers each role
 * from the cell or the store, falling back to the column's colour and the tip provider.
 * ListDelegate reads those roles, including the custom selected-colour and indent roles, lays out
 * icon and text with one-pixel margins, paints them itself, and keeps icon pictures in a small
 * cache.
 */
#include "listmodel.h"

#include "store/messagetexts.h"

#include <algorithm>
#include <QApplication>
#include <QPainter>

namespace nm::platform {

QColor colourFromValue(qint32 value) {
    // Only -1 means no colour. Any other value, negative ones included, is taken as bytes.
    if (value == -1)
        return {};
    const auto v = quint32(value);
    // The low byte is red, the next green and the third blue; the top byte is ignored. Example:
    // 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
    return QColor(int(v & 0xFFu), int((v >> 8) & 0xFFu), int((v >> 16) & 0xFFu));
}

QString rowFieldText(const store::ViewRow& row, store::Field field) {
    // The primary record is tried first, so when both records belong to the field's table the
    // primary wins. A field of neither table gives an empty string.
    const store::Record* rec = row.primary.table() == field.table                 ? &row.primary
                               : row.joined && row.joined->table() == field.table ? &*row.joined
                                                                                  : nullptr;
    return rec ? rec->value(field.index).toString() : QString();
}

void reportReadFailure(store::DataStore& store, const store::Result& result,
                       const QList<store::TableId>& tables) {
    // A file the open policy could not open has had its fatal message already.
    if (result.ok() || store.failed())
        return;
    QStringList files;
    for (store::TableId id : tables)
        files << store::tableDef(id).fileName;
    const store::texts::Message m =
        store::texts::listReadError(files.join(QLatin1String(" and ")), result.text);
    // A notice, not a fatal message: the list stays open with whatever rows it still holds.
    store.messenger().notice(m.title, m.text);
}

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListModel::setColumns(QVector<ListColumn> columns) {
    // The loaded rows and the spare storage are dropped because their cells were sized for the old
    // columns. Narrowing ends, and the next setRows or load fills the list again.
    beginResetModel();
    m_columns = std::move(columns);
    m_rows.clear();
    m_spare.clear();
    m_shown.clear();
    m_narrowed = false;
    endResetModel();
}

void ListModel::setRows(const QVector<store::ViewRow>& rows) {
    beginResetModel();
    // Every fresh set of rows is shown whole; any narrowing from before no longer applies.
    m_shown.clear();
    m_narrowed = false;
    // Rows are rebuilt in place: a refresh of a long list then reuses the cells' storage instead of
    // freeing and allocating it all again.
    const qsizetype columns = m_columns.size();
    // Rows no longer needed are kept aside rather than freed: narrowing a long list to a few rows, as a
    // search does at each keystroke, would otherwise spend its time freeing them.
    while (m_rows.size() > rows.size()) {
        // Surplus rows move to m_spare from the end. Example: going from 500 rows to 3 moves 497
        // rows there, and a later load of 400 takes them back instead of allocating.
        m_spare.append(std::move(m_rows.last()));
        m_rows.removeLast();
    }
    m_rows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const store::ViewRow& r = rows.at(i);
        // A place past the current end reuses a spare row's storage when there is one. Either way
        // the record and every cell are overwritten below.
        if (i == m_rows.size()) {
            if (m_spare.isEmpty()) {
                m_rows.append(ListRow{r, {}});
            } else {
                m_rows.append(std::move(m_spare.last()));
                m_spare.removeLast();
            }
        }
        ListRow& row = m_rows[i];
        row.record = r;
        row.cells.resize(columns);
        for (qsizetype c = 0; c < columns; ++c) {
            ListCell& cell = row.cells[c];
            // Each cell is reset to its defaults first, so colours, icon, font or tip set by the
            // formatter for the row that used this storage before do not carry over.
            cell = ListCell();
            const ListColumn& col = m_columns.at(c);
            if (!col.field)
                continue;
            QString text = rowFieldText(r, *col.field);
            // A cut happens only when maxChars is positive and the text is longer; store::fitText
            // decides how the text is shortened.
            if (col.maxChars > 0 && text.size() > col.maxChars)
                text = store::fitText(text, col.maxChars);
            cell.text = std::move(text);
        }
        // The formatter runs after the field texts are in place, so it can read them and overwrite
        // any cell, including columns with no field.
        if (m_formatter)
            m_formatter(row.record, row.cells);
    }
    endResetModel();
}

void ListModel::setRowStore(std::unique_ptr<ListRowStore> store) {
    // The row store takes over from m_rows for good. The cell rows and spares are freed, and row()
    // must not be used while a store is set.
    beginResetModel();
    m_store = std::move(store);
    m_rows.clear();
    m_spare.clear();
    m_shown.clear();
    m_narrowed = false;
    endResetModel();
}

store::Result ListModel::load(store::View& view) {
    // Without a row store the call fails and the model is left untouched.
    if (!m_store)
        return store::Result::failure(store::ErrorCode::Other, QStringLiteral("the list keeps no row store"));
    // The reset wraps the store's load even when it fails. On failure the store keeps its old
    // rows, so the views show those rows again, unnarrowed.
    beginResetModel();
    m_shown.clear();
    m_narrowed = false;
    store::Result r = m_store->load(view);
    endResetModel();
    return r;
}

qint64 ListModel::rowIdAt(int index) const {
    // Each of these accessors maps the shown index to its loaded place, then asks the row store or
    // reads the cell row there.
    return m_store ? m_store->rowId(place(index)) : row(index).record.primary.rowId();
}

qint64 ListModel::identityAt(int index) const {
    if (m_store)
        return m_store->identity(place(index));
    const store::Record& record = row(index).record.primary;
    // The identity is the record's integer in a single-component auto-number key. Any other key
    // shape falls back to the row id; ListControl::identityOf applies the same rule to buffer
    // records.
    const store::KeyDef* key = record.def().autoNumberKey();
    if (key && key->components.size() == 1)
        return record.integer(key->components.first());
    return record.rowId();
}

QString ListModel::fieldTextAt(int index, store::Field field) const {
    return m_store ? m_store->fieldText(place(index), field) : rowFieldText(row(index).record, field);
}

const store::Record* ListModel::joinedAt(int index) const {
    if (m_store)
        return m_store->joined(place(index));
    const std::optional<store::Record>& joined = row(index).record.joined;
    return joined ? &*joined : nullptr;
}

store::Record ListModel::recordAt(int index) const {
    return m_store ? m_store->record(place(index)) : row(index).record.primary;
}

void ListModel::showOnly(const QSet<qint64>& rowIds) {
    beginResetModel();
    m_shown.clear();
    // Loaded places are scanned in order, so shown rows keep the load order. Ids that match no row
    // are ignored, and an empty set leaves a narrowed list of zero rows.
    const int count = loadedCount();
    for (int i = 0; i < count; ++i) {
        if (rowIds.contains(m_store ? m_store->rowId(i) : m_rows.at(i).record.primary.rowId()))
            m_shown.append(i);
    }
    m_narrowed = true;
    endResetModel();
}

void ListModel::showAll() {
    beginResetModel();
    m_shown.clear();
    m_narrowed = false;
    endResetModel();
}

int ListModel::rowCount(const QModelIndex& parent) const {
    // While narrowed, only the places in m_shown count, even when there are none.
    return parent.isValid() ? 0 : int(m_narrowed ? m_shown.size() : loadedCount());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // The row check uses the shown count, so an index left over from before a narrowing gives
    // nothing.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const ListColumn& col = m_columns.at(index.column());
    // With a row store, alignment and indent still come from the model's columns. Foreground and
    // tip fall back to the column colour and the tip provider only when the store gives an invalid
    // value.
    if (m_store) {
        switch (role) {
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.align);
        case IndentRole:
            return index.column() < m_indentPx.size() ? m_indentPx.at(index.column()) : 0;
        case Qt::ForegroundRole: {
            const QVariant own = m_store->data(place(index.row()), index.column(), role);
            if (own.isValid())
                return own;
            return col.foreground.isValid() ? QVariant(col.foreground) : QVariant();
        }
        case Qt::ToolTipRole: {
            const QVariant own = m_store->data(place(index.row()), index.column(), role);
            if (own.isValid() || !m_tips)
                return own;
            // The provider receives the shown row, not the loaded place.
            const QString tip = m_tips(index.row(), index.column());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        default:
            return m_store->data(place(index.row()), index.column(), role);
        }
    }
    // setRows sizes every row's cells to the columns, so this guard only matters if the two get
    // out of step.
    const QVector<ListCell>& cells = row(index.row()).cells;
    if (index.column() >= cells.size())
        return {};
    const ListCell& cell = cells.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ToolTipRole: {
        // The cell's own tip wins; the provider is asked only when the cell has none.
        const QString tip = cell.tip.isEmpty() && m_tips ? m_tips(index.row(), index.column()) : cell.tip;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::ForegroundRole:
        if (cell.foreground.isValid())
            return cell.foreground;
        return col.foreground.isValid() ? QVariant(col.foreground) : QVariant();
    case Qt::BackgroundRole:
        return cell.background.isValid() ? QVariant(cell.background) : QVariant();
    case Qt::DecorationRole:
        return cell.icon.isNull() ? QVariant() : QVariant(cell.icon);
    case Qt::FontRole:
        // An invalid font variant leaves the view's own font.
        return cell.font;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.align);
    case SelectedForegroundRole:
        return cell.selectedForeground.isValid() ? QVariant(cell.selectedForeground) : QVariant();
    case SelectedBackgroundRole:
        return cell.selectedBackground.isValid() ? QVariant(cell.selectedBackground) : QVariant();
    case IndentRole:
        return index.column() < m_indentPx.size() ? m_indentPx.at(index.column()) : 0;
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).headerAlign);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable, and no row has children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ListDelegate::setHighlightColours(QColor foreground, QColor background) {
    m_selFg = std::move(foreground);
    m_selBg = std::move(background);
}

// Selected cells take the cell's selected colour, else the delegate's highlight colour, else the
// application palette, so they always end up with valid colours. Unselected cells take only what
// the model gives, which may be invalid.
ListDelegate::Colours ListDelegate::coloursFor(const QModelIndex& index, bool selected) const {
    Colours c;
    if (selected) {
        c.foreground = index.data(ListModel::SelectedForegroundRole).value<QColor>();
        if (!c.foreground.isValid())
            c.foreground =
                m_selFg.isValid() ? m_selFg : QApplication::palette().color(QPalette::HighlightedText);
        c.background = index.data(ListModel::SelectedBackgroundRole).value<QColor>();
        if (!c.background.isValid())
            c.background = m_selBg.isValid() ? m_selBg : QApplication::palette().color(QPalette::Highlight);
    } else {
        c.foreground = index.data(Qt::ForegroundRole).value<QColor>();
        c.background = index.data(Qt::BackgroundRole).value<QColor>();
    }
    return c;
}

ListDelegate::CellLayout ListDelegate::layout(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Tight margins and an icon fitted to the row, so that a narrow column shows its whole word beside
    // its icon: the column's own indent on the left, one pixel on the right, one pixel between them.
    CellLayout l;
    // The text area starts after the column's indent and stops kMargin short of the right edge.
    QRect r = option.rect.adjusted(index.data(ListModel::IndentRole).toInt(), 0, -kMargin, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull()) {
        // The icon is a square one margin inside the row height, centred vertically. Example: an
        // 18-pixel row gives a 16-pixel side at top + 1, and the text starts 17 pixels after the
        // icon's left edge.
        const int side = std::max(0, option.rect.height() - 2 * kMargin);
        l.icon = QRect(r.left(), option.rect.top() + (option.rect.height() - side) / 2, side, side);
        r.setLeft(l.icon.right() + 1 + kMargin);
    }
    l.text = r;
    return l;
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    // initStyleOption fills text, icon, font, alignment, elide mode and state from the model's
    // roles; paint and sizeHint both rely on these filled values.
    initStyleOption(&opt, index);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const Colours colours = coloursFor(index, selected);
    // Drawn here rather than by the style: the style would add its focus frame (and, in some styles,
    // a fill) to the current cell and its own margins around icon and text.
    painter->save();
    // An invalid background leaves whatever the view painted underneath.
    if (colours.background.isValid())
        painter->fillRect(option.rect, colours.background);
    const CellLayout l = layout(opt, index);
    if (!l.icon.isEmpty()) {
        // The target device's ratio keeps icons sharp on high-density screens; the application's
        // ratio is used when the painter has no device.
        const qreal ratio =
            painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(
            l.icon.topLeft(),
            iconPicture(opt.icon, l.icon.size(),
                        opt.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled, ratio));
    }
    const QColor text = colours.foreground.isValid() ? colours.foreground : opt.palette.color(QPalette::Text);
    painter->setPen(text);
    painter->setFont(opt.font);
    // The clip keeps long text and the icon inside the cell.
    painter->setClipRect(option.rect);
    // The text is elided to the text area's width, not the whole cell, so it never runs under the
    // icon.
    const QString shown = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, l.text.width());
    painter->drawText(l.text, int(opt.displayAlignment | Qt::TextSingleLine), shown);
    painter->restore();
}

QPixmap ListDelegate::iconPicture(const QIcon& icon, QSize size, QIcon::Mode mode, qreal ratio) const {
    const qint64 key = icon.cacheKey();
    // A linear search: the cache holds at most 32 entries. A picture is reused only when icon key,
    // size, mode and ratio all match.
    for (const IconPicture& p : m_icons) {
        if (p.icon == key && p.size == size && p.mode == mode && p.ratio == ratio)
            return p.picture;
    }
    // Lists show a handful of icons at one row height; a bound keeps a list whose rows hold many apart.
    constexpr std::size_t kKept = 32;
    // When full, the whole cache is dropped rather than evicting one entry, and it refills from
    // the icons drawn next.
    if (m_icons.size() >= kKept)
        m_icons.clear();
    // The pixmap is sized in device pixels. Example: 16×16 at ratio 1.5 gives a 24×24 pixmap that
    // paints as 16×16.
    QPixmap picture(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The painter is closed by the end of this block, before the picture is stored and
        // returned.
        QPainter p(&picture);
        icon.paint(&p, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
    }
    m_icons.push_back({key, size, mode, ratio, picture});
    return picture;
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Width adds up the same parts layout() uses: indent, text advance and right margin, plus the
    // icon side and one margin when there is an icon.
    const int indent = index.data(ListModel::IndentRole).toInt();
    int width = indent + opt.fontMetrics.horizontalAdvance(opt.text) + kMargin;
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Height never drops below the row's current rectangle, so fixed row heights are kept.
    const int height = std::max(opt.fontMetrics.height(), option.rect.height());
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        width += std::max(0, height - 2 * kMargin) + kMargin;
    return {width, height};
}

} // namespace nm::platform
