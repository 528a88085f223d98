/*
 * Tests vrk::system_i, an object that receives events through post, which queues a delivery on its
 * io_service that later calls process. It also relays events emitted through event_signal to
 * subscribed listeners. Most tests use a recorder on a service that the test thread polls, so
 * deliveries run only when polled. Others use the worker runtime, whose threads run deliveries
 * concurrently. The tests check that post needs a shared_ptr owner, that deliveries for a
 * destroyed object are dropped, that one object's deliveries never overlap, and how sender
 * addresses stop relays from looping back.
 */
#include "framework/system_i.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/make_shared.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime.hpp"

namespace {

// Counts ev_probe deletions, so tests can tell when the last owner of an event let go.
std::atomic<int> probes_deleted{0};

struct ev_probe : EV_MSG_BASE, boost::statechart::event<ev_probe> {
    ev_probe() = default;
    ev_probe(const ev_probe&) = default;
    ~ev_probe() override { ++probes_deleted; }
};

// Counts process calls across every recorder; reset in SetUp.
std::atomic<int> recorder_calls{0};

// An active object that records what it processes (the event's address,
// not a counted pointer, so it never extends an event's life).
struct recorder : vrk::system_i {
    explicit recorder(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    // Records only the address and then runs hook if one is set, which tests use to act from
    // inside processing.
    void process(vrk::event_ptr ev) override {
        ++recorder_calls;
        seen.push_back(ev.get());
        if (hook) {
            hook(ev);
        }
    }
    // The system_i base address, which the tests pass as the sender of emitted events.
    const void* self() const { return static_cast<const vrk::system_i*>(this); }

    std::vector<const void*> seen;
    std::function<void(const vrk::event_ptr&)> hook;
};

vrk::event_ptr probe() {
    return vrk::event_ptr(new ev_probe);
}

// Waits until `done` holds or a generous limit passes.
bool eventually(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SystemI : public ::testing::Test {
protected:
    // Resets the global counters, which would otherwise carry over from earlier tests.
    void SetUp() override {
        probes_deleted = 0;
        recorder_calls = 0;
    }
    boost::shared_ptr<recorder> make() { return boost::make_shared<recorder>(ios); }

    boost::asio::io_service ios;
};

TEST_F(SystemI, PostToAnObjectNoSharedPtrOwnsThrowsAndQueuesNothing) {
    recorder on_stack(ios);
    // The recorder has no shared_ptr owner, so post throws bad_weak_ptr before queuing anything,
    // and the probe, owned only by the temporary, is deleted.
    EXPECT_THROW(on_stack.post(probe()), boost::bad_weak_ptr);
    EXPECT_EQ(ios.poll(), 0u);
    EXPECT_EQ(probes_deleted.load(), 1);
}

TEST_F(SystemI, PostQueuesAndDeliversTheSameEventLater) {
    auto r = make();
    vrk::event_ptr ev = probe();
    r->post(ev);
    // post does not call process directly; the single delivery runs in poll.
    EXPECT_TRUE(r->seen.empty());
    EXPECT_EQ(ios.poll(), 1u);
    EXPECT_EQ(r->seen, std::vector<const void*>{ev.get()});
}

TEST_F(SystemI, PostFromInsideProcessIsProcessedAfterItReturns) {
    auto r = make();
    std::vector<std::string> log;
    vrk::event_ptr second = probe();
    r->hook = [&](const vrk::event_ptr& ev) {
        // Both events arrive through the same hook, so it tells the second apart by pointer.
        if (ev == second) {
            log.push_back("second");
            return;
        }
        log.push_back("first-begin");
        r->post(second);
        log.push_back("first-end");
    };
    r->post(probe());
    ios.poll();
    // The nested post is delivered only after the first process has returned.
    EXPECT_EQ(log, (std::vector<std::string>{"first-begin", "first-end", "second"}));
}

TEST_F(SystemI, DeliveriesQueuedForADestroyedObjectAreDropped) {
    auto r = make();
    for (int i = 0; i < 3; ++i) {
        r->post(probe());
    }
    r.reset();
    EXPECT_EQ(probes_deleted.load(), 0);  // the queue keeps the events alive
    // All three deliveries still run in poll but find the recorder gone, so none calls process and
    // each releases its event.
    EXPECT_EQ(ios.poll(), 3u);
    EXPECT_EQ(recorder_calls.load(), 0);
    EXPECT_EQ(probes_deleted.load(), 3);
}

TEST_F(SystemI, NothingReachesAnObjectOnTheWorkerRuntimeAfterItsLastOwnerLetsGo) {
    struct tally {
        std::atomic<int> processed{0};
        std::atomic<bool> processing{false};
        std::atomic<bool> destroyed{false};
        std::atomic<bool> destroyed_while_processing{false};
        std::atomic<bool> owners_gone{false};
    } t;  // outlives the runtime's threads
    vrk::runtime rt;
    struct counter : vrk::system_i {
        counter(boost::asio::io_service& ios, tally& t) : vrk::system_i(ios), t(t) {}
        ~counter() override {
            t.destroyed_while_processing = t.processing.load();
            t.destroyed = true;
        }
        void process(vrk::event_ptr) override {
            t.processing = true;
            if (++t.processed == 1) {
                // Hold the first delivery until every other owner has let
                // go: it is then the last owner, and the other posts wait
                // in the strand behind it.
                eventually([this] { return t.owners_gone.load(); });
            }
            t.processing = false;
        }
        tally& t;
    };
    auto target = boost::make_shared<counter>(rt.service(), t);
    constexpr int posts = 20000;
    // The poster's copy of target keeps the counter alive until all 20000 posts are made, and is
    // then dropped.
    std::thread poster([target]() mutable {
        for (int i = 0; i < posts; ++i) {
            target->post(probe());
        }
        target.reset();
    });
    ASSERT_TRUE(eventually([&] { return t.processed.load() > 0; }));
    // The test thread lets go only once the first delivery is running.
    target.reset();
    poster.join();
    // Releases the first delivery; it returns as the last owner, and each delivery waiting behind
    // it must find the counter destroyed.
    t.owners_gone = true;
    ASSERT_TRUE(eventually([&] { return probes_deleted.load() == posts; }));
    EXPECT_TRUE(t.destroyed.load());
    // The destructor must run only after process has returned.
    EXPECT_FALSE(t.destroyed_while_processing.load());
    EXPECT_EQ(t.processed.load(), 1);  // the rest were dropped
}

TEST_F(SystemI, DeliveriesToOneObjectNeverOverlapOnTheWorkerRuntime) {
    vrk::runtime rt;
    struct serial : vrk::system_i {
        explicit serial(boost::asio::io_service& ios) : vrk::system_i(ios) {}
        void process(vrk::event_ptr) override {
            // exchange reports whether another delivery was already inside process.
            if (busy.exchange(true)) {
                overlapped = true;
            }
            ++count;  // plain int: the strand is its only guard
            busy = false;
            ++done;
        }
        std::atomic<bool> busy{false};
        std::atomic<bool> overlapped{false};
        std::atomic<int> done{0};
        int count = 0;
    };
    auto target = boost::make_shared<serial>(rt.service());
    constexpr int per_thread = 5000;
    std::vector<std::thread> posters;
    // Two threads post 5000 each at the same time, all to the same object.
    for (int t = 0; t < 2; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < per_thread; ++i) {
                target->post(probe());
            }
        });
    }
    for (auto& t : posters) {
        t.join();
    }
    ASSERT_TRUE(eventually([&] { return target->done.load() == 2 * per_thread; }));
    EXPECT_FALSE(target->overlapped.load());
    // Every increment of the unguarded count must survive.
    EXPECT_EQ(target->count, 2 * per_thread);
}

// On the worker runtime a post from inside the object's own processing takes
// a shorter way through the service; it must still wait until the posting
// delivery has returned, arrive exactly once, and leave room for what other
// threads post meanwhile.
TEST_F(SystemI, SelfPostsOnTheWorkerRuntimeRunAfterThePosterReturnsOnceEach) {
    vrk::runtime rt;
    constexpr int links = 3000;
    struct chain : vrk::system_i {
        explicit chain(boost::asio::io_service& ios) : vrk::system_i(ios) {}
        void process(vrk::event_ptr ev) override {
            if (busy.exchange(true)) {
                overlapped = true;
            }
            // Probes come from the outside poster; every other event is a chain link.
            if (ev->dynamic_type() == ev_probe::static_type()) {
                ++outside;
            } else {
                // Link n posts link n+1 to itself, up to link 2999, so the chain advances by
                // self-posts alone.
                const int link = static_cast<const ev_msg_update_raw&>(*ev).value;
                if (link != next) {
                    out_of_order = true;
                }
                next = link + 1;
                if (link + 1 < links) {
                    post(vrk::event_ptr(new ev_msg_update_raw(link + 1)));
                    // If post had run the next link at once, next would already have moved past
                    // link + 1.
                    if (next != link + 1) {
                        processed_within_post = true;
                    }
                }
            }
            busy = false;
            ++done;
        }
        std::atomic<bool> busy{false};
        std::atomic<bool> overlapped{false};
        std::atomic<int> done{0};
        int next = 0;  // the strand is its only guard, as for the flags below
        int outside = 0;
        bool out_of_order = false;
        bool processed_within_post = false;
    };
    auto target = boost::make_shared<chain>(rt.service());
    constexpr int from_outside = 2000;
    target->post(vrk::event_ptr(new ev_msg_update_raw(0)));
    std::thread poster([&] {
        for (int i = 0; i < from_outside; ++i) {
            target->post(probe());
        }
    });
    poster.join();
    // 3000 links plus 2000 probes.
    ASSERT_TRUE(eventually([&] { return target->done.load() == links + from_outside; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more may come
    EXPECT_EQ(target->done.load(), links + from_outside);
    EXPECT_EQ(target->next, links);
    EXPECT_EQ(target->outside, from_outside);
    EXPECT_FALSE(target->overlapped.load());
    EXPECT_FALSE(target->out_of_order);
    EXPECT_FALSE(target->processed_within_post);
}

TEST_F(SystemI, ListenerDestroyedWhileSubscribedIsSkipped) {
    auto emitter = make();
    auto listener = make();
    emitter->subscribe(listener);
    int other_calls = 0;
    emitter->connect_slot([&](const void*, const vrk::event_ptr&) { ++other_calls; });

    // event_signal calls the connected slot at once and queues one delivery for the listener.
    emitter->event_signal(emitter->self(), probe());
    EXPECT_EQ(other_calls, 1);
    EXPECT_EQ(ios.poll(), 1u);  // relayed to the listener
    EXPECT_EQ(recorder_calls.load(), 1);

    // With the listener gone, the emitter skips it.
    listener.reset();
    emitter->event_signal(emitter->self(), probe());
    EXPECT_EQ(other_calls, 2);
    EXPECT_EQ(ios.poll(), 0u);  // nothing posted on behalf of the dead listener
    EXPECT_EQ(recorder_calls.load(), 1);
}

TEST_F(SystemI, ListenerDestroyedWhileAnotherThreadEmits) {
    auto emitter = make();
    auto listener = make();
    emitter->subscribe(listener);
    std::atomic<bool> stop{false};
    std::atomic<int> emitted{0};
    std::thread worker([&] {
        while (!stop.load()) {
            emitter->event_signal(emitter->self(), probe());
            ++emitted;
        }
    });
    ASSERT_TRUE(eventually([&] { return emitted.load() > 100; }));
    listener.reset();  // may leave the last owner to a slot call on the worker
    const int after = emitted.load();
    // Emission must keep going after the listener is destroyed.
    ASSERT_TRUE(eventually([&] { return emitted.load() > after + 100; }));
    stop = true;
    worker.join();
    int later_calls = 0;  // the emitter is unaffected
    emitter->connect_slot([&](const void*, const vrk::event_ptr&) { ++later_calls; });
    emitter->event_signal(emitter->self(), probe());
    EXPECT_EQ(later_calls, 1);
    ios.poll();  // every queued delivery finds the listener gone
    // No queued delivery reached process.
    EXPECT_EQ(recorder_calls.load(), 0);
}

TEST_F(SystemI, OnEventWithItselfAsSenderDoesNothing) {
    auto r = make();
    int reemitted = 0;
    r->connect_slot([&](const void*, const vrk::event_ptr&) { ++reemitted; });
    // An event whose sender is the object itself is neither posted nor emitted again.
    r->on_event(r->self(), probe());
    EXPECT_EQ(ios.poll(), 0u);
    EXPECT_EQ(reemitted, 0);
}

TEST_F(SystemI, RelayPostsAndReemitsWithTheFirstSender) {
    auto emitter = make();
    auto relay = make();
    auto end = make();
    emitter->subscribe(relay);
    relay->subscribe(end);
    std::vector<const void*> senders;
    // Records the senders of the relay's re-emission, which happens inside the emitter's
    // event_signal.
    relay->connect_slot([&](const void* s, const vrk::event_ptr&) { senders.push_back(s); });

    vrk::event_ptr ev = probe();
    emitter->event_signal(emitter->self(), ev);
    // The relay re-emits with the emitter, not itself, as sender.
    EXPECT_EQ(senders, std::vector<const void*>{emitter->self()});
    // One delivery for the relay and one for end; the emitter is subscribed to nothing, so it gets
    // none.
    EXPECT_EQ(ios.poll(), 2u);
    EXPECT_EQ(relay->seen, std::vector<const void*>{ev.get()});
    EXPECT_EQ(end->seen, std::vector<const void*>{ev.get()});
    EXPECT_TRUE(emitter->seen.empty());
}

TEST_F(SystemI, EventTravellingARingStopsAtItsFirstSender) {
    auto a = make();
    auto b = make();
    a->subscribe(b);
    b->subscribe(a);
    // b re-emits with a as sender, so a ignores its copy and the ring stops after one delivery.
    a->event_signal(a->self(), probe());
    EXPECT_EQ(ios.poll(), 1u);
    EXPECT_EQ(b->seen.size(), 1u);
    EXPECT_TRUE(a->seen.empty());
}

TEST_F(SystemI, SameEventPostedToTwoObjectsIsOneObjectReleasedAfterTheLater) {
    auto a = make();
    auto b = make();
    int deleted_when_a_ran = -1;
    a->hook = [&](const vrk::event_ptr&) { deleted_when_a_ran = probes_deleted.load(); };
    {
        // Both queued deliveries share this one event.
        vrk::event_ptr ev = probe();
        a->post(ev);
        b->post(ev);
    }
    EXPECT_EQ(ios.poll_one(), 1u);
    // After a's delivery, b's delivery still holds the event; it is deleted only after b's
    // delivery runs.
    EXPECT_EQ(deleted_when_a_ran, 0);
    EXPECT_EQ(probes_deleted.load(), 0);
    EXPECT_EQ(ios.poll_one(), 1u);
    EXPECT_EQ(probes_deleted.load(), 1);
    ASSERT_EQ(a->seen.size(), 1u);
    EXPECT_EQ(a->seen, b->seen);
}

TEST_F(SystemI, EmittingWithNoSubscriberDoesNothing) {
    auto r = make();
    EXPECT_NO_THROW(r->event_signal(r->self(), probe()));
    EXPECT_EQ(ios.poll(), 0u);
    // With no subscriber, the event is deleted when event_signal returns.
    EXPECT_EQ(probes_deleted.load(), 1);
}

}  // namespace
