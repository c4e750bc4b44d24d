#include "readablecolour.h"

#include <cmath>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace nm::platform {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// A label that does not fill its background shows its parent's.
QColor backgroundOf(const QWidget& w) {
    const QWidget* under = w.autoFillBackground() || !w.parentWidget() ? &w : w.parentWidget();
    return under->palette().color(under->autoFillBackground() ? under->backgroundRole() : QPalette::Window);
}

// Keeps the label's text colour readable: the application's palette can change while the window is open.
class ReadableText : public QObject {
public:
    ReadableText(QWidget& label, const QColor& wanted, double minRatio)
        : QObject(&label), m_label(label), m_wanted(wanted), m_minRatio(minRatio) {
        // A label with a colour of its own keeps its old palette when the desktop's changes, so the
        // change is also watched on the parent, whose background it shows.
        label.installEventFilter(this);
        if (label.parentWidget())
            label.parentWidget()->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
            event->type() == QEvent::ParentChange)
            apply();
        return false;
    }

    void apply() {
        const QColor colour = readableOn(m_wanted, backgroundOf(m_label), m_minRatio);
        // Setting the palette sends another PaletteChange; only a real change is set.
        if (m_label.palette().color(QPalette::WindowText) == colour &&
            m_label.palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            return;
        QPalette p = m_label.palette();
        p.setColor(QPalette::WindowText, colour);
        m_label.setPalette(p);
    }

private:
    QWidget& m_label;
    QColor m_wanted;
    double m_minRatio;
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minRatio) {
    if (contrastRatio(wanted, background) >= minRatio)
        return wanted;
    // Below this luminance white stands out more than black does.
    const QColor target = luminance(background) < 0.179 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor w = wanted.toRgb();
    // Mix towards the far end in small steps, so the hue stays recognisable as long as it can.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed(int(std::lround(w.red() + (target.red() - w.red()) * t)),
                           int(std::lround(w.green() + (target.green() - w.green()) * t)),
                           int(std::lround(w.blue() + (target.blue() - w.blue()) * t)));
        if (contrastRatio(mixed, background) >= minRatio)
            return mixed;
    }
    return target;
}

void setReadableTextColour(QWidget& label, const QColor& wanted, double minRatio) {
    for (QObject* child : label.children())
        if (auto* old = dynamic_cast<ReadableText*>(child))
            delete old;
    new ReadableText(label, wanted, minRatio);
}

} // namespace nm::platform
