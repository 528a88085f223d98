#include "headset/online.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <string>

#include "headset/decoder.hpp"
#include "headset/narrow.hpp"
#include "headset/ports.hpp"
#include "headset/serial_line.hpp"
#include "settings/config.hpp"

namespace eeg {

namespace {

using port_base = boost::asio::serial_port_base;

// Applies one Asio option from its stored number. A number outside the
// option's choices (Asio would refuse it too) or a value the driver refuses
// is skipped; the port keeps what it had for that option.
template <class Option>
void apply_choice(boost::asio::serial_port& port, int value) {
    if (value < 0 || value > 2) {
        return;  // not one of the option's three choices
    }
    boost::system::error_code ignored;
    port.set_option(Option(static_cast<typename Option::type>(value)), ignored);
}

void apply_character_size(boost::asio::serial_port& port, int bits) {
    if (bits < 5 || bits > 8) {
        return;
    }
    boost::system::error_code ignored;
    port.set_option(port_base::character_size(static_cast<unsigned>(bits)), ignored);
}

}  // namespace

act_online::act_online(my_context ctx)
    : my_base(ctx),
      port(outermost_context().ios),
      accumulator(),
      watchdog(outermost_context().ios),
      machine_(outermost_context().weak_from_this()),
      strand_(outermost_context().strand) {
    post_step(vrk::event_ptr(new ev_do_connect));
}

act_online::~act_online() {
    if (cycle_) {
        cycle_->ended = true;
    }
    if (wait_) {
        wait_->ended = true;
    }
    boost::system::error_code ignored;
    port.cancel(ignored);
    close_quietly();
    // Members go next: the watchdog (its wait is cancelled), the accumulator
    // with any undecoded bytes, the port.
}

void act_online::post_step(vrk::event_ptr step) {
    outermost_context().post(step);
}

void act_online::close_quietly() {
    boost::system::error_code ignored;
    close_port(port, ignored);
}

void act_online::apply_line_settings() {
    // Each value is read just before it is applied, in this order. Stop bits
    // go before the character size, so the device sees each intermediate
    // combination. Linux has no 1.5 stop bits: that value is refused.
    {
        boost::system::error_code ignored;
        set_baud_rate(port, conf::config().get_baud_rate(), ignored);
    }
    apply_choice<port_base::flow_control>(port, conf::config().get_flow_control());
    apply_choice<port_base::parity>(port, conf::config().get_parity());
    apply_choice<port_base::stop_bits>(port, conf::config().get_stop_bits());
    apply_character_size(port, conf::config().get_character_size());
}

sc::result act_online::react(const ev_do_connect&) {
    if (port.is_open()) {
        close_quietly();  // not reached in the cycle above; keeps a reopen clean
    }
    // The stored name may differ from the listed port in letter case or outer
    // blanks (the port check forgives both), but a device path is exact: open
    // the listed spelling. A name not listed (never, or not any more) is
    // tried as stored.
    const std::wstring stored = conf::config().get_port_name();
    const std::wstring device = listed_serial_port(stored).value_or(stored);
    const std::string name = wide_to_narrow(device, code_page_ansi);
    boost::system::error_code ec;
    open_port(port, name, ec);
    if (ec) {
        post_step(vrk::event_ptr(new ev_do_connect));
        return discard_event();
    }
    apply_line_settings();
    post_step(vrk::event_ptr(new ev_do_read));
    return discard_event();
}

sc::result act_online::react(const ev_do_read&) {
    auto current = std::make_shared<token>();
    cycle_ = current;
    deadline_ = std::chrono::steady_clock::now() + watchdog_period();
    if (!wait_) {
        arm_watchdog();
    }

    // The completion comes back through the strand and first makes sure the
    // machine, the state and this cycle are all still there.
    boost::weak_ptr<vrk::system_i> machine = machine_;
    act_online* self = this;
    port.async_read_some(boost::asio::buffer(read_buffer),
                         boost::asio::bind_executor(
                             strand_, [machine, current, self](
                                          const boost::system::error_code& error, std::size_t n) {
                                 const boost::shared_ptr<vrk::system_i> alive = machine.lock();
                                 if (!alive || current->ended) {
                                     return;
                                 }
                                 self->on_read(error, n);
                             }));
    return discard_event();
}

void act_online::arm_watchdog() {
    auto current = std::make_shared<token>();
    wait_ = current;
    boost::weak_ptr<vrk::system_i> machine = machine_;
    act_online* self = this;
    watchdog.expires_at(deadline_);
    watchdog.async_wait(boost::asio::bind_executor(
        strand_, [machine, current, self](const boost::system::error_code& error) {
            const boost::shared_ptr<vrk::system_i> alive = machine.lock();
            if (!alive || current->ended) {
                return;
            }
            self->on_watchdog(error);
        }));
}

void act_online::on_watchdog(const boost::system::error_code& error) {
    wait_->ended = true;
    wait_.reset();
    if (error || !cycle_ || cycle_->ended) {
        // Not an expiry, or no read outstanding: the next read cycle arms
        // the watchdog again.
        return;
    }
    if (std::chrono::steady_clock::now() < deadline_) {
        arm_watchdog();  // reads completed since this wait was armed
        return;
    }
    cycle_->ended = true;
    boost::system::error_code ignored;
    port.cancel(ignored);
    close_quietly();
    post_step(vrk::event_ptr(new ev_do_connect));
}

void act_online::on_read(const boost::system::error_code& error, std::size_t n) {
    // The watchdog is left as it is: at its expiry it looks at whichever
    // read cycle is current then.
    cycle_->ended = true;
    if (error) {
        // Our own cancellations end the cycle first and never get here, so
        // operation_aborted too is a read that failed: reopen.
        close_quietly();
        post_step(vrk::event_ptr(new ev_do_connect));
        return;
    }
    if (n > 0) {
        accumulator.insert(accumulator.end(), read_buffer.begin(),
                           read_buffer.begin() + static_cast<std::ptrdiff_t>(n));
        decode_frames(accumulator, outermost_context());
    }
    post_step(vrk::event_ptr(new ev_do_read));
}

}  // namespace eeg
