#include "statustip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QStatusTipEvent>
#include <QWidget>

namespace nm::platform {

namespace {

// The main frame a control shows in: up through the windows that own its window.
QWidget* frameOf(QWidget* control) {
    for (QWidget* window = control->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (qobject_cast<QMainWindow*>(window))
            return window;
    }
    return nullptr;
}

} // namespace

void StatusTipOnFocus::install(QWidget* control, const QString& text) {
    control->setStatusTip(text);
    control->installEventFilter(new StatusTipOnFocus(control));
}

bool StatusTipOnFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w) {
            const QString text = event->type() == QEvent::FocusIn ? w->statusTip() : QString();
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(w, &tip);
            // A status-tip event stops at its window; a form is a window of its own over the frame, so
            // the frame, which has the only status bar, is told directly.
            QWidget* frame = frameOf(w);
            if (frame && frame != w->window()) {
                QStatusTipEvent forFrame(text);
                QCoreApplication::sendEvent(frame, &forFrame);
            }
        }
    }
    return false;
}

} // namespace nm::platform
