/*
 * Supplies icons that avoid Qt's image-plugin loading at start-up. drawnIcon wraps a
 * DrawnIconEngine, which renders an SVG through QSvgRenderer into pixmaps cached per size and lets
 * the application style derive the disabled and selected looks. deferOverflowIcons installs
 * DeferringStyle, a proxy that answers the two toolbar extension icon requests with a
 * DeferredIconEngine. That engine asks the base style behind the proxy for the real icon only when
 * it is first painted, measured or listed; every other icon request passes straight through.
 */
#include "starticons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>
#include <utility>

namespace nm::shell {

namespace {

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(QString path) : m_path(std::move(path)) {}

    // Works in device pixels: a 16x16 rect on a 2.0 device asks pixmap() for 32x32, which is
    // marked with ratio 2 so it fills the 16x16 rect sharply; a painter without a device uses
    // ratio 1.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Q_UNUSED(state);
        if (size.isEmpty())
            return {};
        // Width goes in the high 32 bits and height in the low, so 32x24 and 24x32 get different
        // keys; operator[] inserts a null pixmap on first use, which triggers the drawing below.
        const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
        QPixmap& normal = m_cache[key];
        if (normal.isNull()) {
            // The renderer is made on first use and kept; a file it cannot read still yields a
            // transparent pixmap of the asked size.
            if (!m_renderer)
                m_renderer = std::make_unique<QSvgRenderer>(m_path);
            normal = QPixmap(size);
            normal.fill(Qt::transparent);
            if (m_renderer->isValid()) {
                QPainter p(&normal);
                // Kept square and centred, as Qt's own engine draws a square picture into any size.
                QSize drawn = m_renderer->defaultSize().scaled(size, Qt::KeepAspectRatio);
                if (drawn.isEmpty())
                    drawn = size;
                m_renderer->render(&p, QRectF(QPointF((size.width() - drawn.width()) / 2.0,
                                                      (size.height() - drawn.height()) / 2.0),
                                              drawn));
            }
        }
        // Only Normal and Active hand back the cached pixmap; Disabled and Selected are generated
        // from it by the style, with the application palette, on every call.
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return normal;
        QStyleOption opt;
        opt.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, normal, &opt);
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(m_path); }
    QString key() const override { return QStringLiteral("nutrimap-drawn"); }

private:
    QString m_path;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<quint64, QPixmap> m_cache;
};

// Asks the style behind the proxy for the real icon the first time it is drawn.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return real().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(m_which); }
    QString key() const override { return QStringLiteral("nutrimap-deferred"); }

private:
    // Loaded once. The base style behind the proxy is asked, because asking DeferringStyle itself
    // would hand back yet another deferred icon.
    const QIcon& real() {
        if (!m_loaded) {
            m_loaded = true;
            QStyle* style = QApplication::style();
            if (auto* proxy = qobject_cast<QProxyStyle*>(style))
                style = proxy->baseStyle();
            m_real = style->standardIcon(m_which);
        }
        return m_real;
    }

    QStyle::StandardPixmap m_which;
    bool m_loaded = false;
    QIcon m_real;
};

class DeferringStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Every menu bar and tool bar asks for these as it is made; reading them probes every image
        // plugin Qt has, and they show only when the bar overflows.
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIconEngine(which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

QIcon drawnIcon(const QString& svgPath) {
    return QIcon(new DrawnIconEngine(svgPath));
}

void deferOverflowIcons() {
    // Already installed: a second call would stack one proxy on another.
    if (dynamic_cast<DeferringStyle*>(QApplication::style()))
        return;
    // A fresh copy of the current style goes behind the proxy: the application deletes the old one.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    // When the factory cannot make a style of that name, the current style stays and the overflow
    // icons are not deferred.
    if (!base)
        return;
    QApplication::setStyle(new DeferringStyle(base));
}

} // namespace nm::shell
