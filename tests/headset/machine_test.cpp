#include "headset/system.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cwctype>

#include "headset/serial_line.hpp"
#include "platform/registry/testing.hpp"
#include "settings/config.hpp"
#include "tests/headset/support.hpp"
#include "tests/support/headset_simulator.hpp"

namespace {

using namespace std::chrono_literals;
using eeg_test::eventually;
using eeg_test::on_strand;
using eeg_test::recorder;

// Long enough for a posted command to have been processed if it were going
// to do anything.
constexpr auto settle = 150ms;

template <class State>
bool in_state(eeg::system& link) {
    return on_strand(link, [&] { return link.state_cast<const State*>() != nullptr; });
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { eeg_test::reset_settings(); }
    void TearDown() override { reg::testing::use_system_ports(); }

    template <class E>
    void post(const boost::shared_ptr<eeg::system>& link) {
        link->post(vrk::event_ptr(new E));
    }

    // Started link: stopped -> running/offline.
    boost::shared_ptr<eeg::system> started(recorder*& rec) {
        auto link = boost::make_shared<eeg::system>();
        rec = new recorder(*link);
        post<ev_cmd_start>(link);
        EXPECT_TRUE(rec->wait_count<ev_msg_disconnected>(1));
        return link;
    }
};

TEST_F(MachineTest, StartsStoppedAndSilentThenReportsStartedAndDisconnected) {
    auto link = boost::make_shared<eeg::system>();
    recorder rec(*link);
    EXPECT_TRUE(in_state<eeg::act_stopped>(*link));

    // A connect before the start is dropped.
    post<ev_cmd_connect>(link);
    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(in_state<eeg::act_stopped>(*link));
    EXPECT_EQ(rec.size(), 0u);

    post<ev_cmd_start>(link);
    ASSERT_TRUE(rec.wait_count<ev_msg_disconnected>(1));
    const auto entries = rec.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].event->dynamic_type(), ev_msg_started::static_type());
    EXPECT_EQ(entries[1].event->dynamic_type(), ev_msg_disconnected::static_type());
    for (const auto& e : entries) {
        EXPECT_EQ(e.sender, static_cast<const void*>(static_cast<vrk::system_i*>(link.get())));
    }
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));

    // A running link is not started again; the internal steps mean nothing
    // outside the online state.
    post<ev_cmd_start>(link);
    post<eeg::act_online::ev_do_read>(link);
    post<eeg::act_online::ev_do_connect>(link);
    post<ev_cmd_disconnect>(link);
    std::this_thread::sleep_for(settle);
    EXPECT_EQ(rec.size(), 2u);
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));
}

TEST_F(MachineTest, ConnectAnsweredFromStartedIsCheckedInOffline) {
    // What the document does: post a connect as soon as the link reports
    // started. It is processed after the whole transition, so in offline.
    reg::testing::remove_serial_comm();
    auto link = boost::make_shared<eeg::system>();
    recorder rec(*link);
    boost::weak_ptr<eeg::system> weak = link;
    rec.on_each([weak](const vrk::event_ptr& ev) {
        if (ev->dynamic_type() == ev_msg_started::static_type()) {
            if (auto l = weak.lock())
                l->post(vrk::event_ptr(new ev_cmd_connect));
        }
    });
    post<ev_cmd_start>(link);
    ASSERT_TRUE(rec.wait_count<ev_msg_error_conf_port>(1));
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));
    rec.on_each(nullptr);
}

TEST_F(MachineTest, PortCheckReportsAMissingPortAndGoesOnlineForAListedOne) {
    qv_test::headset_simulator sim(qv_test::headset_simulator::mode::silent);
    reg::testing::install_serial_ports({L"/dev/ttyNONE", sim.wide_path()});
    recorder* rec = nullptr;
    auto link = started(rec);
    std::unique_ptr<recorder> own(rec);

    // The default (empty) name is not listed.
    post<ev_cmd_connect>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_error_conf_port>(1));
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));

    // Listed, apart from letter case and outer white space on either side:
    // the link goes online.
    std::wstring changed = sim.wide_path();
    for (auto& ch : changed)
        ch = static_cast<wchar_t>(std::towupper(ch));
    reg::testing::install_serial_ports({L"/dev/ttyNONE", L"\t" + changed + L"  "});
    conf::config().set_port_name(L" " + sim.wide_path());
    post<ev_cmd_connect>(link);
    ASSERT_TRUE(eventually([&] { return in_state<eeg::act_online>(*link); }));
    EXPECT_EQ(rec->count<ev_msg_error_conf_port>(), 1u);
}

TEST_F(MachineTest, OnlineLinkIgnoresConnectAndClosesThePortBeforeReportingDisconnected) {
    qv_test::headset_simulator sim(qv_test::headset_simulator::mode::silent);
    reg::testing::install_serial_ports({sim.wide_path()});
    conf::config().set_port_name(sim.wide_path());
    recorder* rec = nullptr;
    auto link = started(rec);
    std::unique_ptr<recorder> own(rec);

    post<ev_cmd_connect>(link);
    ASSERT_TRUE(sim.wait_for_opens(1, 5000ms));
    ASSERT_TRUE(in_state<eeg::act_online>(*link));

    // Connect while online: nothing, even with the port gone from the list.
    reg::testing::remove_serial_comm();
    post<ev_cmd_connect>(link);
    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(in_state<eeg::act_online>(*link));
    EXPECT_EQ(rec->size(), 2u);

    // Disconnect: by the time ev_msg_disconnected is emitted the port is free.
    std::atomic<int> port_free_at_disconnect{-1};
    const std::string path = sim.path();
    rec->on_each([&](const vrk::event_ptr& ev) {
        if (ev->dynamic_type() == ev_msg_disconnected::static_type()) {
            boost::asio::io_service ios;
            boost::asio::serial_port probe(ios);
            boost::system::error_code ec;
            eeg::open_port(probe, path, ec);
            port_free_at_disconnect = ec ? 0 : 1;
            eeg::close_port(probe, ec);
        }
    });
    post<ev_cmd_disconnect>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_disconnected>(2));
    rec->on_each(nullptr);
    EXPECT_EQ(port_free_at_disconnect.load(), 1);
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));

    // Steps still on their way from the left state are dropped.
    post<eeg::act_online::ev_do_connect>(link);
    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(in_state<eeg::act_offline>(*link));
    EXPECT_EQ(sim.opens(), 2u);  // the link's open and the probe's

    // Offline again: the next connect checks the list again.
    post<ev_cmd_connect>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_error_conf_port>(1));
}

TEST_F(MachineTest, StopLeavesRunningAndReportsStoppedAfterClosingThePort) {
    qv_test::headset_simulator sim(qv_test::headset_simulator::mode::silent);
    reg::testing::install_serial_ports({sim.wide_path()});
    conf::config().set_port_name(sim.wide_path());
    recorder* rec = nullptr;
    auto link = started(rec);
    std::unique_ptr<recorder> own(rec);
    post<ev_cmd_connect>(link);
    ASSERT_TRUE(sim.wait_for_opens(1, 5000ms));

    post<ev_cmd_stop>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_stopped>(1));
    EXPECT_TRUE(in_state<eeg::act_stopped>(*link));
    EXPECT_TRUE(eventually([&] { return sim.closes() >= 1; }));
    const auto entries = rec->entries();
    ASSERT_EQ(entries.size(), 3u);  // started, disconnected, stopped
    EXPECT_EQ(entries[2].event->dynamic_type(), ev_msg_stopped::static_type());

    // Stopped: stop and disconnect are dropped; start runs again.
    post<ev_cmd_stop>(link);
    post<ev_cmd_disconnect>(link);
    std::this_thread::sleep_for(settle);
    EXPECT_EQ(rec->size(), 3u);
    post<ev_cmd_start>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_disconnected>(2));
}

TEST_F(MachineTest, ReleasingAnOnlineLinkClosesThePortAndEmitsNothing) {
    qv_test::headset_simulator sim;
    reg::testing::install_serial_ports({sim.wide_path()});
    conf::config().set_port_name(sim.wide_path());
    recorder* rec = nullptr;
    auto link = started(rec);
    std::unique_ptr<recorder> own(rec);
    post<ev_cmd_connect>(link);
    ASSERT_TRUE(rec->wait_count<ev_msg_update_raw>(50));

    std::atomic<bool> after_release{false};
    std::atomic<int> non_reading_after{0};
    rec->on_each([&](const vrk::event_ptr& ev) {
        const auto id = ev->dynamic_type();
        if (after_release &&
            (id == ev_msg_stopped::static_type() || id == ev_msg_disconnected::static_type())) {
            ++non_reading_after;
        }
    });
    after_release = true;
    link.reset();
    // The port is free once the last owner (possibly a completion that was
    // running) has let go.
    EXPECT_TRUE(eventually([&] {
        boost::asio::io_service ios;
        boost::asio::serial_port probe(ios);
        boost::system::error_code ec;
        eeg::open_port(probe, sim.path(), ec);
        eeg::close_port(probe, ec);
        return !ec;
    }));
    EXPECT_EQ(non_reading_after.load(), 0);
    rec->on_each(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new eeg_test::settings_environment);
    return RUN_ALL_TESTS();
}
