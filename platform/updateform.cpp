/*
 * A dialog that shows the session's shared record buffer for one table in bound controls, takes
 * the user's edits back into it, and inserts, changes or deletes the record through the session's
 * data store. start() takes the session's request, opens the relation, prepares the buffer and
 * shows the window; OK runs pressOk, while Cancel, Escape and the close box run requestClose.
 * Every ending goes through finish, which sets the session's response, saves the window's
 * placement, emits ended and calls the done callback once. Each binding pairs a control with a
 * field and load/store functions. The session keeps a ditto copy per procedure holding the last
 * record OK took, and Ctrl+H in a ditto-bound control copies that field back.
 */
#include "updateform.h"

#include "dialogunits.h"
#include "focushighlight.h"
#include "helpviewer.h"
#include "listwindow.h"
#include "messages.h"
#include "settings.h"
#include "store/messagetexts.h"
#include "store/record.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QValidator>

namespace nm::platform {

using store::ErrorCode;
using store::Record;
using store::Result;
namespace texts = store::texts;

namespace {

// Ctrl+H with only Control held; a keypad flag is ignored, but Shift or Alt as well means it is
// not the ditto key.
bool isDittoKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_H && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Refuses an edit that would make the text longer than its field; the edit is undone whole, so what the
// box shows is what the record will hold.
class TextWidthValidator : public QValidator {
public:
    TextWidthValidator(int width, QObject* parent) : QValidator(parent), m_width(width) {}
    // Measures with store::textLength, not the character count; Invalid makes the line edit refuse
    // the keystroke or paste and emit inputRejected, which beeps.
    State validate(QString& input, int&) const override {
        return store::textLength(input) <= m_width ? Acceptable : Invalid;
    }

private:
    int m_width;
};

} // namespace

void limitTextLength(QLineEdit* edit, int width) {
    edit->setMaxLength(32767);
    edit->setValidator(new TextWidthValidator(width, edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
}

// A plain text edit takes no validator, so an overlong edit is cut back after it happened, from
// the textChanged signal.
void limitTextLength(QPlainTextEdit* edit, int width) {
    struct State {
        QString accepted;
        bool busy = false;
    };
    // Shared by the connected function: accepted is the last text that fitted, and busy stops the
    // function from judging the edits it makes itself.
    auto state = std::make_shared<State>();
    state->accepted = edit->toPlainText();
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, width, state] {
        if (state->busy)
            return;
        const QString now = edit->toPlainText();
        if (store::textLength(now) <= width) {
            state->accepted = now;
            return;
        }
        // Find what this edit put in (between the unchanged head and tail) and keep only as much of it as
        // fits; the text that was there before stays whole.
        const QString& was = state->accepted;
        // Example, counting one per character: was "abc", now "abXYZc", width 4. head stops at 2
        // ("ab"), and tail reaches 1 ("c") before it would overlap the head. inserted is "XYZ",
        // room is 4 - 3 = 1, so kept is "X". The cursor removes positions 3 to 5, leaving "abXc".
        const qsizetype common = qMin(was.size(), now.size());
        qsizetype head = 0;
        while (head < common && was.at(head) == now.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < common - head && was.at(was.size() - 1 - tail) == now.at(now.size() - 1 - tail))
            ++tail;
        const QString inserted = now.mid(head, now.size() - head - tail);
        const int room = width - store::textLength(now.left(head) + now.right(tail));
        const QString kept = store::leftText(inserted, room);
        state->busy = true;
        QTextCursor cursor(edit->document());
        cursor.setPosition(int(head + kept.size()));
        cursor.setPosition(int(head + inserted.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (store::textLength(edit->toPlainText()) > width) // joined characters at the seam: take none
            edit->setPlainText(was);
        state->busy = false;
        // Taken after the cut or the restore, so the next edit is compared with what the box
        // really holds.
        state->accepted = edit->toPlainText();
        QApplication::beep();
    });
}

// Parented to the caller's top window as a dialog so it stays over it; m_saved starts as a blank
// record of the table until prepareAndOpen takes a snapshot.
UpdateForm::UpdateForm(Services& services, Session& session, QString procedure, store::TableId table,
                       QWidget* caller)
    : QWidget(caller ? caller->window() : nullptr, Qt::Dialog), m_services(services), m_session(session),
      m_procedure(std::move(procedure)), m_table(table), m_caller(caller), m_saved(table) {
    setObjectName(m_procedure);
    setFont(windowFont());
}

// Only when start registered the procedure and finish has not already unregistered it.
UpdateForm::~UpdateForm() {
    if (m_registered && m_services.messages)
        m_services.messages->unregisterProcedure(m_procedure);
}

QString UpdateForm::actionMessageFor(Request request) {
    switch (request) {
    case Request::Insert:
        return QStringLiteral("Record will be Added");
    case Request::Change:
        return QStringLiteral("Record will be Changed");
    case Request::View:
        return QStringLiteral("View Record");
    default:
        return {};
    }
}

// The store's own buffer for the table, not a copy: takeControls, inserts and fetches all act on
// it directly.
Record& UpdateForm::record() {
    return m_session.store().buffer(m_table);
}

void UpdateForm::setControls(QPushButton* ok, QPushButton* cancel, QLabel* actionMessage,
                             QWidget* firstField) {
    m_ok = ok;
    m_cancel = cancel;
    m_actionMessage = actionMessage;
    m_firstField = firstField;
    if (m_ok) {
        m_ok->setAutoDefault(true);
        m_ok->setDefault(true);
        // OK is the default button, and its click runs the same path as Enter in keyPressEvent.
        connect(m_ok, &QPushButton::clicked, this, &UpdateForm::pressOk);
    }
    if (m_cancel) {
        m_cancel->setAutoDefault(true);
        connect(m_cancel, &QPushButton::clicked, this, &UpdateForm::pressCancel);
    }
}

void UpdateForm::addEmbeddedList(ListControl* list) {
    m_embedded.append(list);
}

// A null store makes a display-only binding that takeControls skips. A ditto binding gets this
// form as the control's event filter so Ctrl+H reaches eventFilter.
void UpdateForm::bind(QWidget* control, store::Field field, std::function<void(const Record&)> load,
                      std::function<void(Record&)> store, bool ditto) {
    m_bindings.append({control, field, std::move(load), std::move(store), ditto});
    if (ditto && control)
        control->installEventFilter(this);
}

void UpdateForm::bindText(QLineEdit* edit, store::Field field, bool ditto) {
    // The length limit applies only to string fields of the form's own table.
    if (field.table == m_table && field.def().type == store::FieldType::String)
        limitTextLength(edit, field.def().width);
    bind(
        edit, field, [edit, field](const Record& r) { edit->setText(r.text(field)); },
        [edit, field](Record& r) { r.setText(field, edit->text()); }, ditto);
}

void UpdateForm::bindText(QPlainTextEdit* edit, store::Field field, bool ditto) {
    if (field.table == m_table && field.def().type == store::FieldType::String)
        limitTextLength(edit, field.def().width);
    bind(
        edit, field, [edit, field](const Record& r) { edit->setPlainText(r.text(field)); },
        [edit, field](Record& r) { r.setText(field, edit->toPlainText()); }, ditto);
}

void UpdateForm::setRequired(QWidget* control) {
    for (Binding& b : m_bindings) {
        if (b.control == control)
            b.required = true;
    }
}

// The first required binding, in bind order, whose field lies in rec's table and is blank: an
// empty text for text fields, zero for any other, so an integer code of 0 counts as blank.
QWidget* UpdateForm::blankRequiredControl(const Record& rec) const {
    for (const Binding& b : m_bindings) {
        if (!b.required || b.field.table != rec.table())
            continue;
        const QVariant v = rec.value(b.field.index);
        const bool blank = b.field.def().isText() ? v.toString().isEmpty() : v.toLongLong() == 0;
        if (blank)
            return b.control;
    }
    return nullptr;
}

void UpdateForm::bindDisplay(QLabel* label, store::Field field, bool ditto) {
    bind(
        label, field, [label, field](const Record& r) { label->setText(r.text(field)); }, nullptr, ditto);
}

void UpdateForm::bindOptions(QWidget* control, QButtonGroup* options, store::Field field, bool ditto) {
    bind(
        control, field,
        [options, field](const Record& r) {
            if (QAbstractButton* b = options->button(r.integer(field))) {
                b->setChecked(true);
                return;
            }
            // A code no button stands for: none is shown chosen.
            options->setExclusive(false);
            for (QAbstractButton* b : options->buttons())
                b->setChecked(false);
            options->setExclusive(true);
        },
        [options, field](Record& r) {
            // No button chosen (a code no button stands for): the stored code stays.
            const int id = options->checkedId();
            if (id >= 0)
                r.setInteger(field, id);
        },
        ditto);
    // Kept so eventFilter can match Ctrl+H on any button of the group, not only on the bound
    // control.
    m_bindings.last().options = options;
    if (ditto) {
        for (QAbstractButton* b : options->buttons())
            b->installEventFilter(this);
    }
}

void UpdateForm::displayRecord(const Record& rec) {
    for (const Binding& b : m_bindings) {
        if (b.load)
            b.load(rec);
    }
}

void UpdateForm::takeControls(Record& rec) const {
    for (const Binding& b : m_bindings) {
        if (b.store)
            b.store(rec);
    }
}

// Overlays the controls on a copy, so requestClose can compare the edits with m_saved without
// changing the buffer.
Record UpdateForm::currentRecord() const {
    Record rec = m_session.store().buffer(m_table);
    takeControls(rec);
    return rec;
}

// --- start ------------------------------------------------------------------------------------------

void UpdateForm::start(UpdateDone done) {
    m_done = std::move(done);
    if (m_services.messages) {
        m_services.messages->registerProcedure(m_procedure);
        m_registered = true;
    }
    // The request is taken once: clearing it and the response keeps a later form from acting on
    // this one.
    m_request = m_session.request;
    m_session.request = Request::None;
    m_session.response = Response::None;
    if (m_request != Request::Insert && m_request != Request::Change && m_request != Request::Delete)
        m_request = Request::View; // anything else only shows the record

    // Found by procedure name, or created blank the first time this form kind opens in the
    // session.
    m_ditto = &m_session.ditto(m_procedure, m_table);
    // When the relation cannot be opened the form ends Cancelled before any window is shown.
    if (!m_session.store().relation(m_table).open()) {
        finish(Response::Cancelled);
        return;
    }
    prepareAndOpen();
}

// Delete never opens the window. The snapshot comes after the preset, so a new record the user
// left alone counts as unchanged.
void UpdateForm::prepareAndOpen() {
    switch (m_request) {
    case Request::Insert:
        presetNewRecord(record());
        break;
    case Request::Delete:
        runDelete();
        return;
    default:
        break;
    }
    m_saved = record();
    recordPrepared();
    openWindow();
}

void UpdateForm::runDelete() {
    MessageService& messages = *m_services.messages;
    const texts::Message confirm = texts::confirmDelete();
    if (!messages.askYesNo(confirm.title, confirm.text)) {
        finish(Response::Cancelled);
        return;
    }
    // Repeats the removal for as long as the user answers Yes after a general error; a restricted
    // delete ends at once.
    for (;;) {
        const Result r = m_session.store().relation(m_table).remove();
        if (r.ok()) {
            finish(Response::Completed);
            return;
        }
        if (r.code == ErrorCode::RestrictedDelete) {
            const texts::Message refused = texts::restrictedDelete(r.text);
            messages.notice(refused.title, refused.text);
            finish(Response::Cancelled);
            return;
        }
        const texts::Message failed = texts::recordDeleteError();
        if (!messages.askYesNo(failed.title, failed.text)) {
            finish(Response::Cancelled);
            return;
        }
    }
}

void UpdateForm::openWindow() {
    displayRecord(record());
    if (m_actionMessage)
        m_actionMessage->setText(actionMessageFor(m_request));
    // Fixed before placement is restored, so a form that is not resizable keeps its designed size.
    if (!m_resizable)
        setFixedSize(size());
    show();
    // Lets finish know there is a shown window whose placement is worth saving.
    m_opened = true;
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, m_procedure, m_resizable);
    activateWindow();
    focusFirstField();
    m_highlight = new FocusHighlight(*this);
    m_help = new HelpLink(*this, m_services.help, m_helpTopic);
}

void UpdateForm::focusFirstField() {
    if (m_firstField)
        m_firstField->setFocus(Qt::OtherFocusReason);
}

// --- OK ---------------------------------------------------------------------------------------------

void UpdateForm::pressOk() {
    // After finish, a late click or Enter does nothing.
    if (m_ended)
        return;
    okSteps();
    if (m_request == Request::View) {
        finish(Response::Cancelled);
        return;
    }
    Record& rec = record();
    // Edits go into the shared buffer itself, so a refused insert or change leaves them there for
    // the next try.
    takeControls(rec);
    if (QWidget* blank = blankRequiredControl(rec)) {
        requiredLeftBlank(blank);
        blank->setFocus(Qt::OtherFocusReason);
        return;
    }
    *m_ditto = rec;
    if (m_request == Request::Insert) {
        // A batch goes on with a new record: its number is reserved in the same commit.
        if (!storeInsert(m_insertMode != InsertMode::Return && !m_endAfterSave))
            return;
        recordStored();
        ++m_added;
        if (m_insertMode == InsertMode::Return) {
            finish(Response::Completed);
            return;
        }
        // Set only during requestCloseForCaller, when the user answered Yes to the save question.
        if (m_endAfterSave) {
            m_lastAdded = std::make_unique<Record>(record());
            readBackLastAdded();
            finish(Response::Completed);
            return;
        }
        primeNextInBatch();
        return;
    }
    storeChange();
}

bool UpdateForm::storeInsert(bool reserveNext) {
    const Result r = reserveNext ? m_session.store().table(m_table).insertReservingNext()
                                 : m_session.store().relation(m_table).insert();
    if (r.ok())
        return true;
    // Either way the form stays open with the user's values, and focus returns to the first field.
    const texts::Message refused = r.code == ErrorCode::DuplicateKey
                                       ? texts::duplicateKey(r.text)
                                       : texts::recordInsertError(store::tableDef(m_table).label, r.text);
    m_services.messages->notice(refused.title, refused.text);
    focusFirstField();
    return false;
}

void UpdateForm::primeNextInBatch() {
    // Copied before primeAutoInc and presetNewRecord overwrite the buffer, so the last record
    // added can still be read back.
    m_lastAdded = std::make_unique<Record>(record());
    store::TableManager& table = m_session.store().table(m_table);
    if (!table.primeAutoInc().ok()) {
        // No next record to offer: end with what was added.
        readBackLastAdded();
        finish(Response::Completed);
        return;
    }
    presetNewRecord(record());
    m_saved = record();
    displayRecord(record());
    focusFirstField();
}

void UpdateForm::storeChange() {
    Record& rec = record();
    // Nothing was changed since the snapshot: the form ends Cancelled without writing.
    if (rec == m_saved) {
        finish(Response::Cancelled);
        return;
    }
    MessageService& messages = *m_services.messages;
    for (;;) {
        const Result r = m_session.store().relation(m_table).update();
        if (r.ok()) {
            recordStored();
            finish(Response::Completed);
            return;
        }
        if (r.code == ErrorCode::ChangedByAnother) {
            const texts::Message notUpdated = texts::recordNotUpdated();
            messages.notice(notUpdated.title, notUpdated.text);
            // The buffer now holds the other station's version; that is what the user edits from here.
            m_saved = record();
            displayRecord(record());
            focusFirstField();
            return;
        }
        const texts::Message failed = texts::recordUpdateError();
        // Yes tries the update again, No goes the Cancel way, and Cancel or closing the message
        // keeps the form open.
        const Answer a = messages.askYesNoCancel(failed.title, failed.text, Answer::Cancel);
        if (a == Answer::Yes)
            continue;
        if (a == Answer::No)
            requestClose();
        else
            focusFirstField();
        return;
    }
}

// --- Cancel and closing -----------------------------------------------------------------------------

void UpdateForm::pressCancel() {
    requestClose();
}

// Makes a Yes to the save question end the form after an insert instead of priming the next record
// in a batch; cleared again whatever the outcome.
bool UpdateForm::requestCloseForCaller() {
    m_endAfterSave = true;
    const bool ended = requestClose();
    m_endAfterSave = false;
    return ended;
}

// Answers true once the form has ended. m_closing refuses a second close while the save question
// is open, and an embedded list that will not close its own form keeps this one open.
bool UpdateForm::requestClose() {
    if (m_ended)
        return true;
    if (m_closing)
        return false;
    for (const QPointer<ListControl>& list : std::as_const(m_embedded)) {
        if (list && !list->closeForm())
            return false;
    }
    if (m_response == Response::Completed) {
        finish(Response::Completed);
        return true;
    }
    if ((m_request == Request::Insert || m_request == Request::Change) && currentRecord() != m_saved) {
        m_closing = true;
        const texts::Message save = texts::saveRecord();
        const Answer a = m_services.messages->askYesNoCancel(save.title, save.text, Answer::Cancel);
        m_closing = false;
        if (a == Answer::Yes) {
            pressOk();
            // pressOk can leave the form open: a blank required field, a refused store, or a batch
            // insert that primed its next record. This form then answers false.
            return m_ended;
        }
        if (a != Answer::No) {
            focusFirstField();
            return false;
        }
    }
    // The number reserved for an unsaved auto-numbered record is given back; if that fails the
    // form stays open.
    if (m_request == Request::Insert && store::tableDef(m_table).autoNumberKey()) {
        if (!m_session.store().table(m_table).cancelAutoInc().ok()) {
            focusFirstField();
            return false;
        }
    }
    // A batch that added records ends Completed even when the last one was abandoned, with the
    // last added record back in the buffer.
    if (m_added > 0) {
        readBackLastAdded();
        finish(Response::Completed);
        return true;
    }
    finish(Response::Cancelled);
    return true;
}

void UpdateForm::readBackLastAdded() {
    if (!m_lastAdded)
        return;
    Record& rec = record();
    const store::KeyDef* key = store::tableDef(m_table).autoNumberKey();
    // Fetched again by a single-part auto-number key so the buffer holds the stored version;
    // otherwise, or when the fetch fails, the copy taken before the buffer was reused is put back.
    if (key && key->components.size() == 1) {
        const Result r = m_session.store().table(m_table).fetch(
            key->handle, {QVariant(m_lastAdded->integer(key->components.first()))});
        if (r.ok())
            return;
    }
    rec = *m_lastAdded;
}

void UpdateForm::finish(Response response) {
    if (m_ended)
        return;
    // Marked first, so a reentrant call from the hooks below returns at once.
    m_ended = true;
    m_response = response;
    m_session.response = response;
    delete m_highlight;
    m_highlight = nullptr;
    if (m_opened) {
        // Saved while the window is still shown, before hide.
        if (m_services.settings)
            m_services.settings->saveWindow(*this, m_procedure, m_resizable);
        hide();
    }
    delete m_help;
    m_help = nullptr;
    if (m_registered && m_services.messages) {
        m_services.messages->unregisterProcedure(m_procedure);
        m_registered = false;
    }
    // Moved out so the callback runs at most once; it comes last, after ended is emitted and
    // deletion is queued, so the caller may open a new form from it.
    UpdateDone done = std::move(m_done);
    m_done = nullptr;
    emit ended(response);
    deleteLater();
    if (done)
        done(response);
}

void UpdateForm::abandon() {
    if (m_ended)
        return;
    // The caller's callback is dropped: an abandoned form reports only through the ended signal.
    m_done = nullptr;
    for (const QPointer<ListControl>& list : std::as_const(m_embedded)) {
        if (list)
            list->abandonForm();
    }
    finish(Response::Cancelled);
}

// --- events -----------------------------------------------------------------------------------------

void UpdateForm::closeEvent(QCloseEvent* event) {
    // The close box takes the Cancel path; the form hides itself once it has ended.
    event->ignore();
    // Ignoring the event keeps Qt from closing the window itself; finish hides it when the form
    // ends.
    if (!m_ended)
        requestClose();
}

void UpdateForm::keyPressEvent(QKeyEvent* event) {
    // Escape is Cancel, with the same "Save Record" question when something was changed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_cancel &&
        m_cancel->isEnabled()) {
        // Only when a Cancel button exists and is enabled; otherwise Escape goes on to QWidget.
        event->accept();
        pressCancel();
        return;
    }
    // OK is the default button: Enter in any control that does not keep it for itself presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_ok && m_ok->isEnabled() &&
        m_ok->isVisible()) {
        m_ok->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool UpdateForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isDittoKey(key)) {
            for (const Binding& b : std::as_const(m_bindings)) {
                auto* button = qobject_cast<QAbstractButton*>(watched);
                const bool inGroup = b.options && button && b.options->buttons().contains(button);
                if (b.ditto && (b.control == watched || inGroup)) {
                    // Accepting the override makes Ctrl+H reach the control as a key press instead
                    // of firing a shortcut; that key press then applies the ditto and is
                    // swallowed.
                    if (event->type() == QEvent::ShortcutOverride) {
                        event->accept();
                        return false;
                    }
                    applyDitto(b);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Loads only this binding's field from the ditto copy into its control; the buffer changes only
// when OK takes the controls.
void UpdateForm::applyDitto(const Binding& binding) {
    if (!m_ditto || !binding.load)
        return;
    binding.load(*m_ditto);
}

} // namespace nm::platform
