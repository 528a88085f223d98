/*
 * Tests how the settings store builds the path of configure.dat: joining a directory with the file
 * name, normalising it to an absolute path, finding the directory of the executable or shared
 * object that holds the code, and the test override of that directory.
 */
#include "settings/path.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "settings/testing.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

/// Runs the body in another current directory and comes back.
template <class F>
void in_directory(const std::string& dir, F body) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(old);
}

// A trailing slash is not doubled. An empty directory gives the relative "./configure.dat", which
// normalisation later resolves against the current directory.
TEST(SettingsPath, JoinFileNamePutsOneSeparator) {
    EXPECT_EQ(conf::join_file_name("/opt/qv"), "/opt/qv/./configure.dat");
    EXPECT_EQ(conf::join_file_name("/opt/qv/"), "/opt/qv/./configure.dat");
    EXPECT_EQ(conf::join_file_name("/"), "/./configure.dat");
    EXPECT_EQ(conf::join_file_name(""), "./configure.dat");
}

TEST(SettingsPath, AbsoluteNormalPath) {
    EXPECT_EQ(conf::absolute_normal_path("/opt/qv/./configure.dat"), "/opt/qv/configure.dat");
    EXPECT_EQ(conf::absolute_normal_path("//opt///qv/../x/./configure.dat"),
              "/opt/x/configure.dat");
    // ".." at the root stays at the root instead of failing.
    EXPECT_EQ(conf::absolute_normal_path("/../../configure.dat"), "/configure.dat");
    EXPECT_EQ(conf::absolute_normal_path("/"), "/");
    conf_test::temp_dir dir;
    // Relative inputs resolve against the current directory, so switching to a known temporary one
    // fixes the expected result.
    in_directory(dir.path(), [&] {
        EXPECT_EQ(conf::absolute_normal_path("./configure.dat"), dir.path() + "/configure.dat");
        EXPECT_EQ(conf::absolute_normal_path("a/../b"), dir.path() + "/b");
    });
}

// The one test of the production path: beside the executable that holds the
// store (this test program), whatever the current directory is.
TEST(SettingsPath, FileLiesBesideTheExecutable) {
    // Clearing an override left by another test makes config_path() use the real module directory.
    conf::testing::clear_module_directory();
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string expected = fs::path(exe).parent_path().string() + "/configure.dat";

    EXPECT_EQ(conf::module_directory(conf::this_module()), fs::path(exe).parent_path().string());
    // A null module is expected to give the same directory as this_module(), the test program's
    // own.
    EXPECT_EQ(conf::module_directory(nullptr), fs::path(exe).parent_path().string());
    conf_test::temp_dir elsewhere;
    in_directory(elsewhere.path(), [&] { EXPECT_EQ(conf::config_path(), expected); });
    EXPECT_EQ(conf::config_path(), expected);
}

TEST(SettingsPath, SharedLibraryNamesItsOwnDirectory) {
    // dladdr itself lives in the C library, a shared object.
    Dl_info info{};
    // dladdr's address lies in another module than the test program, so module_directory must
    // report that object's directory and not fall back on the executable's.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::dladdr), &info), 0);
    const std::string dir = conf::module_directory(info.dli_fbase);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir, fs::path(info.dli_fname).parent_path().string());
    EXPECT_NE(dir, fs::path(fs::read_symlink("/proc/self/exe")).parent_path().string());
}

TEST(SettingsPath, UnknownModuleDirectoryMeansTheCurrentDirectory) {
    // An empty override stands for an unknown directory, which config_path resolves to the current
    // directory at call time.
    conf::testing::set_module_directory("");
    conf_test::temp_dir dir;
    in_directory(dir.path(),
                 [&] { EXPECT_EQ(conf::config_path(), dir.path() + "/configure.dat"); });
    conf::testing::clear_module_directory();
}

TEST(SettingsPath, TestDirectoryIsUsedAsGiven) {
    // The override is normalised like any other path: ".." and the trailing slash go away.
    conf::testing::set_module_directory("/some/where/../else/");
    EXPECT_EQ(conf::config_path(), "/some/else/configure.dat");
    conf::testing::clear_module_directory();
}

}  // namespace
