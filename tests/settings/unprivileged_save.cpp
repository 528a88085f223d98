// Helper of the store's tests: saves settings as a user who may not write the
// directory of configure.dat. Run as root, it first drops to uid and gid
// 65534; the test runs it as a separate program so that nothing after its
// fork needs more than exec.
//
// Usage: settings_unprivileged_save DIRECTORY BAUD_RATE [OPTION...]
//   --port NAME             set the port name first, then the baud rate
//   --file-size-limit N     files may grow to N bytes only; a write past that
//                           fails (SIGXFSZ is ignored)
//   --die-at-first-write    the process is killed (SIGSYS) by its first write
//                           to any file once the store has loaded
// Exit status: 0 done; 77 no unprivileged user here (why on stderr); 2 usage.
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "settings/config_impl.hpp"
#include "settings/testing.hpp"

namespace {

#if defined(__x86_64__)
constexpr unsigned this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned this_arch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture number for this machine"
#endif

/// From now on any system call that writes to a file descriptor kills the
/// process, before it writes anything.
bool kill_at_first_write() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwrite64, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_writev, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwritev, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwritev2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY BAUD_RATE [OPTION...]\n", argv[0]);
        return 2;
    }
    const char* directory = argv[1];
    const int baud = std::atoi(argv[2]);
    std::optional<std::wstring> port;
    long long file_size_limit = -1;
    bool die_at_first_write = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            const std::string name = argv[++i];
            port = std::wstring(name.begin(), name.end());
        } else if (std::strcmp(argv[i], "--file-size-limit") == 0 && i + 1 < argc) {
            file_size_limit = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--die-at-first-write") == 0) {
            die_at_first_write = true;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return 2;
        }
    }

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
    if (file_size_limit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(file_size_limit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
    conf::testing::set_module_directory(directory);
    {
        conf::ConfigImpl store;
        if (die_at_first_write && !kill_at_first_write()) {
            std::perror("seccomp");
            return 77;
        }
        if (port) {
            store.set_port_name(*port);
        }
        store.set_baud_rate(baud);
    }
    return 0;
}
