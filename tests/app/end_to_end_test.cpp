// The whole viewer, run in-process as the real program runs (AfxWinMain),
// against a simulated headset on a pseudo-terminal that is the only listed
// serial port, with configure.dat and the profile in a scratch directory.
//
// One run, driven from timer callbacks on the user-interface thread (so the
// script also runs inside the Setup sheet's modal loop):
//   1. no port configured: the Setup sheet opens by itself; pick the device, OK;
//   2. readings flow: about 512 raw points and one band and level point a second;
//   3. the views follow the newest points once the windows are full;
//   4. Ctrl+N: both charts rebuilt empty, their views back at the start, and
//      they fill again;
//   5. the device vanishes and returns: the charts resume;
//   6. Exit: the port is closed, "CommandBars", "NormalLayout" and
//      configure.dat are written.
#include "app/quorvane.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_frm.hpp"
#include "app/setup_communication.hpp"
#include "app/varnoth_doc.hpp"
#include "app/varnoth_view.hpp"
#include "platform/registry/testing.hpp"
#include "settings/config.hpp"
#include "settings/path.hpp"
#include "settings/testing.hpp"
#include "tests/app/app_test_env.hpp"
#include "tests/support/headset_simulator.hpp"

namespace {

/// Steps that are polled every 20 ms from a timer until each one reports
/// that it is done, in order; a step that takes longer than its limit fails
/// the run and ends it.
class Script {
public:
    using Step = std::function<bool()>;  // true: done, go on

    void add(std::string name, int limit_ms, Step step) {
        m_steps.push_back({std::move(name), limit_ms, std::move(step)});
    }
    void start() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
        m_clock.start();
    }
    bool finished() const { return m_next == m_steps.size(); }
    std::string failed_step() const { return m_failed; }
    double step_seconds() const { return m_clock.elapsed() / 1000.0; }

private:
    struct Entry {
        std::string name;
        int limit_ms;
        Step step;
    };
    void poll() {
        if (m_busy || m_next >= m_steps.size()) {
            return;
        }
        m_busy = true;  // a step may open a modal loop that polls again
        Entry& e = m_steps[m_next];
        const bool done = e.step();
        m_busy = false;
        if (done) {
            ++m_next;
            m_clock.restart();
        } else if (m_clock.elapsed() > e.limit_ms) {
            m_failed = e.name;
            ADD_FAILURE() << "step \"" << e.name << "\" did not finish in " << e.limit_ms << " ms";
            m_next = m_steps.size() + 1;
            m_timer.stop();
            if (CWnd* main = AfxGetMainWnd()) {
                QApplication::closeAllWindows();
                main->SendMessage(WM_CLOSE);
            }
        }
    }

    std::vector<Entry> m_steps;
    std::size_t m_next = 0;
    bool m_busy = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::string m_failed;
};

CVarnothView* the_view() {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return frame != nullptr ? dynamic_cast<CVarnothView*>(frame->GetActiveView()) : nullptr;
}

CVarnothDoc* the_doc() {
    CVarnothView* view = the_view();
    return view != nullptr ? dynamic_cast<CVarnothDoc*>(view->GetDocument()) : nullptr;
}

int points(CXTPChartControl& chart, int series) {
    CXTPChartSeries* s = chart.GetContent()->GetSeries()->GetAt(series);
    return s != nullptr ? s->GetPoints()->GetCount() : -1;
}

struct Counts {
    int raw = 0, delta = 0, mid_gamma = 0, noise = 0, meditation = 0;
};
Counts counts() {
    Counts c;
    if (CVarnothView* v = the_view()) {
        c.raw = points(v->m_chartWave, 0);
        c.delta = points(v->m_chartWave, 1);
        c.mid_gamma = points(v->m_chartWave, 8);
        c.noise = points(v->m_chartLevels, 0);
        c.meditation = points(v->m_chartLevels, 2);
    }
    return c;
}

CXTPChartAxis* x_axis(CXTPChartControl& chart, bool secondary) {
    auto* d = dynamic_cast<CXTPChartDiagram2D*>(chart.GetContent()->GetDiagrams()->GetAt(0));
    return secondary ? d->GetSecondaryAxisX() : d->GetAxisX();
}

CXTPChartAxisRange* x_range(CXTPChartControl& chart, bool secondary) {
    return x_axis(chart, secondary)->GetRange();
}

/// Whether the X view ends at the newest point and spans the window.
bool follows(CXTPChartControl& chart, int series, bool secondary, int window) {
    const int n = points(chart, series) - 1;
    CXTPChartAxisRange* r = x_range(chart, secondary);
    return r->GetViewMaxValue() == n && r->GetViewMinValue() == n - window;
}

void save_picture(QWidget* w, const char* name) {
    if (w != nullptr) {
        w->grab().save(QString::fromStdString(std::string(QV_APP_OUT_DIR) + "/" + name), "PNG");
    }
}

TEST(EndToEnd, SetupReadingsNewVanishAndExit) {
    // Nothing here checks values; the pictures look like a real headset's.
    qv_test::headset_simulator sim(qv_test::headset_simulator::mode::silent);
    sim.set_signal(qv_test::headset_simulator::signal::lifelike);
    sim.set_mode(qv_test::headset_simulator::mode::streaming);
    reg::testing::install_serial_ports({sim.wide_path()});
    std::filesystem::remove(conf::config_path());
    conf::testing::reload();  // no port configured

    Script script;
    QElapsedTimer stopwatch;
    Counts mark;
    unsigned opens_before_new = 0;

    script.add("the Setup sheet opens by itself", 5000, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        CWnd* wnd = modal != nullptr ? CWnd::FromHandlePermanent(CWnd::HandleOf(modal)) : nullptr;
        auto* sheet = dynamic_cast<CXTPPropertySheet*>(wnd);
        if (sheet == nullptr) {
            return false;
        }
        auto* page = dynamic_cast<CSetupCommunication*>(sheet->GetPage(0));
        EXPECT_NE(page, nullptr);
        if (page == nullptr) {
            return false;
        }
        EXPECT_EQ(page->m_cmbDevice.GetCount(), 1);
        EXPECT_EQ(page->m_cmbDevice.GetCurSel(), CB_ERR);
        save_picture(modal, "e2e_setup_sheet.png");
        page->m_cmbDevice.SetCurSel(0);
        sheet->GetButton(IDOK)->click();
        return true;
    });

    script.add("readings reach the charts", 5000, [&] {
        const Counts c = counts();
        if (c.raw < 100 || c.delta < 1 || c.noise < 1) {
            return false;
        }
        stopwatch.start();
        return true;
    });

    // What the simulator wrote while nobody read arrives in one burst at the
    // open; the pace is measured after it.
    script.add("the backlog has arrived", 3000, [&] {
        if (stopwatch.elapsed() < 1000) {
            return false;
        }
        mark = counts();
        stopwatch.restart();
        return true;
    });

    script.add("about 512 raw and 1 band and level point a second", 6000, [&] {
        if (stopwatch.elapsed() < 3000) {
            return false;
        }
        const Counts c = counts();
        const double seconds = stopwatch.elapsed() / 1000.0;
        const double raw_rate = (c.raw - mark.raw) / seconds;
        EXPECT_GT(raw_rate, 512 * 0.75);
        EXPECT_LT(raw_rate, 512 * 1.25);
        for (int got : {c.delta - mark.delta, c.mid_gamma - mark.mid_gamma, c.noise - mark.noise,
                        c.meditation - mark.meditation}) {
            EXPECT_GE(got, static_cast<int>(seconds) - 1);
            EXPECT_LE(got, static_cast<int>(seconds) + 1);
        }
        // The raw window (15360 points) is still filling: fixed range.
        CVarnothView* v = the_view();
        save_picture(AfxGetMainWnd()->GetWidget(), "e2e_live.png");
        EXPECT_EQ(x_range(v->m_chartWave, true)->GetViewMaxValue(), 15360);
        return true;
    });

    script.add("views follow the newest points once the windows are full", 3000, [&] {
        // Half a minute of the simulator's readings, handed to the document
        // as the link would, so that every window fills without waiting. The
        // headset keeps quiet meanwhile, so that no live readings land in
        // the middle of them.
        static bool injected = false;
        static QElapsedTimer quiet;
        CVarnothDoc* doc = the_doc();
        if (!quiet.isValid()) {
            sim.set_mode(qv_test::headset_simulator::mode::silent);
            quiet.start();
            return false;
        }
        if (!injected) {
            if (quiet.elapsed() < 200) {
                return false;  // what was already on its way arrives first
            }
            using sim_t = qv_test::headset_simulator;
            const auto lifelike = sim_t::signal::lifelike;
            auto post = [&](auto* ev) { doc->m_impl->post(vrk::event_ptr(ev)); };
            const std::uint64_t raw_count = 16000;
            for (std::uint64_t j = 0, k = 0; j < 35; ++j) {
                for (; k < raw_count && k < (j + 1) * 512; ++k) {
                    post(new ev_msg_update_raw(sim_t::raw_value(k, lifelike)));
                }
                const sim_t::report_values r = sim_t::report(j, lifelike);
                auto* power = new ev_msg_update_eeg_power;
                power->delta = r.bands[0];
                power->theta = r.bands[1];
                power->low_alpha = r.bands[2];
                power->high_alpha = r.bands[3];
                power->low_beta = r.bands[4];
                power->high_beta = r.bands[5];
                power->low_gamma = r.bands[6];
                power->mid_gamma = r.bands[7];
                post(new ev_msg_update_noise(r.noise));
                post(power);
                post(new ev_msg_update_attention(r.attention));
                post(new ev_msg_update_meditation(r.meditation));
            }
            sim.set_mode(qv_test::headset_simulator::mode::streaming);
            injected = true;
            return false;
        }
        CVarnothView* v = the_view();
        if (points(v->m_chartWave, 0) < 16000 + mark.raw || points(v->m_chartLevels, 0) < 36) {
            return false;
        }
        EXPECT_TRUE(follows(v->m_chartWave, 0, true, 15361));
        EXPECT_TRUE(follows(v->m_chartWave, 1, false, 31));
        EXPECT_TRUE(follows(v->m_chartLevels, 0, false, 31));
        mark = counts();
        stopwatch.restart();
        return true;
    });

    script.add("live readings keep the views at the newest point", 3000, [&] {
        if (stopwatch.elapsed() < 1500) {
            return false;
        }
        CVarnothView* v = the_view();
        EXPECT_GT(points(v->m_chartWave, 0), mark.raw + 500);
        EXPECT_TRUE(follows(v->m_chartWave, 0, true, 15361));
        EXPECT_TRUE(follows(v->m_chartLevels, 0, false, 31));
        save_picture(AfxGetMainWnd()->GetWidget(), "e2e_charts.png");
        return true;
    });

    script.add("the frame is the active window", 2000, [&] {
        QWidget* frame = AfxGetMainWnd()->GetWidget();
        frame->activateWindow();
        return frame->isActiveWindow();
    });

    script.add("Ctrl+N rebuilds both charts empty", 2000, [&] {
        opens_before_new = sim.opens();
        QWidget* frame = AfxGetMainWnd()->GetWidget();
        QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
        const Counts c = counts();
        EXPECT_EQ(c.raw, 0);
        EXPECT_EQ(c.delta, 0);
        EXPECT_EQ(c.noise, 0);
        EXPECT_EQ(c.meditation, 0);
        return c.raw == 0;
    });

    // The views had slid far past the start; the new readings, counted from
    // 0 again, must show at once rather than after a window's worth of them.
    script.add("the new link's first readings reach every chart", 6000, [&] {
        const Counts c = counts();
        return c.raw >= 1 && c.delta >= 1 && c.noise >= 1;
    });

    script.add("the newest points lie inside the X views within a second", 1000, [&] {
        CVarnothView* v = the_view();
        struct Axis {
            CXTPChartControl& chart;
            int series;
            bool secondary;
        };
        const Axis axes[] = {
            {v->m_chartWave, 0, true}, {v->m_chartWave, 1, false}, {v->m_chartLevels, 0, false}};
        for (const Axis& a : axes) {
            a.chart.FlushRedraw();
            const int n = points(a.chart, a.series) - 1;
            CXTPChartAxisRange* r = x_range(a.chart, a.secondary);
            double lower = 0, upper = 0;  // what is drawn
            a.chart.GetDrawnRange(x_axis(a.chart, a.secondary), &lower, &upper);
            if (n < r->GetViewMinValue() || n > r->GetViewMaxValue() || n < lower || n > upper) {
                return false;
            }
        }
        return true;
    });

    script.add("the new link opens the port and the charts fill again", 6000, [&] {
        const Counts c = counts();
        if (c.raw < 512 || c.delta < 1 || c.noise < 1) {
            return false;
        }
        EXPECT_GT(sim.opens(), opens_before_new);
        sim.vanish();
        stopwatch.restart();
        return true;
    });

    script.add("while the device is gone, nothing arrives", 3000, [&] {
        if (stopwatch.elapsed() < 800) {
            mark = counts();
            return false;
        }
        if (stopwatch.elapsed() < 1600) {
            return false;
        }
        EXPECT_EQ(counts().raw, mark.raw);
        sim.appear();
        return true;
    });

    script.add("the device returns and the charts resume", 8000, [&] {
        const Counts c = counts();
        return c.raw > mark.raw + 512 && c.delta > mark.delta;
    });

    script.add("Exit closes the frame", 2000, [&] {
        AfxGetMainWnd()->SendMessage(WM_COMMAND, ID_APP_EXIT);
        return true;
    });

    script.start();
    char name[] = "quorvane";
    char* argv[] = {name, nullptr};
    const int code = AfxWinMain(1, argv);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(script.finished()) << "stopped at: " << script.failed_step();

    // The link goes with the document; its port is closed once the last
    // completion on a worker thread has let go of it.
    for (int i = 0; i < 100 && sim.closes() < sim.opens(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(sim.closes(), sim.opens());

    QSettings profile(QString::fromStdString(app_test::profile_file()), QSettings::IniFormat);
    const QStringList keys = profile.allKeys();
    EXPECT_TRUE(keys.filter(QStringLiteral("CommandBars")).size() > 0)
        << keys.join(',').toStdString();
    EXPECT_TRUE(keys.filter(QStringLiteral("NormalLayout")).size() > 0)
        << keys.join(',').toStdString();

    ASSERT_TRUE(std::filesystem::exists(conf::config_path()));
    conf::testing::reload();
    EXPECT_EQ(conf::config().get_port_name(), sim.wide_path());

    reg::testing::use_system_ports();
}

}  // namespace
