#include "framework/system_i.hpp"

#include <boost/bind/bind.hpp>

namespace vrk {

system_i::system_i(boost::asio::io_service& service) : ios(service), strand(service) {}

system_i::~system_i() = default;

void system_i::post(const event_ptr& ev) {
    boost::weak_ptr<system_i> weak;
    {
        // Throws bad_weak_ptr for an object that no shared_ptr owns.
        boost::shared_ptr<system_i> self = shared_from_this();
        weak = self;
    }
    ios.post(strand.wrap(boost::bind(&system_i::deliver, weak, ev)));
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
