// gui_io_service: the I/O service of the user-interface thread, and the run
// step that the application's 100 ms timer calls once per tick.
//
// The service has no thread of its own. Other threads only post to it; its
// handlers execute on the user-interface thread, inside run(), one at a time
// in posting order.
//
// One run of a vrk::tick_runner:
//  - executes exactly the handlers that were posted before the previous run
//    returned and have not run yet; anything posted after that moment, by a
//    worker thread or by a handler of this run, waits for the next run. So a
//    handler posted between two ticks runs at the second tick after it was
//    posted, and one posted during a run runs at the next tick;
//  - never waits for a handler, and returns even while other threads keep
//    posting, so the message loop is never starved;
//  - until the service has first been found with nothing pending, a run also
//    executes what arrives while it runs, until nothing is pending;
//  - may run nested inside a handler that holds a modal loop (the timer keeps
//    firing there). The nested run follows the same rule, and deliveries to
//    the active object whose handler is waiting run nested inside it, since
//    its strand lets the thread that already holds it through. When the modal
//    loop ends, the outer run goes on under the same rule.
//
// How: each run that returns posts a marker handler behind everything queued
// so far; a run stops when it executes a marker. The queue is FIFO, so the
// marker separates what was posted before the return from what came after.
#pragma once

#include <boost/asio/io_service.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <vector>

/// The user-interface thread's I/O service. Built during static
/// initialisation ahead of every ordinary global (the application object
/// among them), destroyed after them.
extern boost::asio::io_service gui_io_service;

namespace vrk {

/// The per-tick run step for one I/O service that a single thread runs.
/// Not thread-safe: only the thread that runs the service calls run().
class tick_runner {
public:
    explicit tick_runner(boost::asio::io_service& ios);

    tick_runner(const tick_runner&) = delete;
    tick_runner& operator=(const tick_runner&) = delete;

    /// One run, by the rules above. Returns the number of handlers executed
    /// (the runner's own markers not counted). `ec` is set only when the
    /// service itself fails. An exception that a handler lets out passes
    /// through; the runner stays usable and the next run goes on.
    std::size_t run(boost::system::error_code& ec);

private:
    struct frame {
        bool marker_seen = false;
    };

    void on_marker();
    void post_marker();

    boost::asio::io_service& ios_;
    std::vector<frame*> frames_;  // runs in progress, innermost last
    bool drained_once_ = false;
};

/// One run of gui_io_service; what the application's timer calls each tick.
std::size_t run_gui_io_service(boost::system::error_code& ec);

}  // namespace vrk
