/*
 * Maps help topics to pages in the help folder, shows them in a single help window built on first
 * use, and links each window's F1 and F12 keys to a topic. helpPageOf reduces a topic string to a
 * page name. HelpWindowViewer builds its window on the first showTopic and reuses it afterwards.
 * HelpLink picks the topic of the focused control or of its nearest ancestor that has one, falling
 * back to the window's own topic.
 */
#include "helpviewer.h"

#include <QKeySequence>
#include <QShortcut>

#include "resources/resourcepaths.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace nm::platform {

// For "nutri.chm::/food.htm" the part after :: is "/food.htm", and the leading slash is then
// stripped to give "food.htm". A topic such as "nutri.chm", or an empty one, gives an empty page,
// and a topic without :: that is not a .chm name, such as "food.htm", is kept whole.
QString helpPageOf(const QString& topic) {
    QString t = topic.trimmed();
    const qsizetype sep = t.indexOf(QLatin1String("::"));
    if (sep < 0) {
        // A bare file name (or nothing) means the table of contents.
        if (t.isEmpty() || t.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
            return QString();
    } else {
        t = t.mid(sep + 2);
    }
    // Any number of either slash kind is removed, so the page resolves relative to the help
    // folder.
    while (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\')))
        t.remove(0, 1);
    return t;
}

struct HelpWindowViewer::Window {
    QWidget widget;
    QTextBrowser* browser = nullptr;
};

HelpWindowViewer::HelpWindowViewer() = default;
HelpWindowViewer::~HelpWindowViewer() = default;

QWidget* HelpWindowViewer::window() const {
    // Null until the first showTopic builds the window.
    return m_window ? &m_window->widget : nullptr;
}
QTextBrowser* HelpWindowViewer::browser() const {
    return m_window ? m_window->browser : nullptr;
}

void HelpWindowViewer::showTopic(const QString& topic) {
    if (!m_window) {
        m_window = std::make_unique<Window>();
        QWidget& w = m_window->widget;
        w.setObjectName(QStringLiteral("HelpWindow"));
        w.setWindowTitle(QStringLiteral("Nutrimap Help"));
        w.setWindowIcon(QIcon(res::sunIcon()));
        auto* layout = new QVBoxLayout(&w);
        auto* buttons = new QHBoxLayout;
        auto* contents = new QPushButton(QStringLiteral("&Contents"), &w);
        auto* back = new QPushButton(QStringLiteral("&Back"), &w);
        auto* forward = new QPushButton(QStringLiteral("&Forward"), &w);
        buttons->addWidget(contents);
        buttons->addWidget(back);
        buttons->addWidget(forward);
        buttons->addStretch();
        layout->addLayout(buttons);
        m_window->browser = new QTextBrowser(&w);
        m_window->browser->setObjectName(QStringLiteral("HelpBrowser"));
        // Relative page names, and links inside pages, resolve against the help folder.
        m_window->browser->setSearchPaths({res::helpFolder()});
        m_window->browser->setOpenExternalLinks(true);
        // Pages are read at length: a size up from the 8-point window font.
        QFont reading = m_window->browser->font();
        // std::max keeps a larger font as it is and raises only smaller ones to 10 points.
        reading.setPointSizeF(std::max(10.0, reading.pointSizeF()));
        m_window->browser->setFont(reading);
        layout->addWidget(m_window->browser);
        QTextBrowser* b = m_window->browser;
        // Both buttons start disabled; the browser's availability signals enable them once there
        // is history to move through.
        back->setEnabled(false);
        forward->setEnabled(false);
        QObject::connect(contents, &QPushButton::clicked, b,
                         [b] { b->setSource(QUrl(res::helpContentsPage())); });
        QObject::connect(back, &QPushButton::clicked, b, &QTextBrowser::backward);
        QObject::connect(forward, &QPushButton::clicked, b, &QTextBrowser::forward);
        QObject::connect(b, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
        QObject::connect(b, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
        w.resize(560, 520);
        // Escape closes the help window, as it closes any secondary window of a desktop program.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &w);
        escape->setObjectName(QStringLiteral("HelpEscape"));
        QObject::connect(escape, &QShortcut::activated, &w, &QWidget::close);
    }

    QString page = helpPageOf(topic);
    if (page.isEmpty())
        page = res::helpContentsPage();
    // Only the path is lowered, so a fragment keeps its case: "Food.HTM#Iron" opens "food.htm" at
    // "Iron".
    QUrl url(page);
    // Page names compare without regard to case, as on the desktop the help file comes from.
    const QString file = url.path().toLower();
    url.setPath(file);
    // The lower-cased name must exist in the help folder. Otherwise a not-found page with a link
    // to the contents is shown in place of a blank browser.
    if (QFile::exists(res::helpFolder() + QLatin1Char('/') + file)) {
        m_window->browser->setSource(url);
    } else {
        m_window->browser->setHtml(
            QStringLiteral("<h2>Help topic not found</h2><p>The help file %1 has no page \"%2\".</p>"
                           "<p><a href=\"%3\">Show the contents</a></p>")
                .arg(helpFileName(), page.toHtmlEscaped(), res::helpContentsPage()));
    }
    QWidget& w = m_window->widget;
    // Raising and activating brings forward a window that was already open but buried or closed.
    w.show();
    w.raise();
    w.activateWindow();
}

HelpLink::HelpLink(QWidget& window, HelpViewer* viewer, QString topic)
    : QObject(&window), m_window(&window), m_viewer(viewer), m_topic(std::move(topic)) {
    // The link is a child of the window, so it is deleted with it.
    setObjectName(QStringLiteral("HelpLink"));
    window.installEventFilter(this);
}

HelpLink::~HelpLink() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void HelpLink::setControlTopic(QWidget* control, const QString& topic) {
    // An empty topic clears the control's own topic, so it falls back to its parents' topic or the
    // window's.
    if (topic.isEmpty())
        m_controlTopics.remove(control);
    else
        m_controlTopics.insert(control, topic);
}

QString HelpLink::topicFor(const QWidget* focus) const {
    // Walks up from the focus widget, and the first widget with its own topic wins. The walk stops
    // at the window, so topics set outside it never apply; focus in another window ends at that
    // window's top and yields m_topic.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        const auto it = m_controlTopics.constFind(w);
        if (it != m_controlTopics.constEnd())
            return it.value();
        if (w == m_window)
            break;
    }
    return m_topic;
}

void HelpLink::showHelp() {
    if (m_viewer)
        m_viewer->showTopic(topicFor(QApplication::focusWidget()));
}

bool HelpLink::eventFilter(QObject* watched, QEvent* event) {
    // Key presses that no control of the window took come up to the window itself.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain F1 or F12; with any modifier the key passes on.
        if ((key->key() == Qt::Key_F1 || key->key() == Qt::Key_F12) && key->modifiers() == Qt::NoModifier) {
            showHelp();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nm::platform
