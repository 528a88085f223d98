#include "headset/online.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "headset/serial_line.hpp"
#include "tests/headset/link_support.hpp"

namespace {

using namespace std::chrono_literals;
using eeg_test::contiguous_raw;
using eeg_test::eventually;
using eeg_test::online_link;
using eeg_test::sim_mode;
using qv_test::headset_simulator;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { eeg_test::reset_settings(); }
};

bool port_is_free(const std::string& path) {
    boost::asio::io_service ios;
    boost::asio::serial_port probe(ios);
    boost::system::error_code ec;
    eeg::open_port(probe, path, ec);
    boost::system::error_code ignored;
    eeg::close_port(probe, ignored);
    return !ec;
}

// What a plain open() of `device` (no lock, no exclusive flag of its own)
// gets in a child that runs as an unprivileged user: 0 when it opened, else
// its errno. Nothing when this process cannot set that up (not root). The
// device node is made readable and writable for everyone; it is the
// simulator's own and goes with it.
std::optional<int> plain_open_by_another_user(const std::string& device) {
    constexpr uid_t nobody = 65534;
    constexpr int cannot_drop = 255;
    if (::geteuid() != 0 || ::chmod(device.c_str(), 0666) != 0) {
        return std::nullopt;
    }
    const char* const path = device.c_str();
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // This process has threads: only async-signal-safe calls from here.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(cannot_drop);
        }
        const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            ::_exit(errno > 0 && errno < cannot_drop ? errno : cannot_drop - 1);
        }
        ::close(fd);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == cannot_drop) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

TEST_F(LinkTest, ReadingsArriveInOrderWithTheirValues) {
    headset_simulator sim;
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_eeg_power>(1, 5000ms));

    // Garbage in between costs nothing but time.
    sim.set_mode(sim_mode::garbage);
    std::this_thread::sleep_for(200ms);
    sim.set_mode(sim_mode::streaming);
    // Meditation is the last row of a report.
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_meditation>(2, 5000ms));

    const auto raw = on.raw_values();
    EXPECT_GT(raw.size(), 600u);
    EXPECT_TRUE(contiguous_raw(raw));

    // Each report comes as noise, band powers, attention, meditation, with
    // the values of consecutive reports.
    const auto entries = on.rec->entries();
    std::vector<std::uint64_t> reports;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].event->dynamic_type() != ev_msg_update_eeg_power::static_type())
            continue;
        ASSERT_GE(i, 1u);
        ASSERT_LT(i + 2, entries.size());
        const auto& power = static_cast<const ev_msg_update_eeg_power&>(*entries[i].event);
        std::uint64_t j = 0;
        while (j <= sim.reports_sent() && headset_simulator::report(j).bands[0] != power.delta)
            ++j;
        ASSERT_LE(j, sim.reports_sent());
        const auto want = headset_simulator::report(j);
        const std::int32_t bands[8] = {power.delta,      power.theta,    power.low_alpha,
                                       power.high_alpha, power.low_beta, power.high_beta,
                                       power.low_gamma,  power.mid_gamma};
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(bands[b], want.bands[b]);
        ASSERT_EQ(entries[i - 1].event->dynamic_type(), ev_msg_update_noise::static_type());
        EXPECT_EQ(static_cast<const ev_msg_update_noise&>(*entries[i - 1].event).value, want.noise);
        ASSERT_EQ(entries[i + 1].event->dynamic_type(), ev_msg_update_attention::static_type());
        EXPECT_EQ(static_cast<const ev_msg_update_attention&>(*entries[i + 1].event).value,
                  want.attention);
        ASSERT_EQ(entries[i + 2].event->dynamic_type(), ev_msg_update_meditation::static_type());
        EXPECT_EQ(static_cast<const ev_msg_update_meditation&>(*entries[i + 2].event).value,
                  want.meditation);
        reports.push_back(j);
    }
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t r = 1; r < reports.size(); ++r)
        EXPECT_EQ(reports[r], reports[r - 1] + 1);

    // The default settings reached the device.
    headset_simulator::line_settings line;
    ASSERT_TRUE(sim.read_line_settings(line));
    EXPECT_EQ(line.baud, 57600u);
    EXPECT_FALSE(line.rtscts);
    EXPECT_FALSE(line.xon_xoff);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.two_stop_bits);
    EXPECT_EQ(line.character_size, 8);
}

// The lifelike signal, made for pictures, still has to look like a headset:
// values within the ranges a real one sends, attention and meditation moving
// gently, bands in a resting head's order. And the stream carries it whole.
TEST_F(LinkTest, TheLifelikeSignalStaysInAHeadsetsRangesAndIsStreamedWhole) {
    using signal = headset_simulator::signal;
    const std::uint64_t seconds = 300;
    std::size_t beyond_600 = 0;
    int peak = 0;
    for (std::uint64_t k = 0; k < seconds * 512; ++k) {
        const int v = headset_simulator::raw_value(k, signal::lifelike);
        peak = std::max(peak, std::abs(v));
        beyond_600 += std::abs(v) > 600;
    }
    EXPECT_GT(peak, 300);
    EXPECT_LE(peak, 1000);
    EXPECT_LT(beyond_600, seconds * 512 / 20);

    std::size_t good_contact = 0;
    double band_sum[8] = {};
    for (std::uint64_t j = 0; j < seconds; ++j) {
        SCOPED_TRACE(j);
        const auto r = headset_simulator::report(j, signal::lifelike);
        const auto prev = headset_simulator::report(j == 0 ? 0 : j - 1, signal::lifelike);
        EXPECT_GE(r.noise, 0);
        EXPECT_LE(r.noise, 50);
        good_contact += r.noise == 0;
        for (auto [now, before] :
             {std::pair{r.attention, prev.attention}, std::pair{r.meditation, prev.meditation}}) {
            EXPECT_GE(now, 20);
            EXPECT_LE(now, 90);
            EXPECT_LE(std::abs(now - before), 12);
        }
        for (int b = 0; b < 8; ++b) {
            EXPECT_GT(r.bands[b], 0);
            EXPECT_LE(r.bands[b], 16777215);
            EXPECT_LE(std::abs(r.bands[b] - prev.bands[b]), r.bands[b]);  // no leaps
            band_sum[b] += r.bands[b];
        }
    }
    EXPECT_GT(good_contact, seconds * 8 / 10);
    // delta > theta > alphas > betas > gammas, on average.
    EXPECT_GT(band_sum[0], 2 * band_sum[1]);
    EXPECT_GT(band_sum[1], 2 * std::max(band_sum[2], band_sum[3]));
    EXPECT_GT(std::min(band_sum[2], band_sum[3]), std::max(band_sum[4], band_sum[5]));
    EXPECT_GT(std::min(band_sum[4], band_sum[5]), std::max(band_sum[6], band_sum[7]));

    headset_simulator sim(sim_mode::silent);
    sim.set_signal(signal::lifelike);
    sim.set_mode(sim_mode::streaming);
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_meditation>(1, 5000ms));
    const auto raw = on.raw_values();
    ASSERT_GE(raw.size(), 512u);
    // Where the readings start in the sequence (values repeat: match a few).
    auto starts_at = [&](std::uint64_t k) {
        for (std::uint64_t i = 0; i < 8; ++i)
            if (raw[i] != headset_simulator::raw_value(k + i, signal::lifelike))
                return false;
        return true;
    };
    std::uint64_t k = 0;
    while (k < sim.raw_frames_sent() && !starts_at(k))
        ++k;
    for (std::size_t i = 0; i < raw.size(); ++i)
        ASSERT_EQ(raw[i], headset_simulator::raw_value(k + i, signal::lifelike)) << i;
    const std::int32_t delta = on.rec->all<ev_msg_update_eeg_power>().front()->delta;
    std::uint64_t j = 0;
    while (j < sim.reports_sent() &&
           headset_simulator::report(j, signal::lifelike).bands[0] != delta)
        ++j;
    EXPECT_LT(j, sim.reports_sent());
}

struct line_case {
    int baud, flow, parity, stop, size;
    // What the device then holds.
    unsigned want_baud;
    bool want_rtscts, want_xon, want_two_stop;
};

// A pseudo-terminal takes the speed, the flow control and the stop bits but
// always keeps 8 data bits without parity (its driver decides so, as a real
// device may), so parity and character size are not checked here; refusing
// them must still not stop the options after them nor the reading.
TEST_F(LinkTest, LineSettingsReachTheDeviceAndRefusedOnesAreSkipped) {
    const line_case cases[] = {
        // Rates without a termios constant pass through unchanged.
        {7200, 2, 1, 2, 7, 7200, true, false, true},
        {128000, 1, 2, 0, 5, 128000, false, true, false},
        // Refused: a baud rate of 0, flow control 7, parity 5 and 9 data
        // bits; the stop bits between them are still applied.
        {0, 7, 5, 2, 9, 57600, false, false, true},
        // Refused: 1.5 stop bits (Linux has none).
        {9600, 2, 0, 1, 8, 9600, true, false, false},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.baud);
        headset_simulator sim;
        conf::config().set_baud_rate(c.baud);
        conf::config().set_flow_control(c.flow);
        conf::config().set_parity(c.parity);
        conf::config().set_stop_bits(c.stop);
        conf::config().set_character_size(c.size);
        online_link on(sim);
        ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(20, 5000ms));
        headset_simulator::line_settings line;
        ASSERT_TRUE(sim.read_line_settings(line));
        EXPECT_EQ(line.baud, c.want_baud);
        EXPECT_EQ(line.rtscts, c.want_rtscts);
        EXPECT_EQ(line.xon_xoff, c.want_xon);
        EXPECT_EQ(line.two_stop_bits, c.want_two_stop);
    }
}

TEST_F(LinkTest, AVanishedDeviceIsReopenedOnceItIsBack) {
    headset_simulator sim;
    online_link on(sim);
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(50, 5000ms));

    // Settings changed while online take effect at the next open.
    conf::config().set_baud_rate(9600);
    sim.vanish();
    std::this_thread::sleep_for(150ms);  // the link retries meanwhile
    const std::size_t before = on.rec->count<ev_msg_update_raw>();
    sim.appear();
    // What the old device still held is lost with it; the new one's
    // readings arrive.
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(before + 100, 5000ms));
    headset_simulator::line_settings line;
    ASSERT_TRUE(sim.read_line_settings(line));
    EXPECT_EQ(line.baud, 9600u);
}

// The port check forgives letter case and outer blanks, but a device path on
// Linux is exact: the link must open the listed spelling, not the stored one.
TEST_F(LinkTest, ANameThatDiffersFromTheListedPortInCaseOrOuterBlanksOpensTheListedPort) {
    headset_simulator sim;
    std::wstring upper = sim.wide_path();
    for (wchar_t& ch : upper)
        ch = static_cast<wchar_t>(std::towupper(ch));
    ASSERT_NE(upper, sim.wide_path());
    const std::wstring configured[] = {upper, L" " + sim.wide_path() + L"\t",
                                       L"\t" + upper + L"  "};
    for (const std::wstring& name : configured) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        {
            online_link on(sim, name);
            EXPECT_TRUE(on.rec->wait_count<ev_msg_update_raw>(20, 5000ms));
            // The stored spelling stays as the user chose it.
            EXPECT_EQ(conf::config().get_port_name(), name);
        }
        ASSERT_TRUE(eventually([&] { return port_is_free(sim.path()); }));
    }
}

TEST_F(LinkTest, AnAbsentPortIsRetriedUntilItAppears) {
    headset_simulator sim(sim_mode::streaming, /*present=*/false);
    const unsigned long before = eeg::open_attempts();
    online_link on(sim);
    // Nothing but the link opens ports meanwhile: every attempt is its own.
    ASSERT_TRUE(eventually([&] { return eeg::open_attempts() - before >= 10; }))
        << eeg::open_attempts() - before << " attempts while the port was absent";
    sim.appear();
    ASSERT_TRUE(on.rec->wait_count<ev_msg_update_raw>(50, 5000ms));
    EXPECT_EQ(sim.opens(), 1u);
}

TEST_F(LinkTest, ReleasingTheLinkInTheReconnectLoopStopsIt) {
    headset_simulator sim(sim_mode::streaming, /*present=*/false);
    boost::weak_ptr<eeg::system> weak;
    {
        online_link on(sim);
        weak = on.link;
        std::this_thread::sleep_for(100ms);
    }
    // The attempt that was running when the owner let go may still finish.
    ASSERT_TRUE(eventually([&] { return weak.expired(); }));
    sim.appear();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(sim.opens(), 0u);
}

TEST_F(LinkTest, TheHeldPortRefusesASecondOpenerUntilTheLinkIsReleased) {
    headset_simulator sim;
    auto on = std::make_unique<online_link>(sim);
    ASSERT_TRUE(on->rec->wait_count<ev_msg_update_raw>(20, 5000ms));
    // Another program that takes the same locks as the link...
    EXPECT_FALSE(port_is_free(sim.path()));
    // ...and one of another user that just opens the device.
    const std::string device = sim.device();
    const std::optional<int> held = plain_open_by_another_user(device);
    if (held) {
        EXPECT_EQ(*held, EBUSY) << std::strerror(*held);
    }

    // Released with a read and a watchdog wait outstanding.
    on.reset();
    EXPECT_TRUE(eventually([&] { return port_is_free(sim.path()); }));
    if (!held) {
        GTEST_SKIP() << "a plain open by another user needs root to set up; not tried";
    }
    // The refusal above was the link's hold, not the node's permissions.
    const std::optional<int> released = plain_open_by_another_user(device);
    ASSERT_TRUE(released);
    EXPECT_EQ(*released, 0) << std::strerror(*released);
}

TEST_F(LinkTest, ReleasingAtAnyMomentLeavesThePortFree) {
    // Releases land while connecting, reading, decoding or reconnecting;
    // the sanitizer builds check that no completion touches what is gone.
    headset_simulator sim;
    for (int i = 0; i < 20; ++i) {
        {
            online_link on(sim);
            std::this_thread::sleep_for(std::chrono::milliseconds((i * 7) % 31));
            if (i % 4 == 0)
                sim.vanish();
        }
        sim.appear();
        ASSERT_TRUE(eventually([&] { return port_is_free(sim.path()); }));
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new eeg_test::settings_environment);
    return RUN_ALL_TESTS();
}
