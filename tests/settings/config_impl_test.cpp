#include "settings/config_impl.hpp"

#include <gtest/gtest.h>

#include "settings/config.hpp"
#include "settings/path.hpp"
#include "settings/testing.hpp"
#include "temp_dir.hpp"

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { conf::testing::set_module_directory(dir.path()); }
    // The override stays set: the process-wide store writes once more at
    // exit, and must not write beside the test program then.

    std::string file() const { return dir.file("configure.dat"); }

    conf_test::temp_dir dir;
};

TEST_F(SettingsStore, FirstUseWithoutFileHoldsDefaultsAndWritesNothing) {
    {
        conf::ConfigImpl store;
        EXPECT_EQ(store.record(), conf::ConfigFld{});
        EXPECT_EQ(store.get_port_name(), L"");
        EXPECT_EQ(store.get_baud_rate(), 57600);
        EXPECT_EQ(store.get_reserved_2(), 3000);
        EXPECT_TRUE(conf_test::read_bytes(file()).empty());
    }
    EXPECT_EQ(conf_test::read_bytes(file()).size(), 77u);  // written at destruction
}

TEST_F(SettingsStore, SetWritesTheWholeRecordBeforeReturning) {
    conf::ConfigImpl store;
    store.set_port_name(L"/dev/ttyUSB0");
    store.set_baud_rate(9600);
    conf::ConfigFld expected;
    expected.port_name = L"/dev/ttyUSB0";
    expected.baud_rate = 9600;
    conf::ConfigImpl reader;
    EXPECT_EQ(reader.record(), expected);
}

TEST_F(SettingsStore, ProcessWideStoreReloadsFromTheTestDirectory) {
    {
        conf::ConfigImpl writer;
        writer.set_flow_control(7);
    }
    conf::testing::reload();
    EXPECT_EQ(conf::config().get_flow_control(), 7);
}

}  // namespace
