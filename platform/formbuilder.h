#pragma once
// Builds a window's controls: each gets its object name and its place in dialog units, so a window's
// constructor reads as the list of its controls.

#include "dialogunits.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nm::platform {

struct ListButtons;

class FormBuilder {
public:
    // Controls go on `parent`, placed with `units` (the window's, made from its font).
    FormBuilder(QWidget* parent, const DialogUnits& units) : m_parent(parent), m_du(units) {}

    const DialogUnits& units() const { return m_du; }

    // A control of any kind on `parent`, named, not yet placed.
    template <class W> static W* make(QWidget* parent, const QString& name) {
        auto* w = new W(parent);
        w->setObjectName(name);
        return w;
    }
    template <class W> W* make(const QString& name) const { return make<W>(m_parent, name); }
    // A control of any kind, named and placed.
    template <class W> W* add(const QString& name, int x, int y, int w, int h) const {
        W* control = make<W>(name);
        place(control, x, y, w, h);
        return control;
    }

    // Places a control; without a width and height it takes the size of its contents.
    void place(QWidget* control, int x, int y, int w = -1, int h = -1) const;

    // A prompt, sized to its text.
    QLabel* label(const QString& name, const QString& text, int x, int y) const;
    QLineEdit* edit(const QString& name, int x, int y, int w, int h) const;
    QPushButton* button(const QString& name, const QString& text, int x, int y, int w = 50, int h = 14) const;
    QGroupBox* group(const QString& name, const QString& title, int x, int y, int w, int h) const;
    QCheckBox* check(const QString& name, const QString& text, int x, int y, int w = -1, int h = -1) const;

    // Where a list button stands; a blank text means the window has no such button.
    struct ButtonPlace {
        QString text;
        int x = 0;
        int y = 0;
        int w = 50;
        int h = 14;
    };
    struct ListButtonPlaces {
        ButtonPlace insert = {}, change = {}, remove = {}, select = {}, close = {};
    };
    // The list buttons, named INSERT, CHANGE, DELETE, SELECT and CLOSE as in every list.
    ListButtons listButtons(const ListButtonPlaces& places) const;

private:
    QWidget* m_parent;
    const DialogUnits& m_du;
};

} // namespace nm::platform
