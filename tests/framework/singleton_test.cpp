/*
 * Tests vrk::singleton<T>, which builds one T lazily on the first instance() call and publishes it
 * through the atomic instance_ptr, with the mutex lock guarding creation. The tests cover a
 * creation race, reads that take no lock once the instance is built, a throwing constructor,
 * rebuilding after destroy_instance, and a request made while exit handlers run.
 */
#include "framework/singleton.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using std::chrono::milliseconds;

struct slow_to_build {
    static std::atomic<int> built;
    // Sleeps after counting, so the second thread reaches instance() while the first is still
    // building.
    slow_to_build() {
        ++built;
        std::this_thread::sleep_for(milliseconds(50));  // let the other thread arrive
    }
    int value = 7;
};
std::atomic<int> slow_to_build::built{0};

TEST(Singleton, TwoThreadsRacingGetOneInstanceBuiltOnce) {
    std::atomic<int> ready{0};
    slow_to_build* seen[2] = {nullptr, nullptr};
    auto ask = [&](int i) {
        ++ready;
        // Spins until both threads are ready, so their instance() calls start together.
        while (ready.load() < 2) {
        }
        seen[i] = &vrk::singleton<slow_to_build>::instance();
    };
    std::thread a(ask, 0);
    std::thread b(ask, 1);
    a.join();
    b.join();
    // Both threads must see one instance built once, the later one having waited for the earlier.
    EXPECT_EQ(slow_to_build::built.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->value, 7);  // fully built when published
}

struct plain {};

TEST(Singleton, OnceCreatedARequestTakesNoLock) {
    plain& first = vrk::singleton<plain>::instance();
    // The test thread holds the creation lock; a request from another thread must still return the
    // existing instance, within 10 seconds.
    std::lock_guard<std::mutex> held(vrk::singleton<plain>::lock);
    auto other = std::async(std::launch::async, [] { return &vrk::singleton<plain>::instance(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(other.get(), &first);
}

struct fails_first_time {
    static int attempts;
    fails_first_time() {
        // Only the first construction throws, so a retry succeeds.
        if (++attempts == 1) {
            throw std::runtime_error("cannot start");
        }
    }
};
int fails_first_time::attempts = 0;

TEST(Singleton, ThrowingConstructorLeavesNothingAndTheNextRequestRetries) {
    using holder = vrk::singleton<fails_first_time>;
    EXPECT_THROW(holder::instance(), std::runtime_error);
    // After the throw no pointer is published and the lock is free again, so the next request
    // builds anew.
    EXPECT_EQ(holder::instance_ptr.load(), nullptr);
    ASSERT_TRUE(holder::lock.try_lock());
    holder::lock.unlock();
    EXPECT_NO_THROW(holder::instance());
    EXPECT_EQ(fails_first_time::attempts, 2);
    EXPECT_NE(holder::instance_ptr.load(), nullptr);
}

struct counted {
    static std::atomic<int> built;
    static std::atomic<int> destroyed;
    counted() { ++built; }
    ~counted() { ++destroyed; }
};
std::atomic<int> counted::built{0};
std::atomic<int> counted::destroyed{0};

TEST(Singleton, RequestAfterDestructionBuildsANewInstance) {
    using holder = vrk::singleton<counted>;
    holder::instance();
    // destroy_instance deletes the instance and clears the pointer. The flags then read destroyed
    // set and destroyed_once clear, and after the rebuild they read the reverse.
    holder::destroy_instance();
    EXPECT_EQ(counted::destroyed.load(), 1);
    EXPECT_EQ(holder::instance_ptr.load(), nullptr);
    EXPECT_TRUE(holder::destroyed);
    EXPECT_FALSE(holder::destroyed_once);

    holder::instance();
    EXPECT_EQ(counted::built.load(), 2);
    EXPECT_FALSE(holder::destroyed);
    EXPECT_TRUE(holder::destroyed_once);
}

// For the exit test: a type whose instance is asked for again by an exit
// handler that runs after the holder's own.
struct at_exit_probe {
    static int built;
    static int destroyed;
    at_exit_probe() { ++built; }
    ~at_exit_probe() { ++destroyed; }
};
int at_exit_probe::built = 0;
int at_exit_probe::destroyed = 0;

// Registered after report_at_exit, so it runs before it. The holder's own handler, registered last
// by the first instance() call, runs before both.
void ask_again_during_exit() {
    vrk::singleton<at_exit_probe>::instance();
}

// Runs last among the exit handlers: any second exit handler of the holder
// would have run before it.
void report_at_exit() {
    using holder = vrk::singleton<at_exit_probe>;
    // Expects the instance rebuilt during exit to still exist: two built, one destroyed.
    const bool ok = at_exit_probe::built == 2 && at_exit_probe::destroyed == 1 &&
                    holder::destroyed_once && holder::instance_ptr.load() != nullptr;
    // _exit reports the result without running any further exit handlers.
    _exit(ok ? 0 : 1);
}

TEST(SingletonDeathTest, RequestAfterTheExitHandlerIsNotDestroyedAgain) {
    // Runs the statement in a freshly started child process, so its exit handlers and exit code do
    // not touch the test process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(report_at_exit);
            std::atexit(ask_again_during_exit);
            vrk::singleton<at_exit_probe>::instance();  // registers the holder's handler
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
