// The simulator's temporary directory: gone after the simulator, also when
// its process ended without destroying it, and never taken from a simulator
// that still lives.
#include "tests/support/headset_simulator.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// The directory of a simulator built in a child process that then ends
/// without destroying it, as a test killed at its time limit does.
std::string directory_left_by_a_dead_process() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        auto* sim = new qv_test::headset_simulator(qv_test::headset_simulator::mode::silent);
        const std::string dir = fs::path(sim->path()).parent_path().string();
        const ssize_t written = ::write(fds[1], dir.data(), dir.size());
        ::_exit(written == static_cast<ssize_t>(dir.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string dir;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        dir.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? dir : std::string();
}

TEST(HeadsetSimulator, LeavesNoDirectoryBehindAndTakesNoneFromALiveOne) {
    // Before any simulator of this process exists, so fork copies no thread.
    const std::string left = directory_left_by_a_dead_process();
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(fs::exists(left));
    EXPECT_TRUE(fs::is_symlink(left + "/headset"));  // to a device that is gone

    std::string first_dir;
    {
        qv_test::headset_simulator first;
        first_dir = fs::path(first.path()).parent_path().string();
        EXPECT_FALSE(fs::exists(left));

        qv_test::headset_simulator second;  // sweeps too, but first lives
        EXPECT_TRUE(fs::exists(first.path()));
    }
    EXPECT_FALSE(fs::exists(first_dir));
    std::error_code ec;
    fs::remove_all(left, ec);  // in case the sweep missed it
}

}  // namespace
