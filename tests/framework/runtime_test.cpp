#include "framework/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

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

// Posts four handlers that each wait until all four are inside at once:
// they can only all finish if four threads run the service.
bool four_threads_at_once(vrk::runtime& rt) {
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto finished = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < vrk::runtime::worker_threads; ++i) {
        rt.service().post([inside, finished] {
            ++*inside;
            eventually([&] { return inside->load() >= vrk::runtime::worker_threads; });
            ++*finished;
        });
    }
    return eventually([&] { return finished->load() == vrk::runtime::worker_threads; }) &&
           inside->load() == vrk::runtime::worker_threads;
}

TEST(Runtime, IdleThreadsStayInTheServiceAndTheKeepAliveTicksEverySecond) {
    vrk::runtime rt;
    EXPECT_EQ(rt.keep_alive_count(), 1u);  // armed once, directly, at construction
    std::this_thread::sleep_for(milliseconds(1200));
    const unsigned ticks = rt.keep_alive_count();
    EXPECT_GE(ticks, 2u);
    EXPECT_LE(ticks, 3u);
    EXPECT_TRUE(four_threads_at_once(rt));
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
    EXPECT_TRUE(four_threads_at_once(rt));
}

TEST(Runtime, ProcessWideRuntimeIsCreatedOnceOnFirstUse) {
    vrk::runtime& first = vrk::runtime::instance();
    EXPECT_EQ(&vrk::runtime::instance(), &first);
    EXPECT_EQ(&vrk::runtime::get_io_service(), &first.service());
    EXPECT_TRUE(four_threads_at_once(first));
}

}  // namespace
