// vrk::runtime: the process-wide worker runtime.
//
// It owns the worker I/O service, on which the headset link, its serial port
// and its watchdog live, and four threads that run it. A keep-alive timer
// always has one wait outstanding, so the threads never run out of work while
// the runtime lives. Created on first use (vrk::singleton), destroyed at exit:
// the service is stopped, the threads joined, and handlers never executed are
// destroyed without running.
//
// Exceptions: a handler that lets an exception escape on a worker thread does
// not end the process. The thread drops the exception and goes back into the
// service's run, so the other handlers keep running.
#pragma once

#include <atomic>
#include <boost/asio/io_service.hpp>
#include <chrono>
#include <memory>

namespace vrk {

class runtime {
public:
    static constexpr int worker_threads = 4;
    static std::chrono::seconds keep_alive_period() { return std::chrono::seconds(1); }

    /// Starts the service and its threads. Normally only vrk::singleton
    /// builds one; tests may build their own.
    runtime();
    ~runtime();

    runtime(const runtime&) = delete;
    runtime& operator=(const runtime&) = delete;

    /// The process-wide runtime, created on first use.
    static runtime& instance();
    /// The process-wide worker I/O service, creating the runtime on first use.
    static boost::asio::io_service& get_io_service();

    /// This runtime's worker I/O service.
    boost::asio::io_service& service();

    /// Whether the calling thread is one of the worker threads of a runtime
    /// whose service is `ios`. Such a thread does nothing but run that
    /// service, so no handler on it ever runs the service nested.
    static bool on_worker_thread_of(const boost::asio::io_service& ios);

    /// How many keep-alive expiries this runtime has handled.
    unsigned keep_alive_count() const;
    /// How many exceptions worker threads have caught and dropped.
    unsigned dropped_exception_count() const;

    struct impl;

private:
    std::unique_ptr<impl> pimpl;
};

}  // namespace vrk
