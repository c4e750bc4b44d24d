/*
 * Creates each kind of control on the builder's parent with its object name, then converts its
 * place from dialog units to pixels through the shared DialogUnits. place works in two ways: a
 * negative width or height lets the control size itself and only moves it, and otherwise the whole
 * rectangle is converted. listButtons builds the standard list buttons in one call, skipping any
 * whose text is blank.
 */
#include "formbuilder.h"

#include "updateform.h" // completes the list window's types

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nm::platform {

void FormBuilder::place(QWidget* control, int x, int y, int w, int h) const {
    // Either negative size means content sizing: check(..., 10, 20) keeps its -1 defaults, is
    // sized by adjustSize and moved to 10, 20 in dialog units.
    if (w < 0 || h < 0) {
        control->adjustSize();
        control->move(m_du.x(x), m_du.y(y));
    } else {
        control->setGeometry(m_du.rect(x, y, w, h));
    }
}

QLabel* FormBuilder::label(const QString& name, const QString& text, int x, int y) const {
    auto* l = make<QLabel>(name);
    l->setText(text);
    place(l, x, y);
    return l;
}

QLineEdit* FormBuilder::edit(const QString& name, int x, int y, int w, int h) const {
    return add<QLineEdit>(name, x, y, w, h);
}

QPushButton* FormBuilder::button(const QString& name, const QString& text, int x, int y, int w, int h) const {
    auto* b = make<QPushButton>(name);
    b->setText(text);
    // The windows are not dialogs: Enter goes to the one default button only.
    b->setAutoDefault(false);
    place(b, x, y, w, h);
    return b;
}

QGroupBox* FormBuilder::group(const QString& name, const QString& title, int x, int y, int w, int h) const {
    auto* g = make<QGroupBox>(name);
    g->setTitle(title);
    place(g, x, y, w, h);
    return g;
}

QCheckBox* FormBuilder::check(const QString& name, const QString& text, int x, int y, int w, int h) const {
    auto* b = make<QCheckBox>(name);
    b->setText(text);
    place(b, x, y, w, h);
    return b;
}

ListButtons FormBuilder::listButtons(const ListButtonPlaces& places) const {
    auto one = [this](const char* name, const ButtonPlace& p) -> QPushButton* {
        // A blank text yields null, so ListButtons holds null for a button the window lacks.
        return p.text.isEmpty() ? nullptr : button(QLatin1String(name), p.text, p.x, p.y, p.w, p.h);
    };
    return {one("INSERT", places.insert), one("CHANGE", places.change), one("DELETE", places.remove),
            one("SELECT", places.select), one("CLOSE", places.close)};
}

} // namespace nm::platform
