// Events: the only data that travels between active objects.
//
// Every event is a small immutable struct created on the heap and shared
// through vrk::event_ptr. Its reference count (from the statechart event base)
// is atomic, so an event made on a worker thread may be released on the
// user-interface thread. Receivers tell events apart by their statechart type
// identity (static_type() / dynamic_type()), never by name or C++ RTTI.
//
// An event type derives first from its category base (EV_CMD_BASE or
// EV_MSG_BASE), then from boost::statechart::event of itself, and carries its
// payload as signed 32-bit fields.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/event_base.hpp>
#include <cstdint>

namespace vrk {

/// Shared pointer to an immutable event; the only form in which events are
/// posted, processed and emitted.
using event_ptr = boost::intrusive_ptr<const boost::statechart::event_base>;

}  // namespace vrk

/// Category base of the command events.
struct EV_CMD_BASE {
    virtual ~EV_CMD_BASE() = default;
};

/// Category base of the message events.
struct EV_MSG_BASE {
    virtual ~EV_MSG_BASE() = default;
};

// Commands (document -> headset link).
struct ev_cmd_start : EV_CMD_BASE, boost::statechart::event<ev_cmd_start> {};
struct ev_cmd_connect : EV_CMD_BASE, boost::statechart::event<ev_cmd_connect> {};
struct ev_cmd_stop : EV_CMD_BASE, boost::statechart::event<ev_cmd_stop> {};
struct ev_cmd_disconnect : EV_CMD_BASE, boost::statechart::event<ev_cmd_disconnect> {};

// Messages without payload (headset link -> document).
struct ev_msg_started : EV_MSG_BASE, boost::statechart::event<ev_msg_started> {};
struct ev_msg_stopped : EV_MSG_BASE, boost::statechart::event<ev_msg_stopped> {};
struct ev_msg_disconnected : EV_MSG_BASE, boost::statechart::event<ev_msg_disconnected> {};
struct ev_msg_error_conf_port : EV_MSG_BASE, boost::statechart::event<ev_msg_error_conf_port> {};

// Messages that carry one reading. The layouts are identical; the type
// identity is what tells them apart.
#define VRK_VALUE_MESSAGE(name)                                 \
    struct name : EV_MSG_BASE, boost::statechart::event<name> { \
        name() = default;                                       \
        explicit name(std::int32_t v) : value(v) {}             \
        std::int32_t value = 0;                                 \
    }

VRK_VALUE_MESSAGE(ev_msg_update_noise);       // signal quality, 0..255
VRK_VALUE_MESSAGE(ev_msg_update_raw);         // raw wave sample, -32768..32767
VRK_VALUE_MESSAGE(ev_msg_update_attention);   // 0..255
VRK_VALUE_MESSAGE(ev_msg_update_meditation);  // 0..255

// Single-band messages: the document accepts them, nothing emits them.
VRK_VALUE_MESSAGE(ev_msg_update_delta);
VRK_VALUE_MESSAGE(ev_msg_update_theta);
VRK_VALUE_MESSAGE(ev_msg_update_low_alpha);
VRK_VALUE_MESSAGE(ev_msg_update_high_alpha);
VRK_VALUE_MESSAGE(ev_msg_update_low_beta);
VRK_VALUE_MESSAGE(ev_msg_update_high_beta);
VRK_VALUE_MESSAGE(ev_msg_update_low_gamma);
VRK_VALUE_MESSAGE(ev_msg_update_mid_gamma);

#undef VRK_VALUE_MESSAGE

/// All eight band powers of one reading, each an unsigned 24-bit value.
struct ev_msg_update_eeg_power : EV_MSG_BASE, boost::statechart::event<ev_msg_update_eeg_power> {
    std::int32_t delta = 0;
    std::int32_t theta = 0;
    std::int32_t low_alpha = 0;
    std::int32_t high_alpha = 0;
    std::int32_t low_beta = 0;
    std::int32_t high_beta = 0;
    std::int32_t low_gamma = 0;
    std::int32_t mid_gamma = 0;
};
