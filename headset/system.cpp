#include "headset/system.hpp"

#include "headset/emit.hpp"
#include "headset/ports.hpp"
#include "settings/config.hpp"

namespace eeg {

system::system() {
    initiate();
}

system::~system() {
    // Exit the states here, while the link (its signal, its strand) is still
    // whole; the base class would otherwise do it later.
    terminate();
}

void actions::report_stopped(const ev_cmd_stop&) {
    emit(outermost_context(), vrk::event_ptr(new ev_msg_stopped));
}

act_stopped::act_stopped(my_context ctx) : my_base(ctx) {}

act_running::act_running(my_context ctx) : my_base(ctx) {
    emit(outermost_context(), vrk::event_ptr(new ev_msg_started));
}

act_offline::act_offline(my_context ctx) : my_base(ctx) {
    emit(outermost_context(), vrk::event_ptr(new ev_msg_disconnected));
}

sc::result act_offline::react(const ev_cmd_connect&) {
    if (serial_port_exists(conf::config().get_port_name())) {
        return transit<act_online>();
    }
    emit(outermost_context(), vrk::event_ptr(new ev_msg_error_conf_port));
    return discard_event();
}

}  // namespace eeg
