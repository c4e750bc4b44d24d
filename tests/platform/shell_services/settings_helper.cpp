// A second copy of the program for the settings tests: saves window positions into a settings file
// from its own process and prints each problem the settings service reports.
//
//   settings_helper save <file> <section prefix> <count>
//       closes <count> windows, each saving its position under "<prefix><n>", n from 1, and prints
//       "problem|<text>" for what the settings service reports

#include "platform/settings.h"

#include <cstdio>
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || args.at(1) != QLatin1String("save")) {
        std::fprintf(stderr, "usage: settings_helper save <file> <section prefix> <count>\n");
        return 2;
    }
    nm::platform::SettingsService settings(args.at(2));
    settings.setProblemReporter([](const QString& text) {
        std::printf("problem|%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    const int count = args.at(4).toInt();
    QWidget window;
    for (int n = 1; n <= count; ++n) {
        window.setGeometry(10 + n, 20 + n, 300 + n, 200 + n);
        settings.saveWindow(window, args.at(3) + QString::number(n));
    }
    return 0;
}
