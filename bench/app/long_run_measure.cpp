// (c) Memory over hours of headset data, replayed faster than real time but
// ticked as the program ticks: the document and chart view (as in the
// program) are fed from a worker thread, one 100 ms tick's readings at a time
// (51 or 52 raw samples, and on every tenth tick the report: noise, the eight
// bands, attention, meditation), and every tick runs the user-interface
// service once and then lets the charts paint, so an hour of data costs
// 36,000 ticks and paints as it does in the program.
//
// Every few simulated minutes it prints the heap in use (mallinfo2: bytes
// handed out by malloc, arenas plus mmapped blocks, so freed memory that the
// allocator keeps does not count), the resident size, and for each of the 12
// series the points it still stores and the points appended to it. At the
// end: the heap's growth per hour once the chart windows are full (a
// least-squares line over the samples from minute 5 on, and the difference
// between the first and the last of them).
//
//   app_long_run_measure [hours] [--paint-every N]
//
// hours: simulated hours (default 10; fractions allowed). --paint-every N
// paints on every Nth tick only (default 1, the program's ratio); faster,
// but no longer the program's ratio of paints to readings.
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/harness.hpp"
#include "settings/testing.hpp"

using app_bench::Viewer;

namespace {

constexpr int kTicksPerSecond = 10;
constexpr int kTicksPerHour = 3600 * kTicksPerSecond;
// Samples taken before this minute are printed but left out of the growth
// figures: the windows fill in the first minute, and the allocator settles.
constexpr int kSettleMinutes = 5;

/// Bytes handed out by malloc and not freed: in its arenas and in blocks it
/// mapped on its own.
double heap_in_use_mib() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

/// The readings of tick `t` (0-based), emitted as the link emits them: 512
/// raw samples per ten ticks, then the second's report on its tenth tick.
void emit_tick(Viewer& v, std::int64_t t) {
    const std::int64_t first = t * 512 / kTicksPerSecond;
    const std::int64_t end = (t + 1) * 512 / kTicksPerSecond;
    for (std::int64_t n = first; n < end; ++n) {
        v.emit(vrk::event_ptr(new ev_msg_update_raw(static_cast<int>(n % 2000) - 1000)));
    }
    if (t % kTicksPerSecond != kTicksPerSecond - 1) {
        return;
    }
    app_bench::emit_report(v, static_cast<std::uint64_t>(t / kTicksPerSecond));
}

struct Sample {
    double hours;
    double heap_mib;
    long stored;  // points held by all series together
};

/// Slope in MiB per hour of the least-squares line through the samples.
double fitted_slope(const std::vector<Sample>& s) {
    double mx = 0, my = 0;
    for (const Sample& p : s) {
        mx += p.hours;
        my += p.heap_mib;
    }
    mx /= static_cast<double>(s.size());
    my /= static_cast<double>(s.size());
    double sxy = 0, sxx = 0;
    for (const Sample& p : s) {
        sxy += (p.hours - mx) * (p.heap_mib - my);
        sxx += (p.hours - mx) * (p.hours - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

int usage() {
    std::fprintf(stderr, "usage: app_long_run_measure [hours] [--paint-every N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    double hours = 10;
    int paint_every = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paint-every") == 0 && i + 1 < argc) {
            paint_every = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-') {
            hours = std::atof(argv[i]);
        } else {
            return usage();
        }
    }
    if (!(hours > 0) || paint_every < 1) {
        return usage();
    }
    const auto ticks = static_cast<std::int64_t>(hours * kTicksPerHour);
    // About 60 samples a run, one a minute at least.
    const std::int64_t total_minutes = ticks / (60 * kTicksPerSecond);
    const std::int64_t sample_minutes = total_minutes >= 120 ? total_minutes / 60 : 1;
    const std::int64_t sample_ticks = sample_minutes * 60 * kTicksPerSecond;

    conf::testing::set_module_directory("/nonexistent");  // no settings file is touched
    Viewer viewer;
    app_bench::Worker worker;
    CXTPChartSeriesCollection* wave = viewer.view->m_chartWave.GetContent()->GetSeries();
    CXTPChartSeriesCollection* levels = viewer.view->m_chartLevels.GetContent()->GetSeries();
    auto* wave_paints = new PaintCounter(viewer.view->m_chartWave.CXTPChartControl::GetWidget());
    auto* level_paints = new PaintCounter(viewer.view->m_chartLevels.CXTPChartControl::GetWidget());

    std::printf(
        "%.2f simulated hours, %lld ticks of 100 ms, painting on %s; sample every %lld "
        "simulated minutes\n",
        hours, static_cast<long long>(ticks),
        paint_every == 1 ? "every tick (the program's ratio)"
                         : (std::to_string(paint_every) + "th tick").c_str(),
        static_cast<long long>(sample_minutes));
    std::printf("Each series: points stored/appended. Heap: mallinfo2 in use; RSS: resident.\n");
    std::printf("%7s %8s %8s  %-16s", "minute", "heap MiB", "RSS MiB", "RAW Wave");
    for (int i = 1; i < wave->GetCount(); ++i) {
        std::printf(" %-11ls", wave->GetAt(i)->GetName().c_str());
    }
    for (int i = 0; i < levels->GetCount(); ++i) {
        std::printf(" %-11ls", levels->GetAt(i)->GetName().c_str());
    }
    std::printf("\n");

    auto cell = [](CXTPChartSeries* series) {
        CXTPChartSeriesPointCollection* points = series->GetPoints();
        return std::to_string(points->GetStoredCount()) + "/" + std::to_string(points->GetCount());
    };

    std::vector<Sample> settled;
    QElapsedTimer clock;
    clock.start();
    const double cpu_at_start = app_bench::cpu_seconds();
    boost::system::error_code ec;
    for (std::int64_t t = 0; t < ticks; ++t) {
        worker.run([&viewer, t] { emit_tick(viewer, t); });
        // What the timer does each tick: run the service once (the readings
        // posted before the previous run returned), then the charts redraw
        // and paint.
        vrk::run_gui_io_service(ec);
        if ((t + 1) % paint_every == 0) {
            app_bench::Viewer::paint();
        }
        if ((t + 1) % sample_ticks != 0 && t + 1 != ticks) {
            continue;
        }
        const double minute = static_cast<double>(t + 1) / (60.0 * kTicksPerSecond);
        const double heap = heap_in_use_mib();
        std::printf("%7.1f %8.2f %8.1f ", minute, heap, app_bench::rss_kib() / 1024.0);
        std::printf(" %-16s", cell(wave->GetAt(0)).c_str());
        for (int i = 1; i < wave->GetCount(); ++i) {
            std::printf(" %-11s", cell(wave->GetAt(i)).c_str());
        }
        for (int i = 0; i < levels->GetCount(); ++i) {
            std::printf(" %-11s", cell(levels->GetAt(i)).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
        if (minute >= kSettleMinutes) {
            long stored = 0;
            for (CXTPChartSeriesCollection* list : {wave, levels}) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    stored += list->GetAt(i)->GetPoints()->GetStoredCount();
                }
            }
            settled.push_back({minute / 60.0, heap, stored});
        }
    }

    const double wall = clock.elapsed() / 1000.0;
    std::printf(
        "replayed %.2f h in %.1f s wall (%.0fx real time), %.1f CPU s; paints: upper chart %ld "
        "(%.0f per simulated hour), lower chart %ld\n",
        hours, wall, hours * 3600.0 / wall, app_bench::cpu_seconds() - cpu_at_start,
        wave_paints->count, static_cast<double>(wave_paints->count) / hours, level_paints->count);
    if (settled.size() < 2) {
        std::printf("too short for a growth figure: run past minute %d\n", kSettleMinutes + 1);
        return 0;
    }
    const Sample& first = settled.front();
    const Sample& last = settled.back();
    const double span = last.hours - first.hours;
    std::printf("heap in use from minute %.0f to %.0f: %.2f -> %.2f MiB\n", first.hours * 60,
                last.hours * 60, first.heap_mib, last.heap_mib);
    std::printf(
        "heap growth: %+.3f MiB/h fitted over %zu samples; first to last %+.3f MiB "
        "(%+.3f MiB/h)\n",
        fitted_slope(settled), settled.size(), last.heap_mib - first.heap_mib,
        (last.heap_mib - first.heap_mib) / span);
    if (last.stored > first.stored) {
        std::printf("stored points: %+ld, %.0f bytes of heap growth per point kept\n",
                    last.stored - first.stored,
                    (last.heap_mib - first.heap_mib) * 1024 * 1024 /
                        static_cast<double>(last.stored - first.stored));
    }
    return 0;
}
