#include "headset/online.hpp"

#include <gtest/gtest.h>

#include "tests/headset/link_support.hpp"
#include "tests/support/wall_clock_step.h"

namespace {

using namespace std::chrono_literals;
using eeg_test::contiguous_raw;
using eeg_test::online_link;
using eeg_test::sim_mode;
using qv_test::headset_simulator;

TEST(WatchdogTest, ASilentPortIsReopenedAboutEveryThreeSecondsUntilItSpeaks) {
    eeg_test::reset_settings();
    headset_simulator sim;
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(50, 5000ms));
    // The simulator counts opens on its own thread: when the link starts
    // slowly, readings it had buffered can arrive before the open is counted.
    ASSERT_TRUE(sim.wait_for_opens(1, 5000ms));
    ASSERT_EQ(sim.opens(), 1u);

    sim.set_mode(sim_mode::silent);
    const auto silent_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.wait_for_opens(2, 6000ms));
    const auto first_reopen = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.wait_for_opens(3, 6000ms));
    const auto second_reopen = std::chrono::steady_clock::now();

    // Reads kept completing while data flowed, so the first reopen comes
    // 3 s after the last data; the next one 3 s after that.
    const auto first = first_reopen - silent_from;
    const auto interval = second_reopen - first_reopen;
    EXPECT_GE(first, 2900ms);
    EXPECT_LE(first, 4000ms);
    EXPECT_GE(interval, 2900ms);
    EXPECT_LE(interval, 3600ms);
    EXPECT_EQ(sim.closes(), 2u);

    const std::size_t before = on.rec->count<ev_msg_update_raw>();
    sim.set_mode(sim_mode::streaming);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(before + 100, 5000ms));
    EXPECT_TRUE(contiguous_raw(on.raw_values()));
    EXPECT_EQ(sim.opens(), 3u);  // no reopen while it speaks
}

// The watchdog is armed once and kept while reads complete: it must neither
// fire at the end of the period it was first armed for, nor time a later
// silence from anything but the last read.
TEST(WatchdogTest, AStreamLongerThanThePeriodIsNotReopenedAndItsSilenceCountsFromTheLastRead) {
    eeg_test::reset_settings();
    headset_simulator sim;
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(1, 5000ms));
    const auto first_data = std::chrono::steady_clock::now();

    // Past the end of the first period, and of a second one counted from
    // where the first would have expired.
    std::this_thread::sleep_until(first_data + 4500ms);
    EXPECT_EQ(sim.opens(), 1u);
    EXPECT_EQ(sim.closes(), 0u);

    sim.set_mode(sim_mode::silent);
    const auto silent_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.wait_for_opens(2, 6000ms));
    const auto reopen_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - silent_from)
                               .count();
    EXPECT_GE(reopen_ms, 2900);
    EXPECT_LE(reopen_ms, 4000);
    EXPECT_EQ(sim.closes(), 1u);

    const auto raw = on.raw_values();
    EXPECT_GT(raw.size(), 3u * 512u);  // it read the whole time
    EXPECT_TRUE(contiguous_raw(raw));
}

// The period is measured on a steady clock: the wall clock set back while
// the link reads (a time-sync correction, a manual change) must not stretch
// the watchdog's wait by the step.
TEST(WatchdogTest, ASilentPortIsReopenedAfterThePeriodAlthoughTheWallClockWasSetBack) {
    eeg_test::reset_settings();
    headset_simulator sim;
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(50, 5000ms));
    ASSERT_TRUE(sim.wait_for_opens(1, 5000ms));

    const qv_test::wall_clock_stepped back(-3600);  // while the watchdog waits
    sim.set_mode(sim_mode::silent);
    const auto silent_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.wait_for_opens(2, 8000ms)) << "the silent port was not reopened";
    const auto reopen_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - silent_from)
                               .count();
    EXPECT_GE(reopen_ms, 2900);
    EXPECT_LE(reopen_ms, 4000);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new eeg_test::settings_environment);
    return RUN_ALL_TESTS();
}
