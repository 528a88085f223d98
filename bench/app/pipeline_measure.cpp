// (a) What one reading costs the user-interface thread, from the worker's
// emit through the document's reaction and the view to the chart append,
// and how many readings a second the pipeline sustains against the
// headset's ~530 (512 raw + 10 band/level values + noise + 2 levels).
//
// Realistic pace: 60 s of headset data fed in 100 ms ticks (51-52 raw values
// per tick, the report every tenth tick), with full chart windows; each tick
// runs gui_io_service once and then paints. Throughput: a worker emits raw
// values as fast as the user-interface thread takes them, ticks back to back.
#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "bench/app/harness.hpp"
#include "settings/testing.hpp"

using app_bench::Viewer;

namespace {

int raw_points(Viewer& v) {
    return v.view->m_chartWave.GetContent()->GetSeries()->GetAt(0)->GetPoints()->GetCount();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    conf::testing::set_module_directory("/nonexistent");  // no settings file is touched
    Viewer viewer;
    app_bench::Worker worker;

    // Fill the windows first (40 s of data), so every append below also
    // slides a view, as in a long run.
    worker.run([&] {
        for (int s = 0; s < 40; ++s) {
            app_bench::emit_second(viewer, s);
        }
    });
    for (int i = 0; i < 5; ++i) {
        viewer.tick();
    }

    // Realistic pace.
    const int ticks = 600;
    long long run_ns = 0, paint_ns = 0;
    std::uint64_t readings = 0;
    for (int t = 0; t < ticks; ++t) {
        const int raw = (t % 2 == 0) ? 51 : 52;  // 512 per ten ticks
        const bool report = t % 10 == 9;
        worker.run([&, t] {
            for (int i = 0; i < raw; ++i) {
                viewer.emit(vrk::event_ptr(new ev_msg_update_raw((t * 52 + i) % 2000 - 1000)));
            }
            if (report) {
                viewer.emit(vrk::event_ptr(new ev_msg_update_noise(t % 200)));
                auto* power = new ev_msg_update_eeg_power;
                power->delta = t * 1000;
                power->mid_gamma = t * 10;
                viewer.emit(vrk::event_ptr(power));
                viewer.emit(vrk::event_ptr(new ev_msg_update_attention(t % 100)));
                viewer.emit(vrk::event_ptr(new ev_msg_update_meditation(t % 90)));
            }
        });
        readings += raw + (report ? 11 : 0);
        // A delivery posted before the previous run returned runs in this one.
        QElapsedTimer clock;
        clock.start();
        boost::system::error_code ec;
        vrk::run_gui_io_service(ec);
        run_ns += clock.nsecsElapsed();
        clock.restart();
        app_bench::Viewer::paint();
        paint_ns += clock.nsecsElapsed();
    }
    // The last tick's deliveries.
    viewer.tick();

    std::printf("realistic pace, 60 s of data in %d ticks, full windows, 800x600 window\n", ticks);
    std::printf("  per reading (reaction + view + append): %.2f us\n",
                run_ns / 1e3 / static_cast<double>(readings));
    std::printf("  paint per tick: %.2f ms\n", paint_ns / 1e6 / ticks);
    std::printf("  user-interface thread busy: %.1f ms per second of data (%.1f%%)\n",
                (run_ns + paint_ns) / 1e6 / 60.0, (run_ns + paint_ns) / 1e7 / 60.0);

    // Throughput: as many raw values as the user-interface thread takes.
    std::atomic<bool> stop{false};
    std::atomic<long long> emitted{0};
    const int before = raw_points(viewer);
    std::thread producer([&] {
        while (!stop.load()) {
            // Keep at most ~200k values waiting, so memory stays bounded.
            if (emitted.load() - (raw_points(viewer) - before) > 200000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (int i = 0; i < 1000; ++i) {
                viewer.emit(vrk::event_ptr(new ev_msg_update_raw(i % 2000 - 1000)));
            }
            emitted += 1000;
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        viewer.tick();
    }
    const double seconds = clock.elapsed() / 1000.0;
    const int taken = raw_points(viewer) - before;
    stop = true;
    producer.join();
    for (int i = 0; i < 50 && viewer.tick() > 0; ++i) {
    }
    std::printf("throughput, ticks back to back: %.0f readings/s (%.0fx the headset's ~530/s)\n",
                taken / seconds, taken / seconds / 530.0);
    return 0;
}
