#pragma once
// What the benchmarks share: stopping when a set-up step fails, a message service that only reports,
// and a reporter that keeps each run's times so that main() can print ratios against a baseline
// measured in the same run.

#include "platform/messages.h"
#include "platform/services.h"
#include "store/result.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace nm::bench {

// The middle of the times, or the mean of the two in the middle; 0 for none.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A benchmark whose set-up failed would measure nothing: stop at once and say why.
inline void must(const store::Result& r, const char* what) {
    if (r.ok())
        return;
    std::fprintf(stderr, "%s failed: %s\n", what, r.text.toUtf8().constData());
    std::exit(1);
}

// Nobody answers: each question gets its default, and everything said goes to the error output.
class QuietMessages : public platform::MessageService {
public:
    void notice(const QString& t, const QString& x) override { report("notice", t, x); }
    bool askYesNo(const QString& t, const QString& x) override {
        report("question", t, x);
        return false;
    }
    platform::Answer askYesNoCancel(const QString& t, const QString& x, platform::Answer d) override {
        report("question", t, x);
        return d;
    }
    void fatal(const QString& t, const QString& x) override { report("fatal", t, x); }

private:
    static void report(const char* kind, const QString& t, const QString& x) {
        std::fprintf(stderr, "%s: %s: %s\n", kind, t.toUtf8().constData(), x.toUtf8().constData());
    }
};

inline QuietMessages& messages() {
    static QuietMessages q;
    return q;
}

inline platform::Services& services() {
    static platform::Services s;
    s.messages = &messages();
    return s;
}

// Keeps the real and CPU time of each run by its name ("Keystroke/3"): with repetitions the median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                std::string name = r.run_name.function_name;
                if (!r.run_name.args.empty())
                    name += "/" + r.run_name.args;
                real[name] = r.GetAdjustedRealTime();
                cpu[name] = r.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> real, cpu;
};

// Real time is what the user waits for; CPU time says the same with less noise when the machine is busy.
inline void ratio(const RatioReporter& r, const std::string& a, const std::string& b, const char* goal = "") {
    const auto x = r.real.find(a), y = r.real.find(b);
    const auto xc = r.cpu.find(a), yc = r.cpu.find(b);
    if (x != r.real.end() && y != r.real.end() && y->second > 0 && yc->second > 0)
        std::printf("%s / %s: %.2f real, %.2f CPU%s\n", a.c_str(), b.c_str(), x->second / y->second,
                    xc->second / yc->second, goal);
}

} // namespace nm::bench
