// eeg::act_online: the state in which the headset link holds the serial
// port. It opens and sets the configured port, keeps one read outstanding
// under a watchdog, decodes what arrives and reopens the port at once after a
// failed open, a failed read or 3 seconds without a completed read (on the
// steady clock, which no setting of the wall clock moves), without
// limit. It emits nothing of its own; only the decoder's readings go out.
//
//   entry ──► post ev_do_connect
//
//   ev_do_connect: read name and settings anew, open the port exclusively
//     (by its listed spelling when the name matches a listed port)
//     ├─ open fails ──────────────────────────► post ev_do_connect
//     └─ opened: baud, flow control, parity, stop bits, character size
//        (a setting the port refuses is skipped) ──► post ev_do_read
//
//   ev_do_read: new read cycle, due to complete within 3 s (its deadline);
//     arm the watchdog for that deadline unless a wait is already
//     outstanding; start one read (2048 B)
//     ├─ read completes: end cycle (the watchdog stays as it is)
//     │    ├─ bytes (or none): append, decode_frames ──► post ev_do_read
//     │    └─ error (also an abort we did not ask for):
//     │         close port ───────────────────────► post ev_do_connect
//     └─ watchdog wait completes (the wait is over):
//          ├─ no read cycle current (between two reads, or reconnecting):
//          │    nothing; the next read cycle arms it again
//          ├─ the current cycle's deadline is still ahead (reads completed
//          │    since the wait was armed): wait again, until that deadline
//          └─ deadline reached: end cycle, cancel read,
//               close port ───────────────────────► post ev_do_connect
//
//   exit: end cycle and watchdog wait, cancel the read, close the port; then
//         the watchdog (its wait cancelled), the accumulator and the port
//         are destroyed.
//
// So the port is still reopened 3 s after the last read completed, but a
// stream of reads costs one watchdog wait per 3 s rather than an arm and a
// cancellation (itself a completion through the strand) per read.
//
// Threads and guards:
// - Entry, the two reactions and an exit caused by an event run inside the
//   machine's strand. The exit at the link's destruction runs on the thread
//   that releases the last owner.
// - The read and watchdog completions are handed to the machine's strand
//   too, so they never run at the same time as a reaction, as each other or
//   as an exit on the strand. Each completion first locks a weak pointer to
//   the machine and does nothing if the machine is gone or going: while it
//   runs, it owns the machine, so the destructor cannot run beside it.
// - Each read cycle has a token that its read completion checks, and so has
//   each watchdog wait for its own completion. A read cycle ends when its
//   read completes or the watchdog gives up on it; a wait ends when it
//   completes; the exit ends both. A completion whose token is ended touches
//   nothing: neither the state, nor the port, nor the machine. So
//   completions of a left state, and a read that the watchdog has cancelled,
//   do nothing. When the deadline passes just as the read succeeds, the one
//   the strand runs first decides: the read (the watchdog then finds that
//   cycle ended, or the next one with its later deadline) or the watchdog
//   (the read then finds its cycle ended).
// - The port, the buffers, the watchdog and the deadline are used only under
//   these rules. The decoder runs inside the read completion and emits on
//   that thread.
#pragma once

#include <array>
#include <boost/asio/io_service.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>
#include <boost/system/error_code.hpp>
#include <boost/weak_ptr.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/events.hpp"
#include "headset/system.hpp"

namespace eeg {

/// The most one read asks for.
constexpr std::size_t read_buffer_size = 2048;

/// How long a read may take before the port is closed and opened again.
inline std::chrono::seconds watchdog_period() {
    return std::chrono::seconds(3);
}

struct act_online : sc::state<act_online, act_running> {
    /// Open and set the port (posted on entry and after every failure).
    struct ev_do_connect : EV_CMD_BASE, sc::event<ev_do_connect> {};
    /// Start one read cycle (posted once the port is set and after each read).
    struct ev_do_read : EV_CMD_BASE, sc::event<ev_do_read> {};

    using reactions =
        boost::mpl::list<sc::transition<ev_cmd_disconnect, act_offline>,
                         sc::custom_reaction<ev_do_connect>, sc::custom_reaction<ev_do_read>>;

    explicit act_online(my_context ctx);
    ~act_online();

    sc::result react(const ev_do_connect&);
    sc::result react(const ev_do_read&);

    /// Completion of the watchdog's wait (inside the strand, wait current).
    void on_watchdog(const boost::system::error_code& error);
    /// Completion of one read (inside the strand, cycle current).
    void on_read(const boost::system::error_code& error, std::size_t n);

    boost::asio::serial_port port;
    std::array<std::uint8_t, read_buffer_size> read_buffer;
    std::vector<std::uint8_t> accumulator;
    // On the steady clock: a wall clock set back must not stretch its wait.
    boost::asio::steady_timer watchdog;

private:
    // Shared by an asynchronous operation's completion and the state.
    struct token {
        bool ended = false;
    };

    void post_step(vrk::event_ptr step);
    void arm_watchdog();
    void close_quietly();
    void apply_line_settings();

    boost::weak_ptr<vrk::system_i> machine_;
    boost::asio::io_service::strand strand_;
    std::shared_ptr<token> cycle_;  // the current or last read cycle
    std::shared_ptr<token> wait_;   // the watchdog's outstanding wait, if any
    // When the current read cycle is due to complete, on the watchdog's
    // steady clock: cheap to read on every cycle, and no step of the wall
    // clock moves it.
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace eeg
