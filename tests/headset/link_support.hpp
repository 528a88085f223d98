// A started and connected headset link against a simulated headset.
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "headset/system.hpp"
#include "platform/registry/testing.hpp"
#include "settings/config.hpp"
#include "tests/headset/support.hpp"
#include "tests/support/headset_simulator.hpp"

namespace eeg_test {

using sim_mode = qv_test::headset_simulator::mode;

/// Lists the simulator's path as the only serial port, configures it (or
/// `configured`, when given), builds a link, subscribes a recorder, posts
/// start and then connect.
struct online_link {
    explicit online_link(qv_test::headset_simulator& sim, const std::wstring& configured = {}) {
        reg::testing::install_serial_ports({sim.wide_path()});
        conf::config().set_port_name(configured.empty() ? sim.wide_path() : configured);
        link = boost::make_shared<eeg::system>();
        rec = std::make_unique<recorder>(*link);
        link->post(vrk::event_ptr(new ev_cmd_start));
        EXPECT_TRUE(rec->wait_count<ev_msg_disconnected>(1));
        link->post(vrk::event_ptr(new ev_cmd_connect));
    }
    ~online_link() {
        link.reset();
        reg::testing::use_system_ports();
    }

    std::vector<std::int32_t> raw_values() const {
        std::vector<std::int32_t> out;
        for (const auto* e : rec->all<ev_msg_update_raw>())
            out.push_back(e->value);
        return out;
    }

    boost::shared_ptr<eeg::system> link;
    std::unique_ptr<recorder> rec;
};

/// Whether the raw values follow the simulator's sequence without a gap.
inline ::testing::AssertionResult contiguous_raw(const std::vector<std::int32_t>& values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        const auto expected =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(values[i - 1] + 977));
        if (values[i] != expected) {
            return ::testing::AssertionFailure()
                   << "raw value " << i << " is " << values[i] << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace eeg_test
