/*
 * Builds and runs the About splash window: a frameless dialog laid out in dialog units, with two
 * SVG pictures, a notice line, a support address, a web link and a Continue button. The
 * constructor only builds the widgets. open() registers the procedure name, attaches the hyperlink
 * and calls placeAndShow, which waits for the parent frame to be exposed, positions the window and
 * starts the close timer. The timer, Escape and loss of focus go through requestClose, which
 * queues a single close and waits out any modal box. closeEvent saves the position and unregisters
 * once, and the window deletes itself on close, taking its session with it.
 */
#include "splashscreen.h"

#include "platform/dialogunits.h"
#include "platform/helpviewer.h"
#include "platform/hyperlink.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "resources/resourcepaths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

namespace nm::shell {

namespace {

// Uses the named family at 8 points when the font database has it, otherwise the platform's window
// font; the choice sets the dialog units, so it changes every size and position in the
// constructor.
QFont splashFont() {
    if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))) {
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPointSize(8);
        return font;
    }
    return platform::windowFont();
}

// Drawn once for each size: every About opens a splash screen of its own.
QPixmap picture(const QString& path, QSize size, qreal ratio) {
    // The key holds path, logical size and ratio, so the same picture at another size or screen
    // scale is drawn separately; if QPixmapCache has evicted an entry, the picture is simply drawn
    // again.
    const QString key =
        QStringLiteral("nm-splash:%1:%2x%3@%4").arg(path).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Allocated in device pixels: a 100x60 label at ratio 1.5 gives a 150x90 pixmap, which is then
    // marked with the ratio so it paints into the 100x60 label without scaling.
    pixmap = QPixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// The object name given here is how open() and placeAndShow find the link label and the button
// again.
QLabel* text(QWidget* parent, const QString& useName, const QString& content, const QRect& at) {
    auto* label = new QLabel(content, parent);
    label->setObjectName(useName);
    label->setGeometry(at);
    return label;
}

} // namespace

QString SplashScreen::noticeLine() {
    return QStringLiteral("Nutrimap version %1   \u00A9 %2 Nutrimap")
        .arg(QStringLiteral(NUTRIMAP_VERSION), QStringLiteral(NUTRIMAP_YEAR));
}

SplashScreen::SplashScreen(platform::Services& services, std::unique_ptr<platform::Session> session,
                           QWidget* parent, std::chrono::milliseconds closeAfter)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), m_services(services),
      m_session(std::move(session)), m_closeAfter(closeAfter) {
    setObjectName(procedureName());
    // Closing deletes the widget, and with it the unique_ptr holding the session; nothing may use
    // the window or its session after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setFont(splashFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFB, 0xF4, 0xE2));
    setPalette(pal);

    // Dialog units are measured from the font set just above, so setFont must stay before this
    // line or every rectangle would change.
    const platform::DialogUnits du(font());
    setFixedSize(du.size(309, 316));
    const qreal ratio = devicePixelRatioF();

    text(this, QStringLiteral("STRINGEMAIL"), QStringLiteral("email: ") + supportAddress(),
         du.rect(8, 280, 296, 10));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GROUPMAIN"));
    group->setGeometry(du.rect(7, 4, 295, 258));
    auto* portrait = text(this, QStringLiteral("IMAGE1"), QString(), du.rect(16, 18, 277, 177));
    portrait->setPixmap(picture(res::portraitPicture(), portrait->size(), ratio));
    auto* title = text(this, QStringLiteral("IMAGENUTRIMAP"), QString(), du.rect(16, 196, 277, 40));
    title->setPixmap(picture(res::titlePicture(), title->size(), ratio));
    text(this, QStringLiteral("STRINGCOPY"), noticeLine(), du.rect(16, 244, 278, 10));
    auto* site = text(this, QStringLiteral("STRINGCOM"), webAddress(), du.rect(7, 266, 296, 10));
    site->adjustSize(); // the link ends where its text ends, so the hand shows only over the address
    auto* button = new QPushButton(QStringLiteral("&Continue..."), this);
    button->setObjectName(QStringLiteral("CLOSE"));
    button->setGeometry(du.rect(7, 296, 50, 14));
    button->setDefault(true);
    // Only Continue marks the session Completed and closes directly; the timer, Escape and loss of
    // focus close without setting the response.
    connect(button, &QPushButton::clicked, this, [this] {
        m_session->response = platform::Response::Completed;
        close();
    });

    // Single-shot and started only in placeAndShow, so the countdown begins when the window
    // appears, not when it is built.
    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("CloseTimer"));
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &SplashScreen::requestClose);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::open() {
    if (m_services.messages)
        m_services.messages->registerProcedure(procedureName());
    auto* site = findChild<QLabel*>(QStringLiteral("STRINGCOM"));
    new platform::Hyperlink(*site, QUrl(webAddress()), m_services.browser);
    placeAndShow(0);
}

void SplashScreen::placeAndShow(int attempt) {
    // The window manager places a new frame some time after it is shown; its centre is only worth
    // taking once the frame is on the screen, else the splash lands where the frame had not yet gone.
    const QWidget* frame = parentWidget();
    // Retries every 20 ms up to 100 times, so at most about two seconds pass before it shows
    // anyway; no frame, a hidden frame or one without a native window shows at once.
    constexpr int kAttempts = 100;
    if (frame && frame->isVisible() && frame->windowHandle() && !frame->windowHandle()->isExposed() &&
        attempt < kAttempts) {
        QTimer::singleShot(20, this, [this, attempt] { placeAndShow(attempt + 1); });
        return;
    }
    // Over the middle of the frame unless the settings file says otherwise.
    if (frame)
        move(frame->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    // Restored after the centring, so a position saved by an earlier closeEvent wins over the
    // centre.
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, procedureName(), false);
    m_closeTimer->start(m_closeAfter);
    new platform::HelpLink(*this, m_services.help);
    // Set before show so that closeEvent saves the position and unregisters the procedure; a
    // window closed before this point does neither.
    m_opened = true;
    show();
    raise();
    activateWindow();
    findChild<QPushButton*>(QStringLiteral("CLOSE"))->setFocus();
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Escape closes; with any modifier the key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestClose();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SplashScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // m_wasActive keeps a deactivation that arrives before the window was ever active from closing
    // it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && !QApplication::activeModalWidget())
        // A message box of our own in front (the link's browser failure) is not the user leaving.
        requestClose();
}

void SplashScreen::requestClose() {
    // Timer, Escape and deactivation may all ask; the flag turns them into one close.
    if (m_closing)
        return;
    // Closing under a message box would pull the window away from the code that waits for the box.
    if (QApplication::activeModalWidget()) {
        // Checked again every 250 ms until no modal widget is active.
        QTimer::singleShot(250, this, &SplashScreen::requestClose);
        return;
    }
    m_closing = true;
    // Queued, so the close runs after the current handler returns, for example after changeEvent
    // has finished.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void SplashScreen::closeEvent(QCloseEvent* event) {
    // m_opened is cleared here, so saving and unregistering happen once even if closeEvent runs
    // again.
    if (m_opened) {
        if (m_services.settings)
            m_services.settings->saveWindow(*this, procedureName(), false);
        if (m_services.messages)
            m_services.messages->unregisterProcedure(procedureName());
        m_opened = false;
    }
    // Stops the timer so a pending timeout cannot request a second close; the help link made in
    // placeAndShow is found as a child and deleted.
    m_closeTimer->stop();
    delete findChild<platform::HelpLink*>();
    event->accept();
}

} // namespace nm::shell
