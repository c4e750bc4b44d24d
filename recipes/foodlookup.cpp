/*
 * A food picker for the ingredient form that reads its food list from the store only when it is
 * first needed. load only records the store and empties the lookup. Before the foods are read,
 * showFood fetches a single record into m_shown and currentFood returns it. ensureLoaded then runs
 * readFoods, which fills the combo and turns m_shown into an index. Typing goes through onEdited,
 * and Backspace through keyPressEvent, to the completion functions, and applyCompletion shows
 * their result. Enter and leaving the field call the form's accept handler.
 */
#include "foodlookup.h"

#include "foodlookupmatch.h"

#include "platform/listmodel.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace nm::recipes {

namespace fields = store::fields;
namespace keys = store::keys;

namespace {
constexpr store::Field kName = fields::Food::NAME;
constexpr store::Field kId = fields::Food::KEYIDFOOD;
constexpr int kNameWidth = 60;
} // namespace

FoodLookup::FoodLookup(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Two foods may share a name, so identical entries must stay as separate items.
    setDuplicatesEnabled(true);
    // The completion is ours; Qt's own would match differently.
    setCompleter(nullptr);
    lineEdit()->setMaxLength(kNameWidth);
    connect(lineEdit(), &QLineEdit::textEdited, this, &FoodLookup::onEdited);
    // Each move of the drop-down's highlight is reported as a choice at once; the range check
    // drops the -1 that Qt sends when nothing is highlighted.
    connect(this, &QComboBox::highlighted, this, [this](int index) {
        if (index >= 0 && index < foodCount()) {
            m_current = index;
            emit chosen(index);
        }
    });
    // Picking an item makes the whole name the typed part, so a later Backspace shortens the full
    // name. The notice is skipped when the highlight has already reported the same index.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= foodCount())
            return;
        m_typed = m_names.at(index);
        lineEdit()->setText(m_typed);
        if (index != m_current) {
            m_current = index;
            emit chosen(index);
        }
    });
}

void FoodLookup::load(store::DataStore& store) {
    m_store = &store;
    // With m_loaded false, the next call that needs the foods reads them; the blocker keeps
    // clear() from sending index-change signals.
    m_loaded = false;
    m_foods.clear();
    m_names.clear();
    const QSignalBlocker block(this);
    clear();
    clearChoice();
}

void FoodLookup::ensureLoaded() const {
    // Reading is no visible change: the lookup shows the same entry and food before and after.
    if (!m_loaded)
        const_cast<FoodLookup*>(this)->readFoods();
}

void FoodLookup::readFoods() {
    // Set before reading, so a failed read, or no store, is not retried on every access, and so
    // the indexOfFood call below does not read again.
    m_loaded = true;
    if (!m_store)
        return;
    store::View view(*m_store, store::TableId::Food, keys::Food::KEYNAME);
    namespace food = fields::Food;
    view.setFields({food::KEYIDFOOD, food::KEYIDGROUP, food::NAME, food::BLOODO, food::BLOODA, food::BLOODB,
                    food::BLOODAB, food::GROUPNAME});
    QVector<store::ViewRow> rows;
    const store::Result read = view.load(rows);
    platform::reportReadFailure(*m_store, read, {store::TableId::Food});
    // On a failed read both lists stay empty, and the combo lists no foods.
    if (read.ok()) {
        m_foods.reserve(rows.size());
        m_names.reserve(rows.size());
        for (const store::ViewRow& row : std::as_const(rows)) {
            m_foods.append(row.primary);
            m_names.append(row.primary.text(kName));
        }
    }
    // addItems and setCurrentIndex rewrite an editable combo's entry. The read can happen inside a
    // keystroke (onEdited calls ensureLoaded), so the text, selection and cursor are saved here
    // and put back afterwards.
    const QString text = lineEdit()->text();
    const int selectionStart = lineEdit()->selectionStart();
    const int selectionLength = int(lineEdit()->selectedText().size());
    const int cursor = lineEdit()->cursorPosition();
    const QSignalBlocker block(this);
    addItems(m_names);
    m_current = -1;
    // A food shown before the read is found again by its id. If it is not in the list, m_current
    // stays -1. m_shown is dropped so that currentFood uses the list from now on.
    if (m_shown) {
        m_current = indexOfFood(m_shown->integer(kId));
        m_shown.reset();
    }
    setCurrentIndex(m_current);
    lineEdit()->setText(text);
    if (selectionLength > 0)
        lineEdit()->setSelection(selectionStart, selectionLength);
    else
        lineEdit()->setCursorPosition(cursor);
}

int FoodLookup::foodCount() const {
    ensureLoaded();
    return int(m_foods.size());
}

QStringList FoodLookup::names() const {
    ensureLoaded();
    return m_names;
}

const store::Record& FoodLookup::food(int index) const {
    ensureLoaded();
    return m_foods.at(index);
}

int FoodLookup::current() const {
    ensureLoaded();
    return m_current;
}

// Unlike the getters above, this never triggers the read, so it is cheap to call before the foods
// are needed.
const store::Record* FoodLookup::currentFood() const {
    if (!m_loaded)
        return m_shown ? &*m_shown : nullptr;
    return m_current >= 0 && m_current < m_foods.size() ? &m_foods.at(m_current) : nullptr;
}

int FoodLookup::indexOfFood(qint32 foodId) const {
    // Food 0 means no food, so it is answered without reading the foods.
    if (foodId == 0)
        return -1;
    ensureLoaded();
    for (int i = 0; i < m_foods.size(); ++i) {
        if (m_foods.at(i).integer(kId) == foodId)
            return i;
    }
    return -1;
}

void FoodLookup::showFood(qint32 foodId) {
    if (!m_loaded) {
        // Only a named food is in the list's order; one without a name, or gone, is not shown.
        std::optional<store::Record> found;
        // Reads only the rows whose id is foodId, so the form can open without reading every food.
        if (foodId != 0 && m_store) {
            store::View view(*m_store, store::TableId::Food, keys::Food::KEYNAME);
            view.setRange(kId, foodId);
            QVector<store::ViewRow> rows;
            const store::Result read = view.load(rows);
            platform::reportReadFailure(*m_store, read, {store::TableId::Food});
            if (read.ok() && !rows.isEmpty())
                found = rows.first().primary;
        }
        // clearChoice also resets m_shown, so m_shown is set only after it.
        clearChoice();
        if (found) {
            m_shown = found;
            m_typed = found->text(kName);
            lineEdit()->setText(m_typed);
        }
        return;
    }
    const int index = indexOfFood(foodId);
    if (index < 0) {
        clearChoice();
        return;
    }
    // The blocker keeps setCurrentIndex from sending signals; the entry is then rewritten, because
    // setCurrentIndex would leave the item's text in it.
    const QSignalBlocker block(this);
    setCurrentIndex(index);
    m_typed = m_names.at(index);
    lineEdit()->setText(m_typed);
    m_current = index;
}

void FoodLookup::showPopup() {
    // The list is read before the drop-down opens, so the drop-down lists every food.
    ensureLoaded();
    QComboBox::showPopup();
}

void FoodLookup::clearChoice() {
    const QSignalBlocker block(this);
    setCurrentIndex(-1);
    lineEdit()->clear();
    m_typed.clear();
    m_current = -1;
    m_shown.reset();
}

void FoodLookup::choose(int index) {
    if (index < 0 || index >= foodCount())
        return;
    {
        // The blocker is scoped to this one call, so the chosen signal below still goes out.
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
    m_typed = m_names.at(index);
    lineEdit()->setText(m_typed);
    m_current = index;
    emit chosen(index);
}

// textEdited fires only for the user's edits, not for the setText calls in applyCompletion, so
// showing a completion does not start a new completion. For example, with names Apple and Apricot,
// typing "ap" shows "Apple" with "ple" selected.
void FoodLookup::onEdited(const QString& text) {
    ensureLoaded();
    const Completion c = completeTyped(m_names, text);
    applyCompletion(c.match, c.typed, c.text, c.selectionStart, c.selectionLength);
}

void FoodLookup::applyCompletion(int match, const QString& typed, const QString& text, int selStart,
                                 int selLength) {
    m_typed = typed;
    if (match >= 0) {
        const QSignalBlocker block(this);
        // The index is set before the text because setCurrentIndex would overwrite the entry with
        // the item's name.
        setCurrentIndex(match);
    }
    lineEdit()->setText(text);
    lineEdit()->setSelection(selStart, selLength);
    // setSelection with length 0 selects nothing, so the cursor is placed explicitly after the
    // typed part.
    if (selLength == 0)
        lineEdit()->setCursorPosition(selStart);
    // When nothing matches, the previous current food and its index are kept.
    if (match >= 0) {
        m_current = match;
        emit chosen(match);
    }
}

bool FoodLookup::acceptEntry() {
    return m_acceptHandler ? m_acceptHandler() : false;
}

void FoodLookup::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked off so keypad Enter and Backspace count as unmodified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Backspace works on the typed part, not on the entry. For example, typed "app" shows "Apple"
    // with "le" selected; Backspace completes "ap" again and shows "Apple" with "ple" selected.
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        ensureLoaded();
        const Completion c = completeBackspace(m_names, m_typed);
        applyCompletion(c.match, c.typed, c.text, c.selectionStart, c.selectionLength);
        event->accept();
        return;
    }
    // While the drop-down is open, Enter is left to the combo, which picks the highlighted item.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        !view()->isVisible()) {
        // Enter takes the entry as leaving the field would, then goes on to the form's OK.
        if (acceptEntry()) {
            event->accept();
            return;
        }
        // Ignoring the key lets Enter travel on to the parent, where the form's default button
        // takes it.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void FoodLookup::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down or switching windows is not leaving the field.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        acceptEntry();
}

} // namespace nm::recipes
