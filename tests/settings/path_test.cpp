#include "settings/path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SettingsPath, JoinFileNamePutsOneSeparator) {
    EXPECT_EQ(conf::join_file_name("/opt/qv"), "/opt/qv/./configure.dat");
    EXPECT_EQ(conf::join_file_name("/opt/qv/"), "/opt/qv/./configure.dat");
    EXPECT_EQ(conf::join_file_name("/"), "/./configure.dat");
    EXPECT_EQ(conf::join_file_name(""), "./configure.dat");
}

}  // namespace
