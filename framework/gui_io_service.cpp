#include "framework/gui_io_service.hpp"

// Built before every global of default priority, so before the application
// object, whatever the link order.
__attribute__((init_priority(200))) boost::asio::io_service gui_io_service;

namespace vrk {

tick_runner::tick_runner(boost::asio::io_service& ios)
    : ios_(ios), state_(std::make_shared<state>()) {}

void tick_runner::on_marker(const std::shared_ptr<state>& st, std::uint64_t number) {
    const bool latest = number == st->latest;
    if (latest) {
        st->latest_pending = false;
    }
    // A marker always runs directly under the innermost run in progress.
    if (!st->frames.empty()) {
        st->frames.back()->marker_seen = true;
        st->frames.back()->latest_seen = latest;
    }
}

void tick_runner::post_marker() {
    const std::uint64_t number = state_->latest + 1;
    std::shared_ptr<state> st = state_;
    ios_.post([st, number] { on_marker(st, number); });
    // Only a marker that is really queued may bound a run. Should the post
    // throw, the marker still queued (if any) stays the boundary, or else the
    // next run finds none pending and posts one itself.
    state_->latest = number;
    state_->latest_pending = true;
}

std::size_t tick_runner::run(boost::system::error_code& ec) {
    ec = boost::system::error_code();
    if (ios_.stopped()) {
        ios_.restart();  // a service found empty stops itself; make it runnable again
    }
    state& st = *state_;
    if (st.drained_once && !st.latest_pending) {
        post_marker();  // lost the boundary: bound this run by what is queued now
    }

    frame current;
    st.frames.push_back(&current);
    // However the run ends, it leaves the boundary for the next one.
    struct finish {
        tick_runner& runner;
        ~finish() {
            runner.state_->frames.pop_back();
            try {
                runner.post_marker();
            } catch (...) {
                // Out of memory: the next run ends at the marker still
                // queued, or posts one itself.
            }
        }
    } on_exit{*this};

    const bool outermost = st.frames.size() == 1;
    std::size_t executed = 0;
    for (;;) {
        const std::size_t n = ios_.poll_one(ec);
        if (ec) {
            break;
        }
        if (n == 0) {
            // Nothing ready. At the outermost level that means nothing is
            // pending at all; a nested run has its waiting handler pending.
            if (outermost) {
                st.drained_once = true;
            }
            break;
        }
        if (current.marker_seen) {
            current.marker_seen = false;
            if (current.latest_seen && st.drained_once) {
                break;
            }
            continue;  // an older marker, or the first drain has not happened
        }
        ++executed;
    }
    return executed;
}

std::size_t run_gui_io_service(boost::system::error_code& ec) {
    static tick_runner runner(gui_io_service);
    return runner.run(ec);
}

}  // namespace vrk
