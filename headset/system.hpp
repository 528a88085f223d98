// eeg::system: the headset link. An active object on the worker runtime that
// is also a hierarchical state machine; the document drives it with
// ev_cmd_start and ev_cmd_connect and hears back only messages on its
// event_signal.
//
//   eeg::system (vrk::machine<system, actions>)
//   └─ actions
//      ├─ act_stopped  (initial)
//      │     ev_cmd_start ──────────────────────────────► act_running
//      └─ act_running  entry: emit ev_msg_started
//         │  ev_cmd_stop ─► [emit ev_msg_stopped] ──────► act_stopped
//         ├─ act_offline (initial)  entry: emit ev_msg_disconnected
//         │     ev_cmd_connect, configured port listed ─► act_online
//         │     ev_cmd_connect, not listed: emit ev_msg_error_conf_port, stay
//         └─ act_online  entry: build port and watchdog, post ev_do_connect
//               exit: cancel the read, close the port
//               ev_cmd_disconnect ──────────────────────► act_offline
//               ev_do_connect / ev_do_read: see headset/online.hpp
//
// Every other (state, event) pair drops the event. In particular a running
// link ignores ev_cmd_start, an online link ignores ev_cmd_connect (new
// settings take effect at its next reopen), and the two internal steps are
// dropped outside act_online.
//
// A return to act_stopped (only ev_cmd_stop leads there; nothing in the
// program posts it) emits ev_msg_stopped, after the running states have been
// left (so after the port has been closed), to pair with ev_msg_started. The
// first entry, at construction, and the destruction of the link emit nothing.
//
// Threads:
// - The constructor runs on the creating thread: it enters actions and
//   act_stopped and emits nothing.
// - Every reaction, entry and exit runs inside the machine's strand on a
//   worker thread, one event at a time, except that the destructor exits the
//   current states on whichever thread releases the last owner.
// - post() and subscribe() may be called from any thread once a
//   boost::shared_ptr owns the link. Slots on event_signal run synchronously
//   on the emitting worker thread and must only hand the event on.
#pragma once

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>

#include "framework/events.hpp"
#include "framework/machine.hpp"

namespace eeg {

namespace sc = boost::statechart;

struct actions;
struct act_stopped;
struct act_running;
struct act_offline;
struct act_online;

class system : public vrk::machine<system, actions> {
public:
    /// Binds the link to the worker runtime's I/O service (creating the
    /// runtime if need be) and enters act_stopped. Emits nothing.
    system();
    ~system() override;
};

struct actions : sc::simple_state<actions, system, act_stopped> {
    /// Action of the ev_cmd_stop transition, run between leaving
    /// act_running and entering act_stopped.
    void report_stopped(const ev_cmd_stop&);
};

struct act_stopped : sc::state<act_stopped, actions> {
    using reactions = sc::transition<ev_cmd_start, act_running>;
    explicit act_stopped(my_context ctx);
};

struct act_running : sc::state<act_running, actions, act_offline> {
    using reactions = sc::transition<ev_cmd_stop, act_stopped, actions, &actions::report_stopped>;
    explicit act_running(my_context ctx);
};

struct act_offline : sc::state<act_offline, act_running> {
    using reactions = sc::custom_reaction<ev_cmd_connect>;
    explicit act_offline(my_context ctx);

    /// The port check: goes online when the configured port name is among the
    /// listed serial ports, else emits ev_msg_error_conf_port and stays.
    sc::result react(const ev_cmd_connect&);
};

}  // namespace eeg

#include "headset/online.hpp"
