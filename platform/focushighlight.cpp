#include "focushighlight.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace nm::platform {

FocusHighlight::FocusHighlight(QWidget& window) : QObject(&window), m_window(&window) {
    connect(qApp, &QApplication::focusChanged, this, &FocusHighlight::onFocusChanged);
    onFocusChanged(nullptr, QApplication::focusWidget());
}

FocusHighlight::~FocusHighlight() {
    restore();
}

QWidget* FocusHighlight::inputControlOf(QWidget* focus) {
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (w->isWindow())
            break;
    }
    if (!focus)
        return nullptr;
    QWidget* w = focus;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractItemView*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        return w;
    return nullptr;
}

void FocusHighlight::restore() {
    if (!m_current)
        return;
    QWidget* w = m_current.data();
    m_current = nullptr;
    w->removeEventFilter(this);
    w->update();
    w->setPalette(m_hadOwnPalette ? m_savedPalette : QPalette());
    w->setAutoFillBackground(m_savedAutoFill);
}

bool FocusHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == m_current.data()) {
        QWidget* w = m_current.data();
        QPainter painter(w);
        painter.fillRect(w->rect(), colour());
    }
    return QObject::eventFilter(watched, event);
}

void FocusHighlight::onFocusChanged(QWidget*, QWidget* now) {
    QWidget* control = inputControlOf(now);
    if (control &&
        (!m_window || !control->isVisible() || (control != m_window && !m_window->isAncestorOf(control))))
        control = nullptr;
    if (control == m_current)
        return;
    restore();
    if (!control)
        return;
    m_current = control;
    m_hadOwnPalette = control->testAttribute(Qt::WA_SetPalette);
    m_savedPalette = control->palette();
    m_savedAutoFill = control->autoFillBackground();
    // Only the colour the control fills its input area with: a list's headers and scroll bars keep theirs.
    QPalette p = control->palette();
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        p.setColor(QPalette::Window, colour());
        control->setAutoFillBackground(true);
        // Some styles leave a check box's background unpainted whatever its palette says; the yellow
        // is then painted under the box's own drawing (see eventFilter).
        control->installEventFilter(this);
        control->update();
    } else {
        p.setColor(QPalette::Base, colour());
        if (qobject_cast<QComboBox*>(control))
            p.setColor(QPalette::Button, colour());
    }
    // Black on yellow whatever the desktop's palette: its light text of a dark theme would vanish.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, Qt::black);
    control->setPalette(p);
}

} // namespace nm::platform
