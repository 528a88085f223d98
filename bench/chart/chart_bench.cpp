// Drawing cost of the viewer's two charts with full windows (15,362 raw
// points, 8 x 32 band points, 3 x 32 level points), offscreen, at two window
// sizes: one full redraw, one ordinary 100 ms tick (about 51 raw points, then
// the scheduled redraw), painting alone (the charts' buffers composed onto
// the window over a tick's band, and over both whole charts), one second of
// headset data (ten ticks, one of them with the band and level points), and
// that second done naively (a full replot of both charts every tick).
//
// Each case runs five times (--benchmark_repetitions changes that). Times
// are CPU time of the whole process, since Qt fills large areas on threads
// of its own. At the end the program prints min / median / max of each case
// and, from the medians of the same run, how many times cheaper an ordinary
// tick is than a full redraw, and the layered second than the naive one.
// With --pictures=DIR it first saves what both window sizes show after a
// full redraw and after a few ordinary ticks, for a person or a byte
// comparison to check.
// It runs offscreen unless QT_QPA_PLATFORM names a platform: with xcb on an
// X server, painting also includes handing the window's picture to the
// server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/chart_control.hpp"
#include "tests/chart/view_charts.hpp"

namespace {

using namespace chart_test;

/// Counts the paint events a widget gets, and keeps the last one's region.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion last;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            last = static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

/// A window with the two charts laid out the way the view lays them out.
struct Window {
    QWidget frame;
    CXTPChartControl wave, levels;
    PaintCounter counter;
    int raw = 0;     // raw points appended so far
    int second = 0;  // band/level points appended so far

    Window(int w, int h) {
        SetupWaveChart(wave);
        SetupLevelChart(levels);
        FillWaveChart(wave);
        FillLevelChart(levels);
        raw = kRawLimit + 2;
        second = kBandLimit + 2;
        frame.resize(w, h);
        const int a = static_cast<int>((h - 24) * 0.7);
        wave.GetWidget()->setParent(&frame);
        levels.GetWidget()->setParent(&frame);
        wave.GetWidget()->setGeometry(8, 8, w - 16, a);
        levels.GetWidget()->setGeometry(8, a + 7, w - 16, h - a - 16);
        frame.show();
        Settle();
        wave.GetWidget()->installEventFilter(&counter);
        levels.GetWidget()->installEventFilter(&counter);
    }
    ~Window() {
        // The charts delete their widgets; keep the frame from doing it again.
        wave.GetWidget()->setParent(nullptr);
        levels.GetWidget()->setParent(nullptr);
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void RawTick(int samples) {
        for (int i = 0; i < samples; ++i, ++raw) {
            AppendLikeView(wave, 0, RawSample(raw), kRawLimit, true, L"");
        }
    }
    void SecondTick() {
        const std::wstring t = ClockText(second);
        for (int b = 0; b < 8; ++b) {
            AppendLikeView(wave, 1 + b, BandValue(b, second), kBandLimit, false, t);
        }
        for (int l = 0; l < 3; ++l) {
            AppendLikeView(levels, l, LevelValue(l, second), kBandLimit, false, t);
        }
        ++second;
    }
    /// What the event loop does after a tick: the scheduled redraws, then the
    /// window's pending update request, which paints what the redraws marked
    /// dirty, and only that.
    void Redraw() {
        wave.FlushRedraw();
        levels.FlushRedraw();
        QCoreApplication::sendPostedEvents(&frame, QEvent::UpdateRequest);
    }
};

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})
        ->Args({1920, 1080})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max);
}

void Counters(benchmark::State& state, Window& win, int full0, int layer0, int paint0) {
    const double n = static_cast<double>(state.iterations());
    state.counters["full_redraws"] =
        (win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount() - full0) / n;
    state.counters["layer_redraws"] =
        (win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount() - layer0) / n;
    state.counters["paints"] = (win.counter.paints - paint0) / n;
}

/// Runs the loop body and reports how many redraws and paints it caused.
template <class Body>
void Measure(benchmark::State& state, Body body) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int full0 = win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount();
    const int layer0 = win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount();
    const int paint0 = win.counter.paints;
    for (auto _ : state) {
        body(win);
    }
    Counters(state, win, full0, layer0, paint0);
}

void BM_FullRedraw(benchmark::State& state) {
    Measure(state, [](Window& win) {
        win.wave.InvalidateAll();
        win.levels.InvalidateAll();
        win.Redraw();
    });
}
BENCHMARK(BM_FullRedraw)->Apply(Sizes);

void BM_OrdinaryTick(benchmark::State& state) {
    Measure(state, [](Window& win) {
        win.RawTick(51);
        win.Redraw();
    });
}
BENCHMARK(BM_OrdinaryTick)->Apply(Sizes);

// Painting alone, without redrawing the buffers: the buffers composed onto
// the window over the band an ordinary tick repaints, and over both whole
// charts (as after a full redraw).
void BM_PaintTickBand(benchmark::State& state) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    win.RawTick(51);
    win.Redraw();
    const QRegion band = win.counter.last;
    const int paint0 = win.counter.paints;
    for (auto _ : state) {
        win.wave.GetWidget()->repaint(band);
    }
    state.counters["paints"] =
        (win.counter.paints - paint0) / static_cast<double>(state.iterations());
    state.counters["band_px"] = band.boundingRect().width() * band.boundingRect().height();
}
BENCHMARK(BM_PaintTickBand)->Apply(Sizes);

void BM_PaintWhole(benchmark::State& state) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int paint0 = win.counter.paints;
    for (auto _ : state) {
        win.wave.GetWidget()->repaint();
        win.levels.GetWidget()->repaint();
    }
    state.counters["paints"] =
        (win.counter.paints - paint0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaintWhole)->Apply(Sizes);

// 512 raw samples a second in ten ticks; the third tick also brings the
// once-a-second band and level readings.
void OneSecond(Window& win, bool naive) {
    for (int tick = 0; tick < 10; ++tick) {
        win.RawTick(tick < 2 ? 52 : 51);
        if (tick == 2) {
            win.SecondTick();
        }
        if (naive) {
            win.wave.InvalidateAll();
            win.levels.InvalidateAll();
        }
        win.Redraw();
    }
}

void BM_OneSecondLayered(benchmark::State& state) {
    Measure(state, [](Window& win) { OneSecond(win, false); });
}
BENCHMARK(BM_OneSecondLayered)->Apply(Sizes);

void BM_OneSecondNaive(benchmark::State& state) {
    Measure(state, [](Window& win) { OneSecond(win, true); });
}
BENCHMARK(BM_OneSecondNaive)->Apply(Sizes);

/// Shows the aggregates of repeated runs as usual and keeps every
/// repetition's CPU and wall time, by case ("BM_OrdinaryTick/1920/1080").
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> cpuMs, wallMs;

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                const std::string name = r.run_name.function_name + "/" + r.run_name.args;
                cpuMs[name].push_back(r.GetAdjustedCPUTime());
                wallMs[name].push_back(r.GetAdjustedRealTime());
            }
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) {
                shown.push_back(r);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }
};

using Times = std::map<std::string, std::vector<double>>;

/// "N× cheaper": the median of `dear` over the median of `cheap`; the same
/// for the fastest runs, which a busy machine disturbs least.
void PrintRatio(const Times& t, const char* what, const char* cheap, const char* dear,
                const char* size, const char* clock) {
    const auto a = t.find(std::string(cheap) + "/" + size);
    const auto b = t.find(std::string(dear) + "/" + size);
    if (a == t.end() || b == t.end()) {
        return;
    }
    std::string label(size);
    label[label.find('/')] = 'x';
    std::printf(
        "%s at %s: %.1f\xC3\x97 cheaper (%s, medians %.3f ms / %.3f ms; fastest runs %.1f\xC3\x97, "
        "%.3f ms / %.3f ms)\n",
        what, label.c_str(), Median(b->second) / Median(a->second), clock, Median(a->second),
        Median(b->second), Min(b->second) / Min(a->second), Min(a->second), Min(b->second));
}

void PrintSummary(const Collector& c) {
    const std::size_t runs = c.cpuMs.empty() ? 0 : c.cpuMs.begin()->second.size();
    std::printf("\nms per iteration, min / median / max of %zu runs\n", runs);
    std::printf("  %-32s %-28s %s\n", "", "process CPU", "wall");
    for (const auto& [name, cpu] : c.cpuMs) {
        const std::vector<double>& wall = c.wallMs.at(name);
        std::printf("  %-32s %7.3f / %7.3f / %7.3f   %7.3f / %7.3f / %7.3f\n", name.c_str(),
                    Min(cpu), Median(cpu), Max(cpu), Min(wall), Median(wall), Max(wall));
    }
    for (const char* size : {"1280/720", "1920/1080"}) {
        PrintRatio(c.cpuMs, "tick / full redraw", "BM_OrdinaryTick", "BM_FullRedraw", size, "CPU");
        PrintRatio(c.wallMs, "tick / full redraw", "BM_OrdinaryTick", "BM_FullRedraw", size,
                   "wall");
        PrintRatio(c.cpuMs, "one second layered / naive", "BM_OneSecondLayered",
                   "BM_OneSecondNaive", size, "CPU");
    }
}

/// The two charts at both sizes, after ten ticks (one of them with band and
/// level points) and after a full redraw, as PNG files in `dir`: rendered
/// afresh from the charts' buffers ("ticks", "full"), and as the window
/// shows them ("shown_ticks", "shown_full"), where the ticks repainted only
/// what they changed.
bool SavePictures(const std::string& dir) {
    bool ok = true;
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        Window win(size.width(), size.height());
        OneSecond(win, false);
        const QString base = QString::fromStdString(dir) +
                             QStringLiteral("/chart_%1x%2_").arg(size.width()).arg(size.height());
        QScreen* screen = win.frame.screen();
        ok &= win.frame.grab().save(base + QStringLiteral("ticks.png"));
        ok &= screen->grabWindow(win.frame.winId()).save(base + QStringLiteral("shown_ticks.png"));
        win.wave.InvalidateAll();
        win.levels.InvalidateAll();
        win.Redraw();
        ok &= win.frame.grab().save(base + QStringLiteral("full.png"));
        ok &= screen->grabWindow(win.frame.winId()).save(base + QStringLiteral("shown_full.png"));
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // QT_QPA_PLATFORM=xcb measures on an X server
    }
    QApplication app(argc, argv);
    // Five repetitions unless asked otherwise: the summary needs several.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            if (!SavePictures(argv[i] + 11)) {
                std::fprintf(stderr, "could not save the pictures in %s\n", argv[i] + 11);
                return 1;
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    static char fiveRuns[] = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
        })) {
        args.push_back(fiveRuns);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector);
    benchmark::Shutdown();
    return 0;
}
