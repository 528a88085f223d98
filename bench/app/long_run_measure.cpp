// (c) Resident memory over one hour of headset data, replayed faster than
// real time: the document and chart view (as in the program) are fed from a
// worker thread, ten seconds of data per timer tick, each tick painting the
// charts. Memory is sampled every simulated five minutes; once the chart
// windows are full it must stay flat.
//
//   app_long_run_measure [minutes]   (default 60)
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/app/harness.hpp"
#include "settings/testing.hpp"

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    QApplication app(argc, argv);
    conf::testing::set_module_directory("/nonexistent");
    app_bench::Viewer viewer;

    QElapsedTimer clock;
    clock.start();
    std::printf("minute  RSS MiB  raw points stored (of all)\n");
    long rss_at_5 = 0, rss_max_after_5 = 0;
    for (int second = 0; second < minutes * 60; second += 10) {
        std::thread worker([&] {
            for (int s = second; s < second + 10; ++s) {
                app_bench::emit_second(viewer, s);
            }
        });
        worker.join();
        viewer.tick();  // the deliveries posted before this run...
        viewer.tick();  // ...and anything that came after the first run started
        const int done = second + 10;
        if (done % 300 == 0) {
            const long rss = app_bench::rss_kib();
            auto* points =
                viewer.view->m_chartWave.GetContent()->GetSeries()->GetAt(0)->GetPoints();
            std::printf("%6d  %7.1f  %d (%d)\n", done / 60, rss / 1024.0, points->GetStoredCount(),
                        points->GetCount());
            std::fflush(stdout);
            if (done == 300) {
                rss_at_5 = rss;
            } else if (done > 300 && rss > rss_max_after_5) {
                rss_max_after_5 = rss;
            }
        }
    }
    std::printf("replayed %d minutes in %.1f s; RSS growth after minute 5: %+.1f MiB\n", minutes,
                clock.elapsed() / 1000.0, (rss_max_after_5 - rss_at_5) / 1024.0);
    return 0;
}
