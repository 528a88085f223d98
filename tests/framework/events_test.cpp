/*
 * Tests the event types used by vrk::event_ptr. intrusive_from_this returns the same object when a
 * counted pointer already holds it. Otherwise it returns a fresh copy that keeps every field and
 * the dynamic type and outlives the source. Each event type has its own identity even when layouts
 * match, and the category bases sit at the start of the object. The reference count is shared
 * across threads, and the event is deleted exactly once.
 */
#include "framework/events.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because the last release, and so the destructor, may run on any worker thread.
std::atomic<int> probes_deleted{0};

// An event that reports its deletion.
struct ev_probe : EV_MSG_BASE, boost::statechart::event<ev_probe> {
    ~ev_probe() override { ++probes_deleted; }
};

ev_msg_update_eeg_power sample_power() {
    // Each field gets a distinct value, so a clone that drops or swaps a field fails one of the
    // checks below.
    ev_msg_update_eeg_power e;
    e.delta = 1;
    e.theta = 2;
    e.low_alpha = 3;
    e.high_alpha = 4;
    e.low_beta = 5;
    e.high_beta = 6;
    e.low_gamma = 7;
    e.mid_gamma = 16777215;
    return e;
}

TEST(Events, IntrusiveFromThisOnAHeldEventGivesTheSameObject) {
    vrk::event_ptr held(new ev_msg_update_eeg_power(sample_power()));
    vrk::event_ptr again = held->intrusive_from_this();
    EXPECT_EQ(again.get(), held.get());
}

TEST(Events, CloneCopiesEveryFieldAndIdentityAndOutlivesTheOriginal) {
    // No counted pointer holds `original`, so intrusive_from_this clones.
    auto* original = new ev_msg_update_eeg_power(sample_power());
    vrk::event_ptr clone = original->intrusive_from_this();
    ASSERT_NE(clone.get(), original);
    EXPECT_EQ(clone->dynamic_type(), ev_msg_update_eeg_power::static_type());
    // The original is deleted before the clone is read, showing that the clone holds its own copy
    // of the fields.
    delete original;
    const auto& c = static_cast<const ev_msg_update_eeg_power&>(*clone);
    EXPECT_EQ(c.delta, 1);
    EXPECT_EQ(c.theta, 2);
    EXPECT_EQ(c.low_alpha, 3);
    EXPECT_EQ(c.high_alpha, 4);
    EXPECT_EQ(c.low_beta, 5);
    EXPECT_EQ(c.high_beta, 6);
    EXPECT_EQ(c.low_gamma, 7);
    EXPECT_EQ(c.mid_gamma, 16777215);
}

TEST(Events, IntrusiveFromThisOnAnUnheldEventLeavesItUntouched) {
    const ev_msg_update_raw on_stack(-32768);  // a negative sample stays negative
    vrk::event_ptr a = on_stack.intrusive_from_this();
    vrk::event_ptr b = on_stack.intrusive_from_this();
    EXPECT_NE(a.get(), &on_stack);
    EXPECT_NE(a.get(), b.get());  // each call makes its own copy
    EXPECT_EQ(static_cast<const ev_msg_update_raw&>(*a).value, -32768);
    EXPECT_EQ(on_stack.value, -32768);
    a.reset();
    EXPECT_EQ(static_cast<const ev_msg_update_raw&>(*b).value, -32768);
}

TEST(Events, SameLayoutDifferentTypesHaveDistinctIdentities) {
    const std::vector<vrk::event_ptr> events = {
        vrk::event_ptr(new ev_msg_update_noise(1)),
        vrk::event_ptr(new ev_msg_update_raw(1)),
        vrk::event_ptr(new ev_msg_update_attention(1)),
        vrk::event_ptr(new ev_msg_update_meditation(1)),
        vrk::event_ptr(new ev_msg_update_delta(1)),
        vrk::event_ptr(new ev_cmd_start),
        vrk::event_ptr(new ev_cmd_connect),
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        for (std::size_t j = 0; j < events.size(); ++j) {
            // Compares every ordered pair: identities match only on the diagonal. Several of these
            // types carry a single int, so this checks the type and not the layout.
            EXPECT_EQ(events[i]->dynamic_type() == events[j]->dynamic_type(), i == j)
                << i << " vs " << j;
        }
    }
    EXPECT_EQ(events[1]->dynamic_type(), ev_msg_update_raw::static_type());
}

TEST(Events, CategoryBasesComeFirst) {
    ev_cmd_connect cmd;
    ev_msg_update_raw msg(3);
    // Casting to the category base leaves the address unchanged, so the base subobject starts at
    // offset zero.
    EXPECT_EQ(static_cast<void*>(static_cast<EV_CMD_BASE*>(&cmd)), static_cast<void*>(&cmd));
    EXPECT_EQ(static_cast<void*>(static_cast<EV_MSG_BASE*>(&msg)), static_cast<void*>(&msg));
}

TEST(Events, CountIsAtomicAcrossThreadsAndTheEventIsDeletedOnce) {
    probes_deleted = 0;
    vrk::event_ptr shared(new ev_probe);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by value, each thread holds its own counted reference; the four threads copy
        // and release 40000 times between them.
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) {
                vrk::event_ptr copy = shared;
            }
        });
    }
    shared.reset();  // the last release happens on one of the threads
    for (auto& t : threads) {
        t.join();
    }
    // The count must not underflow or double-release, so the destructor runs exactly once.
    EXPECT_EQ(probes_deleted.load(), 1);
}

}  // namespace
