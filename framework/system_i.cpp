#include "framework/system_i.hpp"

#include <boost/bind/bind.hpp>
#include <utility>

#include "framework/runtime.hpp"

namespace vrk {

namespace {

// Hands a strand-wrapped delivery to the service as an ordinary handler.
// Posted straight from inside the same strand, the wrapped handler would
// count as a continuation, which Asio keeps on the posting thread's private
// queue until the running handler returns. That lets it overtake, or fall
// behind, handlers posted around it, and hides it from a run nested inside
// the running handler (a modal loop on the user-interface thread). A
// delivery therefore goes to the shared queue in posting order, except on
// the worker runtime's own threads (see post()).
template <class Handler>
struct queued_delivery {
    Handler handler;
    void operator()() { handler(); }
};

template <class Handler>
queued_delivery<Handler> as_queued(Handler h) {
    return queued_delivery<Handler>{std::move(h)};
}

}  // namespace

system_i::system_i(boost::asio::io_service& service) : ios(service), strand(service) {}

system_i::~system_i() = default;

void system_i::post(const event_ptr& ev) {
    boost::weak_ptr<system_i> weak;
    {
        // Throws bad_weak_ptr for an object that no shared_ptr owns.
        boost::shared_ptr<system_i> self = shared_from_this();
        weak = self;
    }
    auto delivery = strand.wrap(boost::bind(&system_i::deliver, weak, ev));
    if (runtime::on_worker_thread_of(ios)) {
        // Nothing runs the worker service nested, and its four threads keep
        // no order between posts anyway. So a post from inside this object's
        // strand (the headset link's step to itself) may stay a
        // continuation: the posting thread takes it up when its handler
        // returns, instead of waking another worker that would only find the
        // strand still held. Any other post from here is an ordinary one.
        ios.post(std::move(delivery));
    } else {
        ios.post(as_queued(std::move(delivery)));
    }
}

void system_i::deliver(boost::weak_ptr<system_i> self, const event_ptr& ev) {
    if (boost::shared_ptr<system_i> object = self.lock()) {
        object->process(ev);
    }
}

void system_i::on_event(const void* sender, const event_ptr& ev) {
    if (sender == static_cast<const void*>(this)) {
        return;
    }
    post(ev);
    event_signal(sender, ev);
}

boost::signals2::connection system_i::subscribe(boost::shared_ptr<system_i> listener) {
    using namespace boost::placeholders;
    signal_type::slot_type slot(boost::bind(&system_i::on_event, listener.get(), _1, _2));
    slot.track(listener);
    return connect_slot(slot);
}

boost::signals2::connection system_i::connect_slot(const signal_type::slot_type& slot) {
    return event_signal.connect(slot, boost::signals2::at_back);
}

}  // namespace vrk
