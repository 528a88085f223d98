#include "framework/gui_io_service.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/mpl/list.hpp>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/system.hpp"

// Armed by a test, the next allocation on the arming thread fails. A handler
// posted from outside a run of the io_service gets its memory from here, so
// this is how a test makes such a post fail.
thread_local bool fail_next_allocation = false;

void* operator new(std::size_t size) {
    if (fail_next_allocation) {
        fail_next_allocation = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// Not inlined, so the compiler does not pair the free() with a new
// expression and warn about a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ::operator delete(p);
}

namespace {

// A document-like active object: records each reading with the nesting depth
// of the delivery that saw it, and runs `on_error` (a stand-in for a modal
// dialog) when it receives ev_msg_error_conf_port.
struct doc : vrk::system<doc> {
    using reactions = boost::mpl::list<ev_msg_update_raw, ev_msg_error_conf_port>;

    explicit doc(boost::asio::io_service& ios, std::vector<std::string>& log)
        : vrk::system<doc>(ios), log(log) {}

    void react(const ev_msg_update_raw& e) {
        log.push_back(name + std::to_string(e.value) + "@" + std::to_string(depth));
        if (on_raw) {
            on_raw(e.value);
        }
    }
    void react(const ev_msg_error_conf_port&) {
        ++depth;
        if (on_error) {
            on_error();
        }
        --depth;
    }

    std::vector<std::string>& log;
    std::string name = "a";
    int depth = 0;
    std::function<void(int)> on_raw;
    std::function<void()> on_error;
};

vrk::event_ptr raw(int v) {
    return vrk::event_ptr(new ev_msg_update_raw(v));
}

class TickRunner : public ::testing::Test {
protected:
    // One run; fails the test if the service reports an error.
    std::size_t tick() {
        boost::system::error_code ec;
        const std::size_t n = runner.run(ec);
        EXPECT_FALSE(ec) << ec.message();
        return n;
    }
    // Brings the service past its first drain, so the per-tick rule holds.
    void drain_first() { ASSERT_EQ(tick(), 0u); }

    void post_log(const std::string& entry) {
        ios.post([this, entry] { log.push_back(entry); });
    }

    boost::asio::io_service ios;
    vrk::tick_runner runner{ios};
    std::vector<std::string> log;
};

TEST_F(TickRunner, RunWithNothingPendingReturnsAtOnce) {
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(tick(), 0u);
    post_log("x");
    tick();
    tick();
    EXPECT_EQ(log, std::vector<std::string>{"x"});
    EXPECT_EQ(tick(), 0u);
}

TEST_F(TickRunner, BeforeTheFirstDrainARunAlsoTakesWhatArrivesWhileItRuns) {
    // A chain of handlers, each posting the next: all run in the very first
    // run, since the service has not yet been without a pending handler.
    ios.post([this] {
        log.push_back("1");
        ios.post([this] {
            log.push_back("2");
            post_log("3");
        });
    });
    EXPECT_EQ(tick(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));

    // From now on a handler posted during a run waits for the next run.
    ios.post([this] {
        log.push_back("4");
        post_log("5");
    });
    tick();  // "4" was posted after the previous run returned: not yet
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(log.back(), "4");
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(log.back(), "5");
}

TEST_F(TickRunner, HandlerPostedBetweenTicksRunsAtTheSecondTick) {
    drain_first();
    std::thread worker([this] { post_log("w"); });
    worker.join();
    EXPECT_EQ(tick(), 0u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"w"});
}

TEST_F(TickRunner, SelfRepostingHandlerRunsOncePerTickAndEveryRunReturns) {
    drain_first();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        ios.post(again);
    };
    ios.post(again);
    tick();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(tick(), 1u);
        EXPECT_EQ(runs, i);
    }
}

TEST_F(TickRunner, HandlersRunInPostingOrder) {
    drain_first();
    std::vector<std::string> expected;
    auto a = boost::make_shared<doc>(ios, log);
    auto b = boost::make_shared<doc>(ios, log);
    b->name = "b";
    // Deliveries to two objects and plain handlers, interleaved; a delivery
    // that posts to its own object must not overtake what it posts after.
    a->on_raw = [&](int v) {
        if (v == 1) {
            a->post(raw(100));
            post_log("after-self-post");
            b->post(raw(101));
        }
    };
    for (int i = 0; i < 4; ++i) {
        a->post(raw(i));
        expected.push_back("a" + std::to_string(i) + "@0");
        post_log("p" + std::to_string(i));
        expected.push_back("p" + std::to_string(i));
        b->post(raw(i));
        expected.push_back("b" + std::to_string(i) + "@0");
    }
    tick();
    tick();
    expected.insert(expected.end(), {"a100@0", "after-self-post", "b101@0"});
    tick();
    EXPECT_EQ(log, expected);
}

TEST_F(TickRunner, NestedRunInsideAModalHandlerKeepsDelivering) {
    drain_first();
    auto a = boost::make_shared<doc>(ios, log);
    auto b = boost::make_shared<doc>(ios, log);
    b->name = "b";
    std::vector<std::size_t> nested_counts;
    a->on_error = [&] {
        // The reaction posts to its own object, then holds a modal loop in
        // which the timer keeps running the service.
        a->post(raw(1));
        for (int i = 0; i < 3; ++i) {
            nested_counts.push_back(tick());
            if (i == 0) {
                // Posted by another thread while the dialog is open.
                std::thread worker([&] {
                    a->post(raw(2));
                    b->post(raw(3));
                });
                worker.join();
            }
        }
        log.push_back("modal-closed");
    };
    a->post(vrk::event_ptr(new ev_msg_error_conf_port));
    post_log("queued-behind-dialog");
    tick();  // the dialog event was posted after the previous run returned
    EXPECT_EQ(tick(), 1u);
    // First nested tick: what was queued before the previous run returned.
    // Second: the reaction's own post. Third: the worker's posts. Those to
    // the waiting object are delivered nested inside its strand.
    EXPECT_EQ(nested_counts, (std::vector<std::size_t>{1, 1, 2}));
    EXPECT_EQ(log, (std::vector<std::string>{"queued-behind-dialog", "a1@1", "a2@1", "b3@0",
                                             "modal-closed"}));
    EXPECT_EQ(tick(), 0u);
}

TEST_F(TickRunner, WorkerPostingContinuouslyDoesNotStarveTheCaller) {
    drain_first();
    // The worker may post faster than the handlers run; each run still takes
    // only what came before the previous run returned. The cap only bounds
    // the test's length.
    constexpr int cap = 100000;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    int executed = 0;
    // Counted before the post, so at any moment `posted` is at least the
    // number of handlers really queued: read when a run returns, it bounds
    // what the next run may have executed by its end.
    int bound = 0;
    std::thread worker([&] {
        while (!stop.load() && posted.load() < cap) {
            ++posted;
            ios.post([&executed] { ++executed; });
        }
    });
    while (posted.load() < 1000) {
        std::this_thread::yield();
    }
    for (int i = 0; i < 20; ++i) {
        tick();  // must return although the worker keeps posting
        EXPECT_LE(executed, bound) << "run " << i << " took handlers posted after the previous run";
        bound = posted.load();
    }
    stop = true;
    worker.join();
    tick();
    tick();
    EXPECT_EQ(executed, posted.load());  // nothing lost, nothing run twice
}

TEST_F(TickRunner, ExceptionFromAHandlerPassesOutAndTheNextRunGoesOn) {
    drain_first();
    post_log("before");
    ios.post([this] {
        post_log("posted-by-thrower");
        throw std::runtime_error("reaction failed");
    });
    post_log("after");
    tick();
    boost::system::error_code ec;
    EXPECT_THROW(runner.run(ec), std::runtime_error);
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    // The next run takes the rest of that tick and what the thrower posted
    // before the exception ended its run.
    EXPECT_EQ(tick(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "posted-by-thrower"}));
    EXPECT_EQ(tick(), 0u);
}

TEST_F(TickRunner, SomeoneElseRunningTheServiceDoesNotUnboundTheNextRun) {
    drain_first();
    ios.restart();
    ASSERT_EQ(ios.poll(), 1u);  // consumes the runner's own boundary marker
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        ios.post(again);
    };
    ios.post(again);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(tick(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(TickRunnerOutOfMemory, FailedPostOfTheEndMarkerDoesNotUnboundLaterRuns) {
    // The allocation that fails is the first one after the armed handler
    // returns: the marker that the run posts as it ends. The run may end
    // normally or by an exception.
    for (const bool by_exception : {false, true}) {
        SCOPED_TRACE(by_exception ? "run ended by an exception" : "run returned");
        boost::asio::io_service service;
        vrk::tick_runner ticks(service);
        auto run = [&ticks] {
            boost::system::error_code ec;
            return ticks.run(ec);
        };
        ASSERT_EQ(run(), 0u);  // past the first drain

        // Reposts itself each time; stops after a few runs within one tick,
        // so an unbounded run ends and shows up as a count, not a hang.
        int this_tick = 0;
        std::function<void()> again = [&] {
            if (++this_tick <= 10) {
                service.post(again);
            }
        };
        auto arm = [] { fail_next_allocation = true; };
        if (by_exception) {
            service.post([arm] {
                std::runtime_error failure("reaction failed");  // allocates
                arm();
                throw failure;
            });
            service.post(again);
        } else {
            service.post(again);
            service.post(arm);
        }
        run();  // both were posted after the previous run returned
        if (by_exception) {
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            run();
        }
        const bool injected = !fail_next_allocation;
        fail_next_allocation = false;
        ASSERT_TRUE(injected) << "the marker post did not fail";

        for (int i = 0; i < 4; ++i) {
            this_tick = 0;
            EXPECT_EQ(run(), 1u);
            EXPECT_EQ(this_tick, 1);
        }
    }
}

TEST(GuiIoService, RunGuiIoServiceRunsTheGlobalService) {
    bool ran = false;
    gui_io_service.post([&] { ran = true; });
    boost::system::error_code ec;
    vrk::run_gui_io_service(ec);
    vrk::run_gui_io_service(ec);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(ran);
}

}  // namespace
