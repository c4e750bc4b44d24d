/*
 * Places the find bar under a list by taking pixels from the list's height while the bar is shown,
 * and handing them back when it hides. It also routes keys from the field and any added controls.
 * open shows and places the bar, and close clears it, hides it and restores the list. m_taken
 * records the height taken, so giveBack returns exactly that amount. When the window's resize
 * rules reapply, they restore the list's full height themselves, so the bar forgets what it took
 * and places itself again.
 */
#include "findbar.h"

#include "dialogunits.h"
#include "resize.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace nm::platform {

namespace {

constexpr int kHeightDu = 14; // the bar's row, as a row of buttons
constexpr int kGapDu = 3;     // between the list and the bar

bool movesHighlight(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

FindBar::FindBar(QTableView* list, QWidget* window, ResizeRules* rules) : QWidget(window), m_list(list) {
    setObjectName(QStringLiteral("FINDBAR"));
    m_layout = new QHBoxLayout(this);
    // No margins, so the field and controls fill a strip exactly as wide as the list.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(QStringLiteral("Find:"), this);
    m_label->setObjectName(QStringLiteral("STRINGFIND"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("FINDTEXT"));
    m_field->setClearButtonEnabled(true);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_field, 1);
    // Filtering the field lets Escape and the highlight keys be caught before the line edit uses
    // them.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &FindBar::textChanged);
    if (rules)
        connect(rules, &ResizeRules::applied, this, [this] {
            // The rules have just put the list back at its full height.
            m_taken = 0;
            if (!isHidden())
                place();
        });
    hide();
}

QString FindBar::text() const {
    return m_field->text();
}

void FindBar::addControl(QWidget* control, int stretch) {
    control->setParent(this);
    m_layout->addWidget(control, stretch);
    control->installEventFilter(this);
}

void FindBar::open() {
    // Only a hidden bar takes room, so opening an open bar just refocuses the field and the list
    // is never shrunk twice.
    if (isHidden()) {
        emit opening();
        show();
        place();
    }
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void FindBar::close() {
    const bool wasShown = !isHidden();
    {
        // Blocked so that clearing does not emit textChanged and narrow the list again; the window
        // restores its list on closed instead.
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    hide();
    giveBack();
    // Focus returns to the list only when the bar was visible, so closing a hidden bar does not
    // move the focus.
    if (m_list && wasShown)
        m_list->setFocus(Qt::OtherFocusReason);
    emit closed();
}

void FindBar::place() {
    if (!m_list)
        return;
    const DialogUnits du(font());
    // The bar is at least as tall as the field asks, even when that exceeds the 14-unit row.
    const int height = std::max(du.y(kHeightDu), m_field->sizeHint().height());
    const int take = height + du.y(kGapDu);
    QRect list = m_list->geometry();
    // Taking 29 pixels (a 24-pixel bar and a 5-pixel gap) from a list at top 10 and 400 high: the
    // list becomes 371 high with its bottom at 380, and the bar starts at 386 and ends at 409, the
    // list's old bottom. With m_taken already set, only the bar is moved.
    if (m_taken == 0) {
        list.setHeight(std::max(0, list.height() - take));
        m_list->setGeometry(list);
        m_taken = take;
    }
    setGeometry(list.left(), list.bottom() + 1 + du.y(kGapDu), list.width(), height);
    raise();
}

void FindBar::giveBack() {
    if (m_list && m_taken > 0) {
        QRect list = m_list->geometry();
        list.setHeight(list.height() + m_taken);
        m_list->setGeometry(list);
    }
    m_taken = 0;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is dropped so keypad arrows count as plain keys.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            close();
            return true;
        }
        if (watched == m_field && movesHighlight(key->key()) && mods == Qt::NoModifier && m_list) {
            // The original event is consumed by returning true, so a copy goes to the list, which
            // moves its highlight as if it had the focus.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(m_list, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nm::platform
