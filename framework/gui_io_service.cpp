#include "framework/gui_io_service.hpp"

// Built before every global of default priority, so before the application
// object, whatever the link order.
__attribute__((init_priority(200))) boost::asio::io_service gui_io_service;

namespace vrk {

tick_runner::tick_runner(boost::asio::io_service& ios) : ios_(ios) {}

void tick_runner::on_marker() {
    // The marker runs directly under the innermost run in progress.
    if (!frames_.empty()) {
        frames_.back()->marker_seen = true;
    }
}

void tick_runner::post_marker() {
    ios_.post([this] { on_marker(); });
}

std::size_t tick_runner::run(boost::system::error_code& ec) {
    ec = boost::system::error_code();
    if (ios_.stopped()) {
        ios_.restart();  // a service found empty stops itself; make it runnable again
    }

    frame current;
    frames_.push_back(&current);
    struct pop_frame {
        std::vector<frame*>& frames;
        ~pop_frame() { frames.pop_back(); }
    } pop{frames_};

    const bool outermost = frames_.size() == 1;
    std::size_t executed = 0;
    for (;;) {
        const std::size_t n = ios_.poll_one(ec);
        if (ec) {
            return executed;
        }
        if (n == 0) {
            // Nothing ready. At the outermost level that means nothing is
            // pending at all; a nested run has its waiting handler pending.
            if (outermost) {
                drained_once_ = true;
            }
            break;
        }
        if (current.marker_seen) {
            current.marker_seen = false;
            if (drained_once_) {
                break;
            }
            continue;
        }
        ++executed;
    }
    post_marker();
    return executed;
}

std::size_t run_gui_io_service(boost::system::error_code& ec) {
    static tick_runner runner(gui_io_service);
    return runner.run(ec);
}

}  // namespace vrk
