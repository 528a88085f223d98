// vrk::system_i: the base of every active object.
//
// An active object is bound to one I/O service and does all of its work in
// handlers on that service, one at a time, serialised by its own strand. Work
// reaches it as events posted with post(); it publishes events on
// event_signal, and listens to another object through subscribe().
//
// Threads: post(), on_event() and emitting on event_signal may be called from
// any thread. process() runs only inside the object's strand, on a thread
// that runs the object's I/O service. The object must be owned by a
// boost::shared_ptr before anything posts to it; queued deliveries hold it
// only weakly, so an object destroyed meanwhile simply drops them.
#pragma once

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>

#include "framework/events.hpp"

namespace vrk {

class system_i : public boost::enable_shared_from_this<system_i> {
public:
    /// Slots get the sender (the emitting object's system_i, as an opaque
    /// address never dereferenced) and the event.
    using signal_type = boost::signals2::signal<void(const void*, const event_ptr&)>;

    explicit system_i(boost::asio::io_service& ios);
    virtual ~system_i();

    system_i(const system_i&) = delete;
    system_i& operator=(const system_i&) = delete;

    /// Handles one event; runs inside the strand.
    virtual void process(event_ptr ev) = 0;

    /// Queues the event for this object and returns at once; never processes
    /// it within the call. Throws boost::bad_weak_ptr when no shared_ptr owns
    /// the object (nothing is queued then). The delivery joins the service's
    /// shared queue in posting order, also when posted from inside the
    /// object's own processing, so a run nested in that processing sees it.
    /// Only on a worker thread of vrk::runtime, whose service never runs
    /// nested and keeps no order between its threads, does a post from inside
    /// the object's own processing continue on the posting thread once the
    /// running handler has returned (still one pass through the strand).
    void post(const event_ptr& ev);

    /// The slot a subscription calls: posts an event from another object to
    /// this one and re-emits it, sender unchanged, on this object's signal.
    /// An event whose sender is this object is ignored, so an event that
    /// travels a ring of subscriptions stops where it started.
    void on_event(const void* sender, const event_ptr& ev);

    /// Subscribes the listener to this object's signal. The slot tracks the
    /// listener, so it lapses when the listener is destroyed.
    boost::signals2::connection subscribe(boost::shared_ptr<system_i> listener);

    /// Connects a slot at the end of the slot list.
    boost::signals2::connection connect_slot(const signal_type::slot_type& slot);

    /// The handler that post() queues: processes the event if the object
    /// still exists, drops it otherwise. Catches nothing: an exception from
    /// process() passes to whoever runs the service.
    static void deliver(boost::weak_ptr<system_i> self, const event_ptr& ev);

    boost::asio::io_service& ios;
    boost::asio::io_service::strand strand;
    signal_type event_signal;
};

}  // namespace vrk
