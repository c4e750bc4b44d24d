// Nutrimap: a desktop database of foods and recipes rated per blood type.
#include "launchers.h"
#include "platform/dialogunits.h"
#include "program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nutrimap"));
    QApplication::setApplicationVersion(QStringLiteral(NUTRIMAP_VERSION));
    // Wayland desktops match the window to its menu entry (and so its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nutrimap.Nutrimap"));
    QApplication::setFont(nm::platform::windowFont());
    nm::shell::Program program(nm::shell::programLaunchers());
    return program.run();
}
