// Helpers shared by the headset tests: a private settings directory per test
// program, a recorder of the link's events, and a probe of the link's state.
#pragma once

#include <gtest/gtest.h>

#include <boost/signals2/connection.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/events.hpp"
#include "framework/system_i.hpp"

namespace eeg_test {

using namespace std::chrono_literals;

/// Points the settings store at a fresh directory before any test runs and
/// leaves it there (the store writes once more at exit; a removed directory
/// just makes that write fail quietly).
class settings_environment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::string dir_;
};

/// Puts every serial setting back to its default.
void reset_settings();

/// Records what a link emits. The recorder's state outlives the recorder
/// while a slot call is running (the slot tracks it), so a link that still
/// emits on a worker thread after the recorder is gone calls nothing.
///
/// Threads: the slot runs on the emitting thread; the accessors lock.
class recorder {
public:
    struct entry {
        const void* sender;
        vrk::event_ptr event;
    };

    explicit recorder(vrk::system_i& source);

    std::vector<entry> entries() const;
    std::size_t size() const;

    template <class E>
    std::vector<const E*> all() const {
        std::vector<const E*> out;
        for (const entry& e : entries()) {
            if (e.event->dynamic_type() == E::static_type()) {
                out.push_back(static_cast<const E*>(e.event.get()));
            }
        }
        return out;
    }

    template <class E>
    std::size_t count() const {
        return all<E>().size();
    }

    /// Waits until `done(entries)` holds; false on timeout.
    bool wait(const std::function<bool(const std::vector<entry>&)>& done,
              std::chrono::milliseconds timeout) const;

    template <class E>
    bool wait_count(std::size_t n, std::chrono::milliseconds timeout = 5000ms) const {
        return wait(
            [n](const std::vector<entry>& es) {
                std::size_t c = 0;
                for (const entry& e : es) {
                    if (e.event->dynamic_type() == E::static_type())
                        ++c;
                }
                return c >= n;
            },
            timeout);
    }

    /// Called in the slot, on the emitting thread, for each event (before it
    /// is recorded).
    void on_each(std::function<void(const vrk::event_ptr&)> hook);

private:
    struct shared {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<entry> entries;
        std::function<void(const vrk::event_ptr&)> hook;
    };
    std::shared_ptr<shared> state_;
    boost::signals2::scoped_connection connection_;
};

/// Runs `f` inside the link's strand (so between two of its reactions) and
/// returns its result.
template <class Link, class F>
auto on_strand(Link& link, F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(f);
    auto result = task.get_future();
    link.strand.post([&task] { task(); });
    return result.get();
}

/// Polls `condition` until it holds; false on timeout.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms);

}  // namespace eeg_test
