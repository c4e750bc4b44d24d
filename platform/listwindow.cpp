/*
 * Runs one list of a table in a QTableView: ListControl owns the ListModel, the ListDelegate and a
 * store::View, loads rows, and narrows them in memory for searches when the change marks show
 * nothing new. It keeps the highlighted row's record, and its joined record, in the store's
 * buffers, because the update forms it starts through UpdateCall work on those buffers. After each
 * form it reloads and places the highlight again. Keys, double-clicks and a right-click menu go
 * through the same buttons, and typed characters go to the current sort order's locator.
 * ListWindow hosts a ListControl on its own Session, registers its procedure, restores and saves
 * its geometry, and on close hands a response back through the session.
 */
#include "listwindow.h"

#include "dialogunits.h"
#include "findbar.h"
#include "focushighlight.h"
#include "helpviewer.h"
#include "messages.h"
#include "resize.h"
#include "settings.h"
#include "store/relationmanager.h"
#include "store/search.h"
#include "store/tablemanager.h"
#include "updateform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace nm::platform {

using store::Record;
using store::TableId;

// --- ListControl ------------------------------------------------------------------------------------

ListControl::ListControl(Session& session, TableId table, QTableView* view, QWidget* host)
    : QObject(host), m_session(session), m_table(table), m_view(view), m_viewport(view->viewport()),
      m_host(host), m_model(new ListModel(this)), m_delegate(new ListDelegate(this)),
      m_storeView(std::make_unique<store::View>(session.store(), table, std::nullopt)) {
    // setModel gives the view a new selection model, so the currentRowChanged connection below
    // must come after it.
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    // The view's own context menu is off; a right-button release on the viewport opens the list's
    // menu through eventFilter.
    m_view->setContextMenuPolicy(Qt::PreventContextMenu);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setStretchLastSection(false);
    // Header clicks do nothing; the order changes only through setSortOrder.
    m_view->horizontalHeader()->setSectionsClickable(false);
    setRowHeightDu(9);
    // The view gets key events and the viewport gets mouse events, both through eventFilter.
    m_view->installEventFilter(this);
    m_viewport->installEventFilter(this);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { onCurrentChanged(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            activateRow();
    });
}

ListControl::~ListControl() {
    // An update form still running is abandoned before the control goes. Its end callback holds
    // only a QPointer to this control.
    abandonForm();
    delete m_menu;
}

void ListControl::setColumns(QVector<ListColumn> columns) {
    const DialogUnits du(m_view->font());
    QVector<int> indents;
    // Indents are turned into pixels with the view's font and must reach the model before
    // setColumns resets it.
    for (const ListColumn& c : columns)
        indents.append(du.x(c.indentDu));
    m_model->setIndentPixels(indents);
    m_model->setColumns(columns);
    QHeaderView* header = m_view->horizontalHeader();
    // A minimum of one pixel lets a column be narrower than the header's default minimum.
    header->setMinimumSectionSize(1);
    for (int i = 0; i < columns.size(); ++i) {
        header->setSectionResizeMode(i,
                                     columns.at(i).resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(i, du.x(columns.at(i).widthDu));
    }
}

void ListControl::setRowFormatter(RowFormatter formatter) {
    m_model->setRowFormatter(std::move(formatter));
}

void ListControl::addSortOrder(const SortOrder& order) {
    // m_locators runs in step with m_orders, one per order. Only the first order becomes current
    // here and sets the view's key; later ones wait for setSortOrder.
    m_orders.append(order);
    m_locators.append(Locator(order.locator));
    if (m_orders.size() == 1) {
        m_order = 0;
        m_storeView->setKey(order.key);
    }
}

void ListControl::setJoin(store::Field thisField, store::Field otherField) {
    // The joined table is remembered so loadBuffer can fill its buffer and load can name it in
    // read-failure reports.
    m_join = otherField.table;
    m_storeView->setJoin(thisField, otherField);
}

void ListControl::setRange(std::optional<store::Field> field, const QVariant& value) {
    m_rangeField = field;
    // The range value is also kept so primeInsert can give a new record a value inside this list's
    // range.
    m_rangeValue = value;
    m_storeView->setRange(field, value);
}

store::Result ListControl::setFilter(const QString& expression) {
    return m_storeView->setFilter(expression);
}

store::Result ListControl::setSearch(const store::Search& search) {
    store::Result r = store::search::validate(m_table, search);
    // A search that fails validation is not stored, and the previous one stays in force.
    if (r.ok())
        m_search = search;
    return r;
}

void ListControl::search(const store::Search& search, Highlight how) {
    // The program's own paths: never refused.
    (void)setSearch(search);
    // The highlighted record's identity is taken before the rows change, so placeHighlight can
    // find it again.
    const int position = currentRow();
    const qint64 identity = position >= 0 ? m_model->identityAt(position) : -1;
    // When the stored data match the last load's change marks, the loaded rows are only narrowed;
    // otherwise everything is read again, and load narrows by itself when a search is active.
    if (unchangedSinceLoad())
        narrow();
    else
        load();
    placeHighlight(how, identity, position);
    refreshButtons();
}

void ListControl::refreshIfChanged() {
    if (!formOpen() && !unchangedSinceLoad())
        refresh(Highlight::KeepRecord);
}

bool ListControl::unchangedSinceLoad() {
    QList<qint64> marks;
    // False when the marks of the last load are unknown, when reading them now fails, or when they
    // differ.
    return m_marksKnown && m_storeView->changeMarks(m_search, marks).ok() && marks == m_loadedMarks;
}

void ListControl::narrow() {
    // m_loading keeps onCurrentChanged from acting on the current-row changes that the model reset
    // causes.
    m_loading = true;
    m_locatorOrdered.reset();
    if (!m_search.active()) {
        if (m_model->narrowed())
            m_model->showAll();
    } else {
        QSet<qint64> found;
        const store::Result r = m_storeView->matching(m_search, found);
        // A failed match is reported, and the list still shows only what `found` holds.
        if (!r.ok())
            reportReadFailure(m_session.store(), r, {m_table});
        m_model->showOnly(found);
    }
    m_loading = false;
    // With m_lastRow cleared, the next current-row change loads the buffer even for the same row
    // number.
    m_lastRow = -1;
}

store::Result ListControl::setRelated(std::optional<store::RelatedCondition> condition) {
    return m_storeView->setRelated(std::move(condition));
}

void ListControl::setButtons(const ListButtons& buttons) {
    m_buttons = buttons;
    // Enter on a button that has the focus presses that button.
    for (QPushButton* b : {buttons.insert, buttons.change, buttons.remove, buttons.select, buttons.close}) {
        if (b)
            b->setAutoDefault(true);
    }
    if (buttons.insert)
        connect(buttons.insert, &QPushButton::clicked, this, [this] { update(Request::Insert); });
    if (buttons.change)
        connect(buttons.change, &QPushButton::clicked, this, [this] { update(Request::Change); });
    if (buttons.remove)
        connect(buttons.remove, &QPushButton::clicked, this, [this] { update(Request::Delete); });
    if (buttons.select)
        connect(buttons.select, &QPushButton::clicked, this, [this] { select(); });
    refreshButtons();
}

void ListControl::setMode(Request mode) {
    // Any other mode, Insert or Change included, becomes None, which hides Select.
    m_mode = (mode == Request::Select || mode == Request::View) ? mode : Request::None;
    refreshButtons();
}

void ListControl::setLocatorDisplay(QLabel* label) {
    m_locatorDisplay = label;
    if (label)
        label->setText(searchText());
}

void ListControl::setHighlightColours(const QColor& foreground, const QColor& background) {
    m_delegate->setHighlightColours(foreground, background);
    m_view->viewport()->update();
}

void ListControl::setRowHeightDu(int du) {
    // A fixed row height: the list never measures its rows, which keeps long lists fast.
    QHeaderView* rows = m_view->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(DialogUnits(m_view->font()).y(du));
}

const Locator& ListControl::locator() const {
    // Without sort orders a shared empty locator stands in, so callers need not check.
    static const Locator none;
    return m_locators.isEmpty() ? none : m_locators.at(m_order);
}

QString ListControl::searchText() const {
    return locator().searchText();
}

int ListControl::rowCount() const {
    return m_model->rowCount();
}

int ListControl::currentRow() const {
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListControl::setCurrentRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Making the current row current again would not emit currentRowChanged, so the selection,
    // buffer and signal are done here. Otherwise setCurrentIndex leads to onCurrentChanged, which
    // does them.
    if (currentRow() == row) {
        m_view->selectionModel()->select(index,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        loadBuffer(row);
        emit highlightChanged(row);
    } else {
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    m_view->scrollTo(index);
}

qint64 ListControl::identityOf(const Record& record) const {
    const store::KeyDef* key = record.def().autoNumberKey();
    if (key && key->components.size() == 1)
        return record.integer(key->components.first());
    return record.rowId();
}

int ListControl::findRow(qint64 identity) const {
    // Identities of zero or less, such as the -1 used for no current row, match nothing.
    if (identity <= 0)
        return -1;
    const int count = m_model->rowCount();
    // A linear scan over the shown rows; the first match wins.
    for (int i = 0; i < count; ++i) {
        if (m_model->identityAt(i) == identity)
            return i;
    }
    return -1;
}

void ListControl::load() {
    QVector<store::ViewRow> rows;
    // Marked before reading: a change stored in between shows at the next search as a change.
    m_marksKnown = m_storeView->changeMarks(m_search, m_loadedMarks).ok();
    m_locatorOrdered.reset();
    const bool own = m_model->rowStore() != nullptr;
    // Only a row store's load resets the model during this read; a plain read into `rows` touches
    // no model.
    m_loading = own;
    const store::Result r = own ? m_model->load(*m_storeView) : m_storeView->load(rows);
    m_loading = false;
    m_lastRow = -1;
    // On failure rowsLoaded is not emitted, and any narrowing already in the model stays as it
    // was.
    if (!r.ok()) {
        // The rows as last read stay in the list, and the user is told they could not be read again.
        // A search then reads them afresh rather than narrowing rows of an older state.
        m_marksKnown = false;
        QList<TableId> tables{m_table};
        if (m_join)
            tables.append(*m_join);
        reportReadFailure(m_session.store(), r, tables);
        return;
    }
    if (!own) {
        m_loading = true;
        // Rows that m_keep rejects are dropped before the model sees them, so they never get cells
        // or a formatter call.
        if (m_keep)
            rows.removeIf([this](const store::ViewRow& row) { return !m_keep(row); });
        m_model->setRows(rows);
        m_loading = false;
    }
    // A search in force narrows the fresh rows at once.
    if (m_search.active())
        narrow();
    emit rowsLoaded();
}

void ListControl::refresh(Highlight how) {
    const int position = currentRow();
    qint64 identity = -1;
    // The identity is chosen by mode: the current row's record for the two Keep modes, the table
    // buffer's record for BufferRecord, and none otherwise.
    if ((how == Highlight::KeepRecord || how == Highlight::KeepRecordElseFirst) && position >= 0)
        identity = m_model->identityAt(position);
    else if (how == Highlight::BufferRecord)
        identity = identityOf(m_session.store().buffer(m_table));
    load();
    placeHighlight(how, identity, position);
    refreshButtons();
}

void ListControl::placeHighlight(Highlight how, qint64 identity, int position) {
    const int count = rowCount();
    // An empty list still emits highlightChanged(-1), so listeners can clear what they show.
    if (count == 0) {
        m_lastRow = -1;
        emit highlightChanged(-1);
        return;
    }
    const bool byRecord = how == Highlight::KeepRecord || how == Highlight::BufferRecord ||
                          how == Highlight::KeepRecordElseFirst;
    int row = byRecord ? findRow(identity) : -1;
    // When the record is gone or not looked for, First and KeepRecordElseFirst go to the top, and
    // any other mode keeps the old position, clamped. Example: position 7 in a list now of 5 rows
    // gives row 4; position -1 gives row 0.
    if (row < 0)
        row = (how == Highlight::First || how == Highlight::KeepRecordElseFirst)
                  ? 0
                  : qBound(0, position, count - 1);
    setCurrentRow(row);
}

void ListControl::setSortOrder(int index) {
    // An index outside the added orders is ignored.
    if (index < 0 || index >= m_orders.size())
        return;
    m_order = index;
    m_storeView->setKey(m_orders.at(index).key);
    // The locator's order check belongs to the old sort, so it is run again on the next key.
    m_locatorOrdered.reset();
    refresh(Highlight::KeepRecord);
    if (m_locatorDisplay)
        m_locatorDisplay->setText(searchText());
}

void ListControl::onCurrentChanged() {
    // Changes during a load or narrowing are skipped; placeHighlight then sets the row through
    // setCurrentRow.
    if (m_loading)
        return;
    const int row = currentRow();
    if (row < 0 || row == m_lastRow)
        return;
    loadBuffer(row);
    emit highlightChanged(row);
}

void ListControl::loadBuffer(int row) {
    m_lastRow = row;
    if (row < 0 || row >= rowCount())
        return;
    store::TableManager& table = m_session.store().table(m_table);
    // Read the record afresh, so a later update compares against what is stored now.
    const qint64 rowId = m_model->rowIdAt(row);
    // A row id of 0 counts as none. When the fetch by row id is not possible or fails, a
    // single-component auto-number key is tried with the row's identity.
    bool fetched = rowId != 0 && table.fetchRow(rowId).ok();
    if (!fetched) {
        const store::KeyDef* key = table.buffer().def().autoNumberKey();
        if (key && key->components.size() == 1)
            fetched = table.fetch(key->handle, {QVariant(m_model->identityAt(row))}).ok();
    }
    // As a last resort the buffer gets the record as held in the list, which may be older than
    // what is stored.
    if (!fetched)
        table.buffer() = m_model->recordAt(row);
    // A row without a joined record must not leave the previous row's joined record in the buffer.
    if (m_join) {
        if (const store::Record* joined = m_model->joinedAt(row))
            m_session.store().buffer(*m_join) = *joined;
        else
            m_session.store().buffer(*m_join).clear();
    }
}

void ListControl::refreshButtons() {
    // Insert is always on; Change and Remove need at least one shown row.
    const bool hasRows = rowCount() > 0;
    if (m_buttons.insert)
        m_buttons.insert->setEnabled(true);
    if (m_buttons.change)
        m_buttons.change->setEnabled(hasRows);
    if (m_buttons.remove)
        m_buttons.remove->setEnabled(hasRows);
    if (m_buttons.select) {
        // Select is visible only while picking, and then needs a row.
        if (m_mode == Request::Select) {
            m_buttons.select->show();
            m_buttons.select->setEnabled(hasRows);
        } else {
            m_buttons.select->hide();
            m_buttons.select->setEnabled(false);
        }
    }
}

QPushButton* ListControl::defaultButton() const {
    // While picking with rows, Enter presses Select; otherwise it presses the button that
    // ListWindow sets, which is Change.
    if (m_mode == Request::Select && m_buttons.select && rowCount() > 0)
        return m_buttons.select;
    return m_defaultButton;
}

// --- the update step --------------------------------------------------------------------------------

bool ListControl::formOpen() const {
    return m_call && !m_call->finished();
}

UpdateForm* ListControl::openForm() const {
    return formOpen() ? m_call->form() : nullptr;
}

bool ListControl::closeForm() {
    if (!formOpen())
        return true;
    // The form may refuse, for instance when the user keeps it open; false then means the form is
    // still open.
    return m_call->requestClose();
}

void ListControl::abandonForm() {
    if (m_call && !m_call->finished()) {
        m_call->abandon();
    }
    m_call.reset();
}

bool ListControl::primeInsert() {
    store::DataStore& data = m_session.store();
    if (m_join)
        data.buffer(*m_join).clear();
    Record& buffer = data.buffer(m_table);
    buffer.clear();
    if (buffer.def().autoNumberKey() && !data.table(m_table).primeAutoInc().ok())
        return false;
    if (m_rangeField && m_rangeField->table == m_table)
        buffer.setValue(m_rangeField->index, m_rangeValue);
    return true;
}

void ListControl::update(Request request) {
    // No second form starts while one is open, and a Change or Delete needs a current row.
    if (formOpen())
        return;
    if (request != Request::Insert && request != Request::Change && request != Request::Delete)
        return;
    const int position = currentRow();
    if (request != Request::Insert && position < 0)
        return;
    const qint64 identity = position >= 0 ? m_model->identityAt(position) : -1;
    // In View mode, or without a procedure to run, the request ends at once as cancelled; the list
    // is still reloaded.
    if (m_mode == Request::View || !m_procedure) {
        formEnded(request, Response::Cancelled, identity, position);
        return;
    }
    m_session.navigationRequest = 0;
    if (request == Request::Insert) {
        // A new record starts from cleared buffers. If the auto-number cannot be primed, nothing
        // opens.
        if (!primeInsert()) {
            formEnded(request, Response::Cancelled, identity, position);
            return;
        }
    } else {
        // Change and Delete read the current row afresh into the buffer the form works on.
        loadBuffer(position);
    }
    QPointer<ListControl> self(this);
    m_call = UpdateCall::start(m_session, request, m_procedure, m_host.data(),
                               [self, request, identity, position](Response response) {
                                   if (self)
                                       self->formEnded(request, response, identity, position);
                               });
}

void ListControl::formEnded(Request request, Response response, qint64 identity, int position) {
    // formReturned goes out before the reload, and updated after the highlight has been placed.
    emit formReturned(request, response);
    Highlight how = Highlight::KeepRecord;
    if (response == Response::Completed) {
        if (request == Request::Delete) {
            // A completed delete keeps the same row number, since the deleted record cannot be
            // found. A completed insert or change follows the record left in the buffer.
            how = Highlight::SamePosition;
        } else {
            how = Highlight::BufferRecord;
            identity = identityOf(m_session.store().buffer(m_table));
        }
    }
    load();
    placeHighlight(how, identity, position);
    refreshButtons();
    // Focus goes back to the list only if it is visible, so a hidden window is not brought
    // forward.
    if (m_view->isVisible()) {
        m_view->window()->activateWindow();
        m_view->setFocus(Qt::OtherFocusReason);
    }
    emit updated(request, response);
}

void ListControl::select() {
    if (m_mode == Request::Select && actionAvailable(m_buttons.select))
        emit selectRequested();
}

// --- keys, mouse and menu ---------------------------------------------------------------------------

bool ListControl::actionAvailable(QPushButton* button) const {
    // Hidden, disabled or missing buttons and any open form block keyboard, menu and double-click
    // actions alike.
    return button && button->isEnabled() && !button->isHidden() && !formOpen();
}

void ListControl::pressIfAvailable(QPushButton* button, Request) {
    if (actionAvailable(button))
        button->click();
}

void ListControl::activateRow() {
    // Double-click and Ctrl+Enter go through the buttons, so their checks and connections apply.
    if (m_mode == Request::Select)
        pressIfAvailable(m_buttons.select, Request::Select);
    else
        pressIfAvailable(m_buttons.change, Request::Change);
}

void ListControl::locate(QChar c) {
    if (m_locators.isEmpty())
        return;
    Locator& locator = m_locators[m_order];
    // The locator decides which characters it accepts; one it rejects changes neither highlight
    // nor display.
    if (!locator.key(c))
        return;
    const std::optional<store::Field> field = m_orders.at(m_order).locatorField;
    // Without a locator field for this order, every row reads as an empty string.
    const std::function<QString(int)> valueAt = [this, field](int i) {
        return field ? m_model->fieldTextAt(i, *field) : QString();
    };
    // The rows come in key order, so a search may halve them; whether they also come in the locator's
    // own order is checked once per load, and a list that does not is searched row by row as before.
    if (!m_locatorOrdered)
        m_locatorOrdered = Locator::ascending(rowCount(), valueAt);
    // A negative result means no row matched, and the highlight stays where it was.
    const int row = locator.locate(rowCount(), valueAt, *m_locatorOrdered);
    if (row >= 0)
        setCurrentRow(row);
    if (m_locatorDisplay)
        m_locatorDisplay->setText(locator.searchText());
}

bool ListControl::handleKey(QKeyEvent* key) {
    // The keypad flag is masked off, so keypad Enter and Insert count as plain keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        // Insert and Delete are consumed even when their button is unavailable, so they never
        // reach the view or a shortcut.
        pressIfAvailable(m_buttons.insert, Request::Insert);
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier)
            return false;
        pressIfAvailable(m_buttons.remove, Request::Delete);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::ControlModifier) {
            pressIfAvailable(m_buttons.change, Request::Change);
            return true;
        }
        if (mods == Qt::NoModifier) {
            QPushButton* button = defaultButton();
            // Returning false lets plain Enter go on when the list has no default button.
            if (!button)
                return false; // on to the window's own default button
            pressIfAvailable(button, Request::None);
            return true;
        }
        return false;
    case Qt::Key_Backspace:
        if (mods != Qt::NoModifier)
            return false;
        // Backspace goes to the locator as '\b', where it can take back the last typed character.
        locate(QChar(u'\b'));
        return true;
    default:
        break;
    }
    // Shift is allowed, so capitals reach the locator; combinations with Ctrl, Alt or Meta are
    // left to shortcuts.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        locate(text.at(0));
        return true;
    }
    return false;
}

void ListControl::showContextMenu(const QPoint& globalPos) {
    // Each right-click builds a new menu, so the entries reflect the buttons' state at that
    // moment.
    delete m_menu;
    m_menu = new QMenu(m_view);
    m_menu->setObjectName(QStringLiteral("ListContextMenu"));
    auto add = [this](QPushButton* button) {
        if (!button)
            return;
        // Each action copies its button's text and object name. Its trigger clicks the button only
        // if the button still exists and is still available.
        QAction* action = m_menu->addAction(button->text());
        action->setObjectName(button->objectName());
        action->setEnabled(actionAvailable(button));
        QPointer<QPushButton> target(button);
        connect(action, &QAction::triggered, this, [this, target] {
            if (actionAvailable(target))
                target->click();
        });
    };
    add(m_buttons.insert);
    add(m_buttons.change);
    add(m_buttons.remove);
    // Select appears only while picking, as its button does.
    if (m_mode == Request::Select)
        add(m_buttons.select);
    m_menu->popup(globalPos);
}

bool ListControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == m_view && event->type() == QEvent::ShortcutOverride) {
        // The list's own keys win over shortcuts of the frame while the list has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Accepting the override makes Qt deliver plain Insert and Delete to the view as key
        // presses instead of firing a frame shortcut.
        if ((key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) && mods == Qt::NoModifier)
            event->accept();
    } else if (watched == m_viewport && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The menu opens on release, not press, and the event is consumed so the view does not act
        // on it.
        if (mouse->button() == Qt::RightButton) {
            showContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- ListWindow -------------------------------------------------------------------------------------

ListWindow::ListWindow(Services& services, std::unique_ptr<Session> session, QString procedure,
                       QWidget* parent)
    : QWidget(parent), m_services(services), m_session(std::move(session)),
      m_procedure(std::move(procedure)) {
    // The procedure name serves as object name, as the registration key, and as the settings key
    // for the window's geometry.
    setObjectName(m_procedure);
    setFont(windowFont());
    if (m_services.messages) {
        m_services.messages->registerProcedure(m_procedure);
        m_registered = true;
    }
    // The request is moved out of the session, and only Select and View are kept. The session's
    // request and response are cleared until closeEvent writes the response.
    m_request = m_session->request;
    if (m_request != Request::Select && m_request != Request::View)
        m_request = Request::None;
    m_session->request = Request::None;
    m_session->response = Response::None;
}

void ListWindow::userReturned() {
    // Called only from the focus watch, which checks first that the list exists.
    m_list->refreshIfChanged();
}

ListWindow::~ListWindow() {
    // The focus moves while the widget underneath is taken down, after the list is gone.
    disconnect(m_returnWatch);
    // The form is abandoned before the list is destroyed. Unregistering here covers a window
    // destroyed without having closed.
    if (m_list)
        m_list->abandonForm();
    m_list.reset();
    if (m_registered && m_services.messages)
        m_services.messages->unregisterProcedure(m_procedure);
}

ListControl& ListWindow::setUpList(TableId table, QTableView* view, const ListButtons& buttons) {
    // A table that cannot be opened has had its fatal message from the open policy; the list then stays
    // empty and reports nothing more.
    (void)m_session->store().relation(table).open();
    // The control is parented to this window but owned by m_list, so the destructor controls when
    // it goes.
    m_list = std::make_unique<ListControl>(*m_session, table, view, this);
    m_list->setMode(m_request);
    m_list->setButtons(buttons);
    m_list->setDefaultButton(buttons.change);
    connect(m_list.get(), &ListControl::selectRequested, this,
            [this] { closeWithResponse(Response::Completed); });
    if (buttons.close) {
        connect(buttons.close, &QPushButton::clicked, this, [this] {
            // Close cancels a pick, but completes a plain list.
            closeWithResponse(m_request == Request::Select ? Response::Cancelled : Response::Completed);
        });
    }
    // Another window, another copy of the program or the data tool may have stored something while the
    // user was elsewhere.
    m_returnWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        // Only a move of focus from outside the window to inside it counts, so moves within the
        // window trigger nothing.
        if (m_list && inside(now) && !inside(old))
            userReturned();
    });
    return *m_list;
}

FindBar& ListWindow::setUpFindBar() {
    // Created once; it uses the list's view, so setUpList must have run first.
    if (!m_findBar)
        m_findBar = new FindBar(m_list->view(), this, &resizeRules());
    return *m_findBar;
}

void ListWindow::showFind() {
    // The find bar does not open while an update form is open.
    if (m_findBar && m_list && !m_list->formOpen())
        m_findBar->open();
}

ResizeRules& ListWindow::resizeRules() {
    if (!m_resize)
        m_resize = new ResizeRules(*this);
    return *m_resize;
}

void ListWindow::closeWithResponse(Response response) {
    m_response = response;
    // Inside an MDI frame the subwindow is closed, so the frame closes too; either way closeEvent
    // then uses m_response.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ListWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Geometry, focus highlight and help link are set up on the first show only.
    if (m_opened)
        return;
    m_opened = true;
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, m_procedure, true);
    m_highlight = new FocusHighlight(*this);
    m_help = new HelpLink(*this, m_services.help, m_helpTopic);
    if (m_list)
        m_list->view()->setFocus(Qt::OtherFocusReason);
}

void ListWindow::closeEvent(QCloseEvent* event) {
    // A second close after a completed one is accepted at once and emits nothing.
    if (m_closed) {
        event->accept();
        return;
    }
    // An open form closes first, and may keep the list open ("Save Record", Cancel).
    if (m_list && !m_list->closeForm()) {
        // When the form keeps the list open, the response chosen for this close is dropped, so a
        // later close falls back to its default.
        m_response = Response::None;
        event->ignore();
        return;
    }
    m_closed = true;
    // Geometry is saved only if the window was ever shown, so an unshown window does not overwrite
    // saved settings.
    if (m_opened && m_services.settings)
        m_services.settings->saveWindow(*this, m_procedure, true);
    delete m_highlight;
    m_highlight = nullptr;
    delete m_help;
    m_help = nullptr;
    if (m_registered && m_services.messages) {
        m_services.messages->unregisterProcedure(m_procedure);
        m_registered = false;
    }
    // Without an explicit response, a pick counts as cancelled and a plain list as completed.
    if (m_response == Response::None)
        m_response = m_request == Request::Select ? Response::Cancelled : Response::Completed;
    m_session->response = m_response;
    event->accept();
    emit finished(m_response);
}

void ListWindow::keyPressEvent(QKeyEvent* event) {
    // Inside the main frame its Edit menu takes Ctrl+F first; a window on its own answers it here.
    if (m_findBar && event->matches(QKeySequence::Find)) {
        showFind();
        event->accept();
        return;
    }
    // Enter anywhere in the window presses its default button (Change, or Select when picking).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_list) {
        QPushButton* button = m_list->defaultButton();
        // The same availability checks as the list's own buttons apply, except the one for a
        // missing button.
        if (button && button->isEnabled() && !button->isHidden() && !m_list->formOpen()) {
            button->click();
            event->accept();
            return;
        }
    }
    // Keys not handled here go on to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace nm::platform
