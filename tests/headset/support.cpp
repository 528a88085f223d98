/*
 * Implements the shared headset test helpers. settings_environment creates a temporary directory
 * and points the settings store at it; reset_settings writes back the serial defaults. The
 * recorder connects a slot that copies the hook under the lock, calls it outside the lock, then
 * appends the event and wakes waiters, while wait blocks on the same condition variable.
 * eventually polls a condition every 5 ms.
 */
#include "tests/headset/support.hpp"

#include <stdlib.h>

#include "settings/config.hpp"
#include "settings/testing.hpp"

namespace eeg_test {

void settings_environment::SetUp() {
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created directory's path.
    char tmpl[] = "/tmp/qv-headset-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    conf::testing::set_module_directory(dir_);
    // Reloading after the directory change makes the store read from the new, empty directory.
    conf::testing::reload();
}

void settings_environment::TearDown() {
    ::unlink((dir_ + "/configure.dat").c_str());
    ::rmdir(dir_.c_str());
}

void reset_settings() {
    conf::config_i& c = conf::config();
    c.set_port_name(L"");
    c.set_baud_rate(57600);
    c.set_flow_control(0);
    c.set_character_size(8);
    c.set_parity(0);
    c.set_stop_bits(0);
}

recorder::recorder(vrk::system_i& source) : state_(std::make_shared<shared>()) {
    std::weak_ptr<shared> weak = state_;
    vrk::system_i::signal_type::slot_type slot(
        [weak](const void* sender, const vrk::event_ptr& ev) {
            // Once the recorder's state is gone the call does nothing.
            std::shared_ptr<shared> s = weak.lock();
            if (!s) {
                return;
            }
            std::function<void(const vrk::event_ptr&)> hook;
            {
                std::lock_guard<std::mutex> guard(s->mutex);
                // The hook is copied and run outside the lock, so a hook may call on_each or the
                // accessors, which take the same mutex, without deadlocking.
                hook = s->hook;
            }
            if (hook) {
                hook(ev);
            }
            {
                std::lock_guard<std::mutex> guard(s->mutex);
                s->entries.push_back(entry{sender, ev});
            }
            s->changed.notify_all();
        });
    // track_foreign keeps the shared state alive for the length of a running slot call.
    connection_ = source.connect_slot(slot.track_foreign(weak));
}

std::vector<recorder::entry> recorder::entries() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->entries;
}

std::size_t recorder::size() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->entries.size();
}

bool recorder::wait(const std::function<bool(const std::vector<entry>&)>& done,
                    std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The predicate is rechecked under the lock on each wake-up and at timeout, whose result is
    // returned.
    return state_->changed.wait_for(lock, timeout, [&] { return done(state_->entries); });
}

void recorder::on_each(std::function<void(const vrk::event_ptr&)> hook) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->hook = std::move(hook);
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before any wait, so one already true returns at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace eeg_test
