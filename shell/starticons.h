#pragma once
// Icons the frame needs before it first paints, made without loading Qt's image plugins: the program
// icon is drawn from its SVG by our own engine, and the menu bar's overflow button gets its picture
// only when it is first shown.

#include <QIcon>
#include <QString>

namespace nm::shell {

// An icon drawn from an SVG file at whatever size it is asked for, like Qt's SVG icon engine.
QIcon drawnIcon(const QString& svgPath);

// Puts the application style behind a thin proxy that defers the toolbar and menu bar overflow icons.
// Call once, before the first widget is made.
void deferOverflowIcons();

} // namespace nm::shell
