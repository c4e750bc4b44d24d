// The icons the frame makes at start-up without Qt's image plugins: the program icon drawn by our own
// engine must look as Qt's SVG engine draws it, and the deferred overflow icons must be the style's own
// once they are drawn.
#include "resources/resourcepaths.h"
#include "shell/starticons.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolButton>

using namespace nm;

namespace {

QImage imageOf(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool hasVisiblePixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(StartIcons, TheDrawnProgramIconLooksAsQtsOwnSvgEngineDrawsIt) {
    const QIcon drawn = shell::drawnIcon(res::sunIcon());
    const QIcon reference(res::sunIcon());
    for (int size : {16, 22, 48, 128}) {
        SCOPED_TRACE(size);
        const QImage mine = imageOf(drawn, size);
        ASSERT_EQ(mine.size(), QSize(size, size));
        EXPECT_TRUE(hasVisiblePixels(mine));
        EXPECT_EQ(mine, imageOf(reference, size));
    }
    // A disabled action shows it greyed, as any icon.
    EXPECT_NE(imageOf(drawn, 32, QIcon::Disabled), imageOf(drawn, 32));
    EXPECT_TRUE(hasVisiblePixels(imageOf(drawn, 32, QIcon::Disabled)));
}

TEST(StartIcons, DeferredOverflowIconsAreTheStylesOwnWhenDrawn) {
    const QString styleName = QApplication::style()->name();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));
    ASSERT_TRUE(plain);
    shell::deferOverflowIcons();
    shell::deferOverflowIcons(); // a second call changes nothing
    auto* proxy = dynamic_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(dynamic_cast<QProxyStyle*>(proxy->baseStyle()), nullptr);

    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(int(which));
        const QImage expected = imageOf(plain->standardIcon(which), 16);
        ASSERT_TRUE(hasVisiblePixels(expected));
        EXPECT_EQ(imageOf(QApplication::style()->standardIcon(which), 16), expected);
    }
    // The menu bar's own overflow button, made with the deferred icon, draws the real one.
    QMenuBar bar;
    auto* overflow = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(imageOf(overflow->icon(), 16),
              imageOf(plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), 16));

    QApplication::setStyle(QStyleFactory::create(styleName));
}

} // namespace
