// vrk::machine<M, S>: an active object that is also a hierarchical state
// machine (Boost.Statechart) with outermost state S.
//
// Every event delivered to the object is handed to the state machine. States
// reach their machine as the outermost context and post further events to it
// with post(); such an event waits in the I/O service like any other and is
// processed after the current reaction has returned.
//
// Threads: process() runs inside the object's strand, so reactions never
// overlap. The state machine and its states are not safe for concurrent use:
// code outside the strand must only post().
//
// The most derived class calls initiate() at the end of its constructor.
// Entry actions then run before any shared_ptr owns the machine: they may
// emit, but must not post. It calls terminate() first thing in its
// destructor, so the states are exited (innermost first) while the whole
// machine still exists and their destructors may still use it, e.g. emit on
// event_signal. Left to the state_machine base, the states would be exited
// after M is gone, and any state destructor that reaches outermost_context()
// would touch a destroyed object (Boost's checked downcast aborts there in
// debug builds). The active-object part goes last.
//
// Exceptions: the machine uses null_exception_translator, so an exception
// from a reaction or entry action terminates the machine and leaves
// process(). Nothing here catches it: a worker thread of vrk::runtime drops
// it and goes on; on the user-interface service it passes out of
// vrk::tick_runner::run to the timer procedure, which drops it.
#pragma once

#include <boost/statechart/null_exception_translator.hpp>
#include <boost/statechart/state_machine.hpp>
#include <memory>

#include "framework/runtime.hpp"
#include "framework/system_i.hpp"

namespace vrk {

template <class M, class S>
class machine
    : public system_i,
      public boost::statechart::state_machine<M, S, std::allocator<void>,
                                              boost::statechart::null_exception_translator> {
public:
    /// Binds the object to the worker runtime's I/O service, creating the
    /// runtime if it does not exist yet.
    machine() : system_i(runtime::get_io_service()) {}
    /// Binds the object to the given service (tests).
    explicit machine(boost::asio::io_service& service) : system_i(service) {}

    ~machine() override = default;

    void process(event_ptr ev) override { this->process_event(*ev); }

    /// Posts an event that may live on the stack: a heap copy is posted
    /// unless a counted pointer already holds it.
    virtual void post(const boost::statechart::event_base& ev) {
        system_i::post(ev.intrusive_from_this());
    }

    /// Posts an event to this machine; how a state posts to its own machine.
    virtual void post(const event_ptr& ev) { system_i::post(ev); }
};

}  // namespace vrk
