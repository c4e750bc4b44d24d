// Start-up time: from process start to the main frame shown, against a minimal Qt program that shows
// an empty main window, both measured in this run. A start runs this program again, in a child mode, in
// an empty directory, and is timed until the child reports its window shown: the first pass of the event
// loop after show(). Each iteration starts every child once, in turn and in a rotating order, so that a
// machine that slows down or speeds up weighs on all of them alike. The closing ratios compare the
// medians of every start timed, over all repetitions (--benchmark_repetitions).
// A third child shows the same empty window with one line of text in it: the least any window with
// words costs, since the first text drawn makes Qt read the system's font configuration and list its
// fonts. Its ratio to the minimal window is the floor under the frame's.
#include "benchsupport.h"
#include "platform/dialogunits.h"
#include "shell/launchers.h"
#include "shell/program.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

namespace {

using nm::bench::median;

QString gSelf; // this program, by a path that holds in the child's own directory
std::map<std::string, std::vector<double>> gSeconds;

[[noreturn]] void reportShownAndEnd() {
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

int childMinimal(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(965, 546);
    window.show();
    QTimer::singleShot(0, [] { reportShownAndEnd(); });
    return QApplication::exec();
}

int childWords(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(965, 546);
    auto* words = new QLabel(QStringLiteral("Ready"));
    window.setCentralWidget(words);
    window.show();
    QTimer::singleShot(0, [] { reportShownAndEnd(); });
    return QApplication::exec();
}

int childNutrimap(int argc, char** argv) {
    // As the program's main() does, with no list windows wired in.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nutrimap"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nutrimap.Nutrimap"));
    QApplication::setFont(nm::platform::windowFont());
    nm::shell::Program program(nm::shell::ListLaunchers{});
    // Queued before the frame opens, so it runs in the loop's first pass after the frame is shown.
    QTimer::singleShot(0, [] { reportShownAndEnd(); });
    return program.run();
}

double timeChild(const char* mode) {
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    QElapsedTimer timer;
    timer.start();
    child.start(gSelf, {QString::fromLatin1(mode)});
    while (!child.canReadLine() && child.waitForReadyRead(10000)) {
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const bool shown = child.readLine().startsWith("shown");
    child.waitForFinished(10000);
    return shown ? seconds : -1.0;
}

const char* const kChildren[] = {"--child-minimal", "--child-words", "--child-nutrimap"};

// The iteration's time is the frame's start; the other two are kept for the closing ratios.
void BM_StartsInTurn(benchmark::State& state) {
    std::size_t turn = 0;
    for (auto _ : state) {
        double frame = 0;
        for (std::size_t i = 0; i < std::size(kChildren); ++i) {
            const char* mode = kChildren[(turn + i) % std::size(kChildren)];
            const double seconds = timeChild(mode);
            if (seconds < 0) {
                state.SkipWithError("a child never showed its window");
                return;
            }
            gSeconds[mode].push_back(seconds);
            if (std::strcmp(mode, "--child-nutrimap") == 0)
                frame = seconds;
        }
        ++turn;
        state.SetIterationTime(frame);
    }
}

BENCHMARK(BM_StartsInTurn)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child-minimal") == 0)
        return childMinimal(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--child-words") == 0)
        return childWords(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--child-nutrimap") == 0)
        return childNutrimap(argc, argv);
    gSelf = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto ratio = [](const char* over, const char* under, const char* label, const char* goal) {
        const auto o = gSeconds.find(over);
        const auto u = gSeconds.find(under);
        if (o == gSeconds.end() || u == gSeconds.end() || o->second.empty() || u->second.empty() ||
            median(u->second) <= 0)
            return;
        std::printf("%s, medians of %zu and %zu starts: %.2f%s\n", label, o->second.size(), u->second.size(),
                    median(o->second) / median(u->second), goal);
    };
    for (const char* mode : kChildren) {
        const auto t = gSeconds.find(mode);
        if (t != gSeconds.end() && !t->second.empty())
            std::printf("%s: median of %zu starts %.2f ms\n", mode + std::strlen("--child-"),
                        t->second.size(), median(t->second) * 1e3);
    }
    ratio("--child-nutrimap", "--child-minimal", "main frame shown / minimal window shown",
          " (goal: at most 1.50)");
    ratio("--child-words", "--child-minimal", "minimal window with one line of text / minimal window", "");
    ratio("--child-nutrimap", "--child-words", "main frame shown / minimal window with one line of text", "");
    benchmark::Shutdown();
    return 0;
}
