// Helper of the store's tests: sets the baud rate as a user who may not write
// the directory of configure.dat. Run as root, it first drops to uid and gid
// 65534; the test runs it as a separate program so that nothing after its
// fork needs more than exec.
//
// Usage: settings_unprivileged_save DIRECTORY BAUD_RATE
// Exit status: 0 done; 77 no unprivileged user here (why on stderr); 2 usage.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "settings/config_impl.hpp"
#include "settings/testing.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY BAUD_RATE\n", argv[0]);
        return 2;
    }
    const char* directory = argv[1];
    if (::geteuid() == 0) {
        const unsigned nobody = 65534;  // the same number as uid and as gid
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            std::perror("dropping root");
            return 77;
        }
    }
    if (::access(directory, W_OK) == 0) {
        std::fprintf(stderr, "uid %d may write %s\n", static_cast<int>(::getuid()), directory);
        return 77;
    }
    conf::testing::set_module_directory(directory);
    {
        conf::ConfigImpl store;
        store.set_baud_rate(std::atoi(argv[2]));
    }
    return 0;
}
