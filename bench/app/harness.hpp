// The viewer's document and chart view in a window, fed as the headset link
// feeds them: a worker thread hands message events to the document's active
// object through on_event (the link's signal slot), and the user-interface
// thread runs gui_io_service and paints, as the 100 ms timer does.
#pragma once

#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <boost/make_shared.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/varnoth_doc.hpp"
#include "app/varnoth_view.hpp"
#include "framework/gui_io_service.hpp"
#include "platform/win/frame_wnd.hpp"

namespace app_bench {

/// Resident memory now, in KiB (from /proc/self/statm).
inline long rss_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// User + system CPU seconds of the whole process so far.
inline double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

/// A document, its impl (without a headset link) and the chart view in a
/// shown 800 x 600 window.
class Viewer {
public:
    Viewer() {
        m_host.CreateEx(0, nullptr, L"Quorvane", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600),
                        nullptr, 0);
        doc.reset(static_cast<CVarnothDoc*>(RUNTIME_CLASS(CVarnothDoc)->CreateObject()));
        doc->m_bAutoDelete = FALSE;
        view = static_cast<CVarnothView*>(RUNTIME_CLASS(CVarnothView)->CreateObject());
        CCreateContext ctx;
        ctx.m_pCurrentDoc = doc.get();
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &m_host,
                     AFX_IDW_PANE_FIRST, &ctx);
        doc->m_impl = boost::make_shared<CVarnothDoc::impl_t>(doc.get());
        view->OnInitialUpdate();
        m_host.ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    ~Viewer() {
        doc->m_impl.reset();
        m_host.DestroyWindow();
        QApplication::processEvents();
        doc.reset();
    }

    /// What the link's signal does on a worker thread for each reading.
    void emit(vrk::event_ptr ev) { doc->m_impl->on_event(&m_sender, ev); }

    /// One timer tick: run the service once, then let the charts redraw
    /// and paint. Returns the handlers run.
    std::size_t tick() {
        boost::system::error_code ec;
        const std::size_t n = vrk::run_gui_io_service(ec);
        paint();
        return n;
    }

    /// The charts' scheduled redraw, then the paint it queues behind itself:
    /// two passes, as the idle event loop between two timer ticks gives them
    /// (one pass paints only every other tick).
    static void paint() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    std::unique_ptr<CVarnothDoc> doc;
    CVarnothView* view = nullptr;

private:
    CWnd m_host;
    int m_sender = 0;
};

/// The second's report, in the headset's order: noise, the eight bands,
/// attention, meditation.
inline void emit_report(Viewer& v, std::uint64_t second) {
    v.emit(vrk::event_ptr(new ev_msg_update_noise(static_cast<int>(second % 200))));
    auto* power = new ev_msg_update_eeg_power;
    power->delta = static_cast<std::int32_t>(second * 7919 % 1000000);
    power->theta = power->delta / 2;
    power->low_alpha = power->delta / 3;
    power->high_alpha = power->delta / 4;
    power->low_beta = power->delta / 5;
    power->high_beta = power->delta / 6;
    power->low_gamma = power->delta / 7;
    power->mid_gamma = power->delta / 8;
    v.emit(vrk::event_ptr(power));
    v.emit(vrk::event_ptr(new ev_msg_update_attention(static_cast<int>(second % 100))));
    v.emit(vrk::event_ptr(new ev_msg_update_meditation(static_cast<int>((second * 3) % 100))));
}

/// One second of headset data: 512 raw samples, then the second's report.
inline void emit_second(Viewer& v, std::uint64_t second) {
    for (int i = 0; i < 512; ++i) {
        v.emit(vrk::event_ptr(
            new ev_msg_update_raw(static_cast<int>((second * 512 + i) % 2000) - 1000)));
    }
    emit_report(v, second);
}

/// A worker thread that runs one job at a time for the user-interface
/// thread and waits for it, as the link's worker emits while the
/// user-interface thread waits for its tick.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void run(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_job; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_stop || m_job; });
            if (m_stop) {
                return;
            }
            m_job();
            m_job = nullptr;
            m_cv.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_job;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace app_bench
