// Drawing cost of the viewer's two charts with full windows (15,362 raw
// points, 8 x 32 band points, 3 x 32 level points), offscreen, at two window
// sizes: one full redraw, one ordinary 100 ms tick (about 51 raw points, then
// the scheduled redraw), one second of headset data (ten ticks, one of them
// with the band and level points), and that second done naively (a full
// replot of both charts every tick).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "platform/chart/chart_control.hpp"
#include "tests/chart/view_charts.hpp"

namespace {

using namespace chart_test;

/// A window with the two charts laid out the way the view lays them out.
struct Window {
    QWidget frame;
    CXTPChartControl wave, levels;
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
    /// paint of what they drew.
    void Redraw() {
        const bool w = wave.IsRedrawPending();
        const bool l = levels.IsRedrawPending();
        wave.FlushRedraw();
        levels.FlushRedraw();
        if (w) {
            wave.GetWidget()->repaint();
        }
        if (l) {
            levels.GetWidget()->repaint();
        }
    }
};

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

void Counters(benchmark::State& state, Window& win, int full0, int layer0) {
    const double n = static_cast<double>(state.iterations());
    state.counters["full_redraws"] =
        (win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount() - full0) / n;
    state.counters["layer_redraws"] =
        (win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount() - layer0) / n;
}

void BM_FullRedraw(benchmark::State& state) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        win.wave.InvalidateAll();
        win.levels.InvalidateAll();
        win.Redraw();
    }
}
BENCHMARK(BM_FullRedraw)->Apply(Sizes);

void BM_OrdinaryTick(benchmark::State& state) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int full0 = win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount();
    const int layer0 = win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount();
    for (auto _ : state) {
        win.RawTick(51);
        win.Redraw();
    }
    Counters(state, win, full0, layer0);
}
BENCHMARK(BM_OrdinaryTick)->Apply(Sizes);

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
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int full0 = win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount();
    const int layer0 = win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount();
    for (auto _ : state) {
        OneSecond(win, false);
    }
    Counters(state, win, full0, layer0);
}
BENCHMARK(BM_OneSecondLayered)->Apply(Sizes);

void BM_OneSecondNaive(benchmark::State& state) {
    Window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int full0 = win.wave.GetFullRedrawCount() + win.levels.GetFullRedrawCount();
    const int layer0 = win.wave.GetLayerRedrawCount() + win.levels.GetLayerRedrawCount();
    for (auto _ : state) {
        OneSecond(win, true);
    }
    Counters(state, win, full0, layer0);
}
BENCHMARK(BM_OneSecondNaive)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
