// (b) CPU use and peak memory of the whole program while the simulated
// headset streams at its real pace: the real application (AfxWinMain) runs
// in-process with the headset simulator's pseudo-terminal as the only listed
// serial port and already configured, for N seconds (default 60); then it is
// closed through Exit. A picture of the window with its charts full is
// written beside the program.
//
//   app_cpu_measure [seconds]
//
// The simulator's own thread is part of the process; its share is measured
// alone first and reported apart.
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/quorvane.hpp"
#include "app/varnoth_view.hpp"
#include "bench/app/harness.hpp"
#include "platform/registry/testing.hpp"
#include "settings/config.hpp"
#include "settings/testing.hpp"
#include "tests/support/headset_simulator.hpp"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::filesystem::path out = std::filesystem::absolute(argv[0]).parent_path();

    std::string scratch = (std::filesystem::temp_directory_path() / "qv-cpu-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        return 1;
    }
    conf::testing::set_module_directory(scratch);

    static int qt_argc = 1;
    QApplication app(qt_argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(scratch + "/profile"));

    // A picture worth looking at: values like a real headset's, from the first.
    using sim_t = qv_test::headset_simulator;
    sim_t sim(sim_t::mode::silent);
    sim.set_signal(sim_t::signal::lifelike);
    sim.set_mode(sim_t::mode::streaming);
    reg::testing::install_serial_ports({sim.wide_path()});
    conf::config().set_port_name(sim.wide_path());

    // The simulator alone (nobody reads: it waits once the pty is full, so
    // this is a lower bound of its share).
    const double cpu0 = app_bench::cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double sim_alone = (app_bench::cpu_seconds() - cpu0) / 3.0;

    double cpu_start = 0, cpu_end = 0;
    QElapsedTimer wall;
    long rss_end = 0;
    int raw_points = 0;
    QTimer::singleShot(1000, [&] {
        cpu_start = app_bench::cpu_seconds();
        wall.start();
        QTimer::singleShot(seconds * 1000, [&] {
            cpu_end = app_bench::cpu_seconds();
            rss_end = app_bench::rss_kib();
            auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
            if (auto* view =
                    frame ? dynamic_cast<CVarnothView*>(frame->GetActiveView()) : nullptr) {
                raw_points =
                    view->m_chartWave.GetContent()->GetSeries()->GetAt(0)->GetPoints()->GetCount();
            }
            AfxGetMainWnd()->GetWidget()->grab().save(
                QString::fromStdString((out / "app_cpu_charts.png").string()), "PNG");
            AfxGetMainWnd()->SendMessage(WM_COMMAND, ID_APP_EXIT);
        });
    });
    char name[] = "quorvane";
    char* app_argv[] = {name, nullptr};
    const int code = AfxWinMain(1, app_argv);
    const double elapsed = wall.elapsed() / 1000.0;

    std::printf("platform %s, %d s streamed, %d raw points shown\n",
                QApplication::platformName().toLocal8Bit().constData(), seconds, raw_points);
    std::printf("  whole process: %.3f CPU s per wall s (%.1f%% of one core)\n",
                (cpu_end - cpu_start) / elapsed, 100 * (cpu_end - cpu_start) / elapsed);
    std::printf("  of which the simulator alone: about %.3f CPU s per wall s\n", sim_alone);
    std::printf("  resident memory at the end: %.1f MiB, peak: %.1f MiB\n", rss_end / 1024.0,
                app_bench::peak_rss_kib() / 1024.0);
    std::printf("  picture: %s\n", (out / "app_cpu_charts.png").string().c_str());
    reg::testing::use_system_ports();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return code;
}
