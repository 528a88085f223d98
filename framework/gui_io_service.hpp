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
//    executes what arrives while it runs, until nothing is pending (a poster
//    that outpaced the handlers from the very first tick would keep that run
//    going; in this program the first ticks see only a few events);
//  - may run nested inside a handler that holds a modal loop (the timer keeps
//    firing there). The nested run follows the same rule, and deliveries to
//    the active object whose handler is waiting run nested inside it, since
//    its strand lets the thread that already holds it through. When the modal
//    loop ends, the outer run goes on under the same rule.
//
// An exception that a handler lets out ends the run it escapes from (and every
// run it is nested in); the runner stays usable, and the next run takes the
// rest as if the run had returned at that moment.
//
// How: each run, however it ends, posts a numbered marker handler behind
// everything queued so far; a run stops when it executes the latest marker.
// The queue is FIFO, so that marker separates what was posted before the
// previous run ended from what came after. Older markers (left behind when a
// run ended by an exception before it reached its own) are skipped. Should
// the latest marker have been consumed by someone else running the service
// directly, or fail to post for lack of memory, the next run posts a fresh
// one first, so it still ends.
//
// Deliveries to active objects keep their place in this order because
// vrk::system_i::post hands them to the shared queue (see system_i.cpp).
#pragma once

#include <boost/asio/io_service.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/// The user-interface thread's I/O service. Built during static
/// initialisation ahead of every ordinary global (the application object
/// among them), destroyed after them.
extern boost::asio::io_service gui_io_service;

namespace vrk {

/// The per-tick run step for one I/O service that a single thread runs.
/// Not thread-safe: only the thread that runs the service calls run(); other
/// threads only post to the service. Nothing else should run the service;
/// if something does, the next run still ends (see above).
class tick_runner {
public:
    explicit tick_runner(boost::asio::io_service& ios);

    tick_runner(const tick_runner&) = delete;
    tick_runner& operator=(const tick_runner&) = delete;

    /// One run, by the rules above. Returns the number of handlers executed
    /// directly by this run (the runner's own markers and handlers of nested
    /// runs not counted). `ec` is set only when the service itself fails. An
    /// exception that a handler lets out passes through; the next run goes
    /// on.
    std::size_t run(boost::system::error_code& ec);

private:
    struct frame {
        bool marker_seen = false;  // the last handler executed was a marker
        bool latest_seen = false;  // ... and it was the latest one
    };
    // Shared with the queued markers, so a marker that outlives the runner
    // touches nothing freed.
    struct state {
        std::vector<frame*> frames;  // runs in progress, innermost last
        std::uint64_t latest = 0;    // number of the marker posted last
        bool latest_pending = false;
        bool drained_once = false;
    };

    static void on_marker(const std::shared_ptr<state>& st, std::uint64_t number);
    void post_marker();

    boost::asio::io_service& ios_;
    std::shared_ptr<state> state_;
};

/// One run of gui_io_service; what the application's timer calls each tick.
std::size_t run_gui_io_service(boost::system::error_code& ec);

}  // namespace vrk
