#include "framework/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/wall_clock_step.h"

namespace {

using std::chrono::milliseconds;

bool eventually(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// Holds four handlers inside the service at once, which takes four threads.
// While they are held, a fifth handler could only start on a fifth thread;
// it gets a generous while to do so (waiting cannot make the check fail
// when there is none), and must run once the four are released.
::testing::AssertionResult exactly_four_threads(vrk::runtime& rt) {
    constexpr int four = 4;
    struct shared {
        std::atomic<int> inside{0};
        std::atomic<bool> release{false};
        std::atomic<bool> fifth_ran{false};
    };
    auto s = std::make_shared<shared>();
    for (int i = 0; i < four; ++i) {
        rt.service().post([s] {
            ++s->inside;
            eventually([&] { return s->release.load(); });
        });
    }
    const bool four_inside = eventually([&] { return s->inside.load() == four; });
    if (four_inside) {
        rt.service().post([s] { s->fifth_ran = true; });
        std::this_thread::sleep_for(milliseconds(200));
    }
    const bool fifth_ran_while_held = s->fifth_ran.load();
    const int inside_while_held = s->inside.load();
    s->release = true;
    if (!four_inside) {
        return ::testing::AssertionFailure()
               << "only " << inside_while_held << " handlers were inside at once";
    }
    if (fifth_ran_while_held) {
        return ::testing::AssertionFailure() << "a fifth handler ran while four were held";
    }
    if (!eventually([&] { return s->fifth_ran.load(); })) {
        return ::testing::AssertionFailure() << "the fifth handler never ran";
    }
    return ::testing::AssertionSuccess();
}

TEST(Runtime, IdleThreadsStayInTheServiceAndTheKeepAliveTicksEverySecond) {
    vrk::runtime rt;
    EXPECT_EQ(rt.keep_alive_count(), 1u);  // armed once, directly, at construction
    std::this_thread::sleep_for(milliseconds(1200));
    const unsigned ticks = rt.keep_alive_count();
    EXPECT_GE(ticks, 2u);
    EXPECT_LE(ticks, 3u);
    EXPECT_TRUE(exactly_four_threads(rt));
}

// The keep-alive's second is measured on a steady clock: a wall clock set
// back must not hold up its next tick by the step.
TEST(Runtime, TheKeepAliveTicksOnAfterTheWallClockIsSetBack) {
    vrk::runtime rt;
    std::this_thread::sleep_for(milliseconds(200));  // its wait is armed
    const qv_test::wall_clock_stepped back(-3600);
    const unsigned before = rt.keep_alive_count();
    const auto stepped = std::chrono::steady_clock::now();
    const auto limit = stepped + std::chrono::seconds(5);
    while (rt.keep_alive_count() < before + 2 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_GE(rt.keep_alive_count(), before + 2) << "no two ticks within 5 s";
    EXPECT_LT(std::chrono::steady_clock::now() - stepped, milliseconds(2500));
}

std::atomic<int> threads_ended{0};
struct thread_end_probe {
    bool armed = false;
    ~thread_end_probe() {
        if (armed) {
            ++threads_ended;
        }
    }
};
thread_local thread_end_probe end_probe;

TEST(Runtime, DestructionJoinsTheThreadsAndDestroysUnexecutedHandlers) {
    auto rt = std::make_unique<vrk::runtime>();
    boost::asio::io_service& service = rt->service();
    std::atomic<int> blocked{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < vrk::runtime::worker_threads; ++i) {
        service.post([&] {
            end_probe.armed = true;
            ++blocked;
            while (!release.load()) {
                std::this_thread::sleep_for(milliseconds(1));
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return blocked.load() == vrk::runtime::worker_threads; }));

    auto held = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) {
        service.post([held, &ran] { ++ran; });
    }
    std::thread destroyer([&] { rt.reset(); });
    // Let the busy handlers finish only once the service has been stopped.
    ASSERT_TRUE(eventually([&] { return service.stopped(); }));
    release = true;
    destroyer.join();
    EXPECT_EQ(threads_ended.load(), vrk::runtime::worker_threads);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(held.use_count(), 1);  // queued handlers destroyed, not run
}

TEST(Runtime, ExceptionEscapingAWorkerHandlerDoesNotStopTheThreads) {
    vrk::runtime rt;
    for (int i = 0; i < 8; ++i) {
        rt.service().post([] { throw std::runtime_error("handler failed"); });
    }
    ASSERT_TRUE(eventually([&] { return rt.dropped_exception_count() == 8; }));
    EXPECT_TRUE(exactly_four_threads(rt));
}

TEST(Runtime, OnlyItsOwnWorkerThreadsCountAsWorkersOfItsService) {
    vrk::runtime rt;
    vrk::runtime other;
    boost::asio::io_service plain;
    struct seen {
        std::atomic<bool> done{false};
        bool own = false, others = false, plain = false;
    } s;
    rt.service().post([&] {
        s.own = vrk::runtime::on_worker_thread_of(rt.service());
        s.others = vrk::runtime::on_worker_thread_of(other.service());
        s.plain = vrk::runtime::on_worker_thread_of(plain);
        s.done = true;
    });
    ASSERT_TRUE(eventually([&] { return s.done.load(); }));
    EXPECT_TRUE(s.own);
    EXPECT_FALSE(s.others);
    EXPECT_FALSE(s.plain);

    // A thread that runs a service without being one of a runtime's.
    bool runner_counts = true;
    plain.post([&] { runner_counts = vrk::runtime::on_worker_thread_of(plain); });
    plain.run();
    EXPECT_FALSE(runner_counts);
    EXPECT_FALSE(vrk::runtime::on_worker_thread_of(rt.service()));
}

TEST(Runtime, ProcessWideRuntimeIsCreatedOnceOnFirstUse) {
    vrk::runtime& first = vrk::runtime::instance();
    EXPECT_EQ(&vrk::runtime::instance(), &first);
    EXPECT_EQ(&vrk::runtime::get_io_service(), &first.service());
    EXPECT_TRUE(exactly_four_threads(first));
}

}  // namespace
