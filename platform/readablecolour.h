#pragma once
// Coloured text that stays readable on whatever background the desktop's palette gives: the window's own
// colour where it stands out enough, otherwise the same hue lightened (on a dark background) or darkened
// (on a light one) until it does.

#include <QColor>

class QWidget;

namespace nm::platform {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (same) to 21.
double contrastRatio(const QColor& a, const QColor& b);

// `wanted` if it reaches `minRatio` against `background`, else the nearest step towards white or black
// that does.
QColor readableOn(const QColor& wanted, const QColor& background, double minRatio = 4.5);

// Shows `label`'s text in `wanted`, made readable on its parent's background, now and whenever the
// palette changes. The default ratio is the one for bold text, which these labels are.
void setReadableTextColour(QWidget& label, const QColor& wanted, double minRatio = 3.0);

} // namespace nm::platform
