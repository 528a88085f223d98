#include "framework/runtime.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include "framework/singleton.hpp"

namespace vrk {

namespace {

// The service that the calling thread runs as a runtime's worker, if any.
thread_local const boost::asio::io_service* worker_service = nullptr;

}  // namespace

struct runtime::impl {
    boost::asio::io_service ios;
    // On the steady clock, like every wait of the program: a wall clock set
    // back must not hold up a tick.
    boost::asio::steady_timer keep_alive_timer{ios};
    boost::thread_group threads;
    std::atomic<unsigned> keep_alive_ticks{0};
    std::atomic<unsigned> dropped_exceptions{0};

    void on_keep_alive(const boost::system::error_code& ec) {
        if (ec == boost::asio::error::operation_aborted) {
            return;  // cancelled or destroyed: the cycle ends
        }
        ++keep_alive_ticks;
        keep_alive_timer.expires_after(runtime::keep_alive_period());
        keep_alive_timer.async_wait(
            boost::bind(&impl::on_keep_alive, this, boost::placeholders::_1));
    }

    // The body of each worker thread. run() returns normally only once the
    // service is stopped; an exception that a handler lets out is dropped
    // and the thread goes back into the service.
    void worker() {
        worker_service = &ios;
        for (;;) {
            try {
                ios.run();
                return;
            } catch (...) {
                ++dropped_exceptions;
            }
        }
    }

    void stop_and_join() {
        ios.stop();
        threads.join_all();
    }
};

runtime::runtime() : pimpl(new impl) {
    // Arm the keep-alive before any thread runs, so their runs do not return
    // at once for lack of work.
    pimpl->on_keep_alive(boost::system::error_code());
    try {
        for (int i = 0; i < worker_threads; ++i) {
            pimpl->threads.create_thread(boost::bind(&impl::worker, pimpl.get()));
        }
    } catch (...) {
        // A thread could not be started: take down the ones that were.
        pimpl->stop_and_join();
        throw;
    }
}

runtime::~runtime() {
    pimpl->stop_and_join();
    // impl's members go in reverse order: threads, timer, then the service,
    // which destroys every handler that never ran.
}

runtime& runtime::instance() {
    return singleton<runtime>::instance();
}

boost::asio::io_service& runtime::get_io_service() {
    return instance().service();
}

boost::asio::io_service& runtime::service() {
    return pimpl->ios;
}

bool runtime::on_worker_thread_of(const boost::asio::io_service& ios) {
    return worker_service == &ios;
}

unsigned runtime::keep_alive_count() const {
    return pimpl->keep_alive_ticks.load();
}

unsigned runtime::dropped_exception_count() const {
    return pimpl->dropped_exceptions.load();
}

}  // namespace vrk
