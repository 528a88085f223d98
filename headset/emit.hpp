// Emitting a message event on the headset link's signal.
//
// Threads: called by the link's reactions (on its strand) and by its read
// completion (also handed to the strand); the signal runs every slot
// synchronously on the calling thread.
#pragma once

#include "framework/events.hpp"
#include "framework/system_i.hpp"

namespace eeg {

/// Emits `ev` on the link's event_signal with the link itself as sender.
inline void emit(vrk::system_i& link, const vrk::event_ptr& ev) {
    link.event_signal(static_cast<const void*>(&link), ev);
}

}  // namespace eeg
