#include "settings/config_impl.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "print.hpp"
#include "settings/archive.hpp"
#include "settings/config.hpp"
#include "settings/path.hpp"
#include "settings/settings_file.hpp"
#include "settings/testing.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using conf::ConfigFld;

class SettingsStore : public ::testing::Test {
protected:
    // The override stays set after the test: the process-wide store writes
    // once more at exit, and must not write beside the test program then.
    void SetUp() override { conf::testing::set_module_directory(dir.path()); }

    std::string file() const { return dir.file("configure.dat"); }

    /// The record in the file, read strictly: the file must be complete.
    ConfigFld file_record() const { return file_record(file()); }
    static ConfigFld file_record(const std::string& path) {
        std::ifstream is(path, std::ios::binary);
        EXPECT_TRUE(is.good()) << path;
        ConfigFld record{L"not read", 0, 0, 0, 0, 0, 0, 0, 0};
        conf::file_iarchive archive(is);
        archive >> record;
        return record;
    }

    /// Names in the directory, sorted.
    std::vector<std::string> listing() const { return listing(dir.path()); }
    static std::vector<std::string> listing(const std::string& path) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    conf_test::temp_dir dir;
};

const ConfigFld odd_values{L"\U0001F50C port", 1200, 7, -8, INT_MAX, INT_MIN, -1, 0, 99};

void set_all(conf::config_i& store, const ConfigFld& r) {
    store.set_port_name(r.port_name);
    store.set_baud_rate(r.baud_rate);
    store.set_flow_control(r.flow_control);
    store.set_character_size(r.character_size);
    store.set_parity(r.parity);
    store.set_stop_bits(r.stop_bits);
    store.set_reserved_1(r.reserved_1);
    store.set_reserved_2(r.reserved_2);
    store.set_reserved_3(r.reserved_3);
}

ConfigFld get_all(conf::config_i& store) {
    return {store.get_port_name(),      store.get_baud_rate(),  store.get_flow_control(),
            store.get_character_size(), store.get_parity(),     store.get_stop_bits(),
            store.get_reserved_1(),     store.get_reserved_2(), store.get_reserved_3()};
}

TEST_F(SettingsStore, FirstUseWithoutFileHoldsDefaultsAndWritesOnlyAtExit) {
    {
        conf::ConfigImpl store;
        EXPECT_EQ(get_all(store), (ConfigFld{L"", 57600, 0, 8, 0, 0, 1, 3000, 5}));
        EXPECT_FALSE(fs::exists(file()));
    }
    EXPECT_EQ(fs::file_size(file()), 77u);
    EXPECT_EQ(file_record(), ConfigFld{});
}

TEST_F(SettingsStore, EverySetWritesTheWholeRecordBeforeReturning) {
    conf::ConfigImpl store;
    store.set_flow_control(2);
    store.set_baud_rate(9600);
    EXPECT_EQ(file_record(), (ConfigFld{L"", 9600, 2, 8, 0, 0, 1, 3000, 5}));
    store.set_port_name(L"COM3");
    EXPECT_EQ(fs::file_size(file()), 85u);
    EXPECT_EQ(file_record().port_name, L"COM3");
}

TEST_F(SettingsStore, AnyValueOfEveryFieldSurvivesSaveAndLoad) {
    {
        conf::ConfigImpl store;
        set_all(store, odd_values);
        EXPECT_EQ(get_all(store), odd_values);
    }
    conf::ConfigImpl reloaded;
    EXPECT_EQ(get_all(reloaded), odd_values);
}

TEST_F(SettingsStore, DamagedFilesLeaveDefaultsForWhatTheyDoNotSupply) {
    std::vector<unsigned char> good;
    {
        conf::ConfigImpl store;
        set_all(store, odd_values);
        good = conf_test::read_bytes(file());
    }
    const std::size_t ints = good.size() - 32;  // offset of baud_rate
    std::vector<unsigned char> bad_signature = good;
    bad_signature[10] ^= 0x20;
    std::vector<unsigned char> cut_after_flow_control(good.begin(), good.begin() + ints + 8);
    std::vector<unsigned char> cut_in_name(good.begin(), good.begin() + 47);
    // A name one unit longer than any device path, complete in the file:
    // the header, a count of 32,768, the units and the integers.
    std::vector<unsigned char> long_name(41 + 4 + 2 * 32768 + 32, 'a');
    std::copy(good.begin(), good.begin() + 41, long_name.begin());
    long_name[41] = 0x00;
    long_name[42] = 0x80;
    long_name[43] = 0x00;
    long_name[44] = 0x00;
    std::copy(good.end() - 32, good.end(), long_name.end() - 32);

    ConfigFld defaults;
    ConfigFld first_three = defaults;
    first_three.port_name = odd_values.port_name;
    first_three.baud_rate = odd_values.baud_rate;
    first_three.flow_control = odd_values.flow_control;

    struct case_t {
        const char* what;
        std::vector<unsigned char> bytes;
        ConfigFld expected;
    } cases[] = {
        {"wrong signature", bad_signature, defaults},
        {"empty", {}, defaults},
        {"cut inside the integers", cut_after_flow_control, first_three},
        {"cut inside the name", cut_in_name, defaults},
        {"name longer than a device path", long_name, defaults},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        conf_test::write_bytes(file(), c.bytes);
        conf::ConfigImpl store;
        EXPECT_EQ(store.record(), c.expected);
        store.set_parity(1);  // the next set replaces the file with a valid one
        ConfigFld expected = c.expected;
        expected.parity = 1;
        EXPECT_EQ(file_record(), expected);
    }
}

TEST_F(SettingsStore, UnwritableLocationKeepsValuesInMemoryAndLeavesTheDiskAlone) {
    // As root, permission bits don't stop a write: make the path impossible
    // instead. A directory name that is a regular file, or a settings file
    // that is a directory.
    conf_test::write_bytes(dir.file("plain"), {'x'});
    struct case_t {
        const char* what;
        std::string directory;
    } cases[] = {{"directory is a file", dir.file("plain")},
                 {"settings file is a directory", dir.file("sub")}};
    fs::create_directories(dir.file("sub/configure.dat"));

    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        conf::testing::set_module_directory(c.directory);
        {
            conf::ConfigImpl store;
            set_all(store, odd_values);
            EXPECT_EQ(get_all(store), odd_values);
        }
        EXPECT_EQ(conf_test::read_bytes(dir.file("plain")), std::vector<unsigned char>{'x'});
        EXPECT_TRUE(fs::is_directory(dir.file("sub/configure.dat")));
        EXPECT_TRUE(fs::is_empty(dir.file("sub/configure.dat")));
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"plain", "sub"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("sub")), fs::directory_iterator()), 1);
}

/// A file descriptor closed at the end of the scope.
struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opening a FIFO for reading waits for a writer, so a FIFO in place of the
// file could hang the program at its first settings access. It is neither
// read nor replaced.
TEST_F(SettingsStore, FifoInPlaceOfTheFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    std::string record;
    {
        std::ostringstream os(std::ios::binary);
        conf::file_oarchive archive(os);
        archive << ConfigFld{L"fifo", 9600, 0, 8, 0, 0, 1, 3000, 5};
        record = os.str();
    }
    {
        // With both ends held here and a whole record waiting in the FIFO, a
        // store that read it would get the record rather than block.
        const fd_closer end{::open(file().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
        ASSERT_GE(end.fd, 0);
        ASSERT_EQ(::write(end.fd, record.data(), record.size()),
                  static_cast<ssize_t>(record.size()));
        {
            conf::ConfigImpl store;
            ASSERT_EQ(store.record(), ConfigFld{});
            store.set_baud_rate(4800);
        }
        // The record is still there, and nothing was written after it.
        std::string left(record.size() + 1, '\0');
        EXPECT_EQ(::read(end.fd, left.data(), left.size()), static_cast<ssize_t>(record.size()));
        left.resize(record.size());
        EXPECT_EQ(left, record);
    }
    // Without a writer.
    {
        conf::ConfigImpl store;
        EXPECT_EQ(store.record(), ConfigFld{});
        store.set_baud_rate(4800);
    }
    EXPECT_TRUE(fs::is_fifo(file()));
    EXPECT_EQ(listing(), std::vector<std::string>{"configure.dat"});
}

// A user who may write configure.dat but not its directory can't make a
// temporary file beside it: the store rewrites the file in place then. At no
// moment may the file hold less than a whole record: a save that fails or
// dies part-way leaves the old record, one that succeeds the new one and
// nothing after it. Each save runs in a separate program as an unprivileged
// user, since the tests run as root here.
TEST_F(SettingsStore, FileInADirectoryTheUserMayNotWriteIsRewrittenInPlaceAndNeverLeftShort) {
    const std::string locked = dir.file("locked");
    const std::string path = locked + "/configure.dat";
    fs::create_directory(locked);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    struct unlock {
        std::string path;
        ~unlock() { ::chmod(path.c_str(), 0755); }  // so that the directory can be removed
    } unlock_at_end{locked};

    const ConfigFld old_record{L"ttyUSB0", 57600, 0, 8, 0, 0, 1, 3000, 5};
    const std::string long_name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KDW3K-if00-port0";
    struct row {
        const char* what;
        std::vector<std::string> options;
        int killed_by;     // the signal that ends the save, 0: it ends normally
        ConfigFld result;  // what the file must read as afterwards
    };
    const std::string old_size = std::to_string(77 + 2 * old_record.port_name.size());
    const row rows[] = {
        {"a longer record, killed at its first write",
         {"--port", long_name, "--die-at-first-write"},
         SIGSYS,
         old_record},
        {"a shorter record, killed at its first write",
         {"--port", "", "--die-at-first-write"},
         SIGSYS,
         old_record},
        {"a longer record than the file-size limit lets the file grow to",
         {"--port", long_name, "--file-size-limit", old_size},
         0,
         old_record},
        {"a shorter record, written",
         {"--port", "ttyS0"},
         0,
         {L"ttyS0", 9600, 0, 8, 0, 0, 1, 3000, 5}},
        {"a longer record, written",
         {"--port", long_name},
         0,
         {std::wstring(long_name.begin(), long_name.end()), 9600, 0, 8, 0, 0, 1, 3000, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        conf::testing::set_module_directory(locked);
        {
            conf::ConfigImpl store;
            store.set_port_name(old_record.port_name);
            store.set_baud_rate(old_record.baud_rate);
        }
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

        std::string helper = QV_UNPRIVILEGED_SAVE;
        std::vector<std::string> args = {helper, locked, "9600"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "no unprivileged user to save as here, or no seccomp";
        }
        if (r.killed_by != 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
            EXPECT_EQ(WTERMSIG(status), r.killed_by);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }

        // The file read strictly, then exactly the record and nothing after it.
        try {
            EXPECT_EQ(file_record(path), r.result);
        } catch (const conf::archive_error& e) {
            ADD_FAILURE() << "no whole record in the file (" << e.what() << ")";
        }
        EXPECT_EQ(fs::file_size(path), 77 + 2 * r.result.port_name.size());
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(listing(locked), std::vector<std::string>{"configure.dat"});
    }
}

// A save killed part-way leaves its temporary file behind. The next save
// removes those of processes that no longer run here and that are older than
// any save takes, and nothing else: a fresh one may belong to a live save of
// a process this one can't see (another PID namespace, another machine on a
// shared home directory).
TEST_F(SettingsStore, SaveRemovesOldTemporariesOfProcessesThatNoLongerRun) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    // No process has a pid of pid_max or above.
    std::string never;
    std::ifstream("/proc/sys/kernel/pid_max") >> never;
    ASSERT_FALSE(never.empty());
    const std::string self = std::to_string(::getpid());

    const std::vector<std::string> stale = {
        "configure.dat." + gone + ".0.tmp",
        "configure.dat." + gone + ".17.tmp",
        "configure.dat." + never + ".3.tmp",
    };
    // Written just now, or a while ago but within the time a save may take.
    const std::vector<std::string> fresh = {
        "configure.dat." + gone + ".1.tmp",
        "configure.dat." + never + ".4.tmp",
    };
    const std::vector<std::string> kept = {
        "configure.dat",
        "configure.dat." + self + ".4000000000.tmp",  // this process
        "configure.dat.1.0.tmp",                      // init, which always runs
        "configure.dat." + gone + ".tmp",
        "configure.dat." + gone + ".x.tmp",
        "configure.dat." + gone + "..tmp",
        "configure.dat." + gone + ".0.tmp~",
        "configure.dat.0" + gone + ".0.tmp",
        "configure.dat.+" + gone + ".0.tmp",
        "configure.dat.-1.0.tmp",
        "configure.dat.0.0.tmp",
        "configure.dat.99999999999999999999.0.tmp",
        "configure.dat.bak",
        "other.dat." + gone + ".0.tmp",
    };
    for (const auto* names : {&stale, &fresh, &kept}) {
        for (const std::string& name : *names) {
            conf_test::write_bytes(dir.file(name), {'x'});
        }
    }
    const auto set_age = [this](const std::string& name, std::chrono::seconds age) {
        const auto then = fs::file_time_type::clock::now() - age;
        fs::last_write_time(dir.file(name), then);
    };
    for (const std::string& name : stale) {
        set_age(name, std::chrono::hours(2));
    }
    set_age(fresh[1], std::chrono::seconds(20));
    for (const std::string& name : kept) {
        set_age(name, std::chrono::hours(2));
    }

    conf::ConfigImpl store;
    store.set_baud_rate(9600);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(file_record().baud_rate, 9600);
}

TEST_F(SettingsStore, SaveThatFailsPartWayKeepsThePreviousFile) {
    conf::ConfigImpl store;
    store.set_baud_rate(4800);
    const auto before = conf_test::read_bytes(file());

    // Let files grow to 40 bytes only: the next write stops part-way.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.set_baud_rate(19200);
    store.set_port_name(L"ttyACM0");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(conf_test::read_bytes(file()), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"configure.dat"});  // no leftovers
    EXPECT_EQ(store.get_baud_rate(), 19200);

    store.set_parity(2);  // the next good save writes everything held in memory
    EXPECT_EQ(file_record(), (ConfigFld{L"ttyACM0", 19200, 0, 8, 2, 0, 1, 3000, 5}));
}

TEST_F(SettingsStore, ReplacingTheFileKeepsItsModeAndASymbolicLink) {
    fs::create_directory(dir.file("real"));
    const std::string target = dir.file("real/settings.dat");
    {
        conf::ConfigImpl store;  // writes the target through the link at exit
        fs::create_symlink(target, file());
    }
    ASSERT_TRUE(fs::is_regular_file(target));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    conf::ConfigImpl store;
    store.set_stop_bits(2);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(file_record().stop_bits, 2);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsStore, PathOfAnyLength) {
    std::string deep = dir.path();
    while (deep.size() < 600) {
        deep += "/a-rather-long-directory-name";
    }
    fs::create_directories(deep);
    conf::testing::set_module_directory(deep + "/./x/..");
    {
        conf::ConfigImpl store;
        store.set_baud_rate(300);
    }
    conf::ConfigImpl store;
    EXPECT_EQ(store.get_baud_rate(), 300);
    EXPECT_TRUE(fs::exists(deep + "/configure.dat"));
}

// Gets and sets from several threads while saves happen. Every value a get
// returns is one that some set stored, every file written on the way is a
// complete archive of such values, and the last file holds the last record.
TEST_F(SettingsStore, ConcurrentGetsSetsAndSaves) {
    const std::vector<std::wstring> names = {L"", L"COM3", L"/dev/ttyUSB0",
                                             std::wstring(300, L'\U0001F600')};
    const std::set<int> bauds = {57600, 9600, 115200, 1200};
    conf::ConfigImpl store;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    auto check = [&](const ConfigFld& r) {
        const bool name_ok = std::find(names.begin(), names.end(), r.port_name) != names.end();
        if (!name_ok || bauds.count(r.baud_rate) == 0 || r.parity != r.stop_bits) {
            ++failures;
        }
    };

    std::vector<std::thread> setters;
    for (int t = 0; t < 3; ++t) {
        setters.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                store.set_port_name(names[(t + i) % names.size()]);
                store.set_baud_rate(*std::next(bauds.begin(), (t * 7 + i) % bauds.size()));
            }
        });
    }
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                check({store.get_port_name(), store.get_baud_rate(), 0, 0, 0, 0, 0, 0, 0});
            }
        });
    }
    std::atomic<int> files_read{0};
    readers.emplace_back([&] {
        while (!done) {
            std::ifstream is(file(), std::ios::binary);
            if (!is) {
                continue;  // not written yet
            }
            ConfigFld r;
            try {
                conf::file_iarchive archive(is);
                archive >> r;
                check(r);
                ++files_read;
            } catch (const std::exception&) {
                ++failures;
            }
        }
    });
    for (auto& t : setters) {
        t.join();
    }
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(files_read, 0);
    EXPECT_EQ(file_record(), store.record());
    EXPECT_EQ(listing(), std::vector<std::string>{"configure.dat"});
}

TEST_F(SettingsStore, ProcessWideStore) {
    {
        conf::ConfigImpl writer;
        writer.set_character_size(7);
    }
    conf::testing::reload();
    conf::config_i& store = conf::config();
    EXPECT_EQ(&store, &conf::config());
    EXPECT_EQ(store.get_character_size(), 7);

    // A reload puts back everything that the file does not hold.
    store.set_port_name(L"COM9");
    ::unlink(file().c_str());
    conf::testing::reload();
    EXPECT_EQ(get_all(conf::config()), ConfigFld{});
    EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
