/*
 * Checks how the serial port list is built and matched: the fake registry installed through
 * reg::testing feeds eeg::list_serial_ports, which serial_port_exists and listed_serial_port then
 * search by name. Further tests cover the system listing, the udev filter and sort helpers, and
 * the wide to narrow conversion used for device paths. The system-listing test uses
 * dev_open_watch, an inotify watch over /dev: it drains queued events, runs an action, and drains
 * again to see which device nodes were opened in between.
 */
#include "headset/ports.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "headset/narrow.hpp"
#include "platform/registry/registry.hpp"
#include "platform/registry/testing.hpp"
#include "platform/registry/udev_ports.hpp"

namespace {

using reg::testing::sz_value;

class PortsTest : public ::testing::Test {
protected:
    // install_serial_comm and install_serial_ports replace the port source, so each test puts the
    // system one back.
    void TearDown() override { reg::testing::use_system_ports(); }
};

// The value names are deliberately out of order (B, A, C): the list follows enumeration order, not
// sorted names, and keeps both COM3 data entries.
TEST_F(PortsTest, ListsDataInRegistryOrderWithDuplicates) {
    reg::testing::install_serial_comm({sz_value(L"\\Device\\B", L"COM3"),
                                       sz_value(L"\\Device\\A", L"COM1"),
                                       sz_value(L"\\Device\\C", L"COM3")});
    EXPECT_EQ(eeg::list_serial_ports(), (std::vector<std::wstring>{L"COM3", L"COM1", L"COM3"}));
}

TEST_F(PortsTest, MissingKeyGivesNothing) {
    reg::testing::remove_serial_comm();
    EXPECT_TRUE(eeg::list_serial_ports().empty());
    // Even an empty name is absent here; compare the case below where a blank listed entry matches
    // an empty name.
    EXPECT_FALSE(eeg::serial_port_exists(L""));
    EXPECT_FALSE(eeg::serial_port_exists(L"COM1"));
}

// Data may take at most 256 bytes: 127 characters plus a two-byte terminator fit, while 128 plus
// the terminator make 258 and are skipped. The unterminated entry is exactly 256 bytes and yields
// 128 characters.
TEST_F(PortsTest, NamesUpTo127CharactersFitAndLongerEntriesAreSkipped) {
    const std::wstring name127(127, L'x');
    const std::wstring name128(128, L'y');
    reg::testing::value no_terminator;
    no_terminator.name = L"\\Device\\Raw";
    for (int i = 0; i < 128; ++i) {  // 256 bytes of text, no zero unit
        no_terminator.data.push_back('z');
        no_terminator.data.push_back(0);
    }
    // A 256-character value name is skipped although its data is short.
    reg::testing::value long_value_name = sz_value(std::wstring(256, L'n'), L"COM9");
    reg::testing::value denied = sz_value(L"\\Device\\D", L"COM8");
    // forced_result makes the fake fail this one entry; the listing skips it and still reaches
    // COM4 after it.
    denied.forced_result = reg::ERROR_ACCESS_DENIED;

    reg::testing::install_serial_comm(
        {sz_value(L"\\Device\\A", name127), sz_value(L"\\Device\\B", name128),  // 258 bytes of data
         long_value_name, denied, no_terminator, sz_value(L"\\Device\\E", L"COM4")});
    EXPECT_EQ(eeg::list_serial_ports(),
              (std::vector<std::wstring>{name127, std::wstring(128, L'z'), L"COM4"}));
}

// The emoji lies outside the 16-bit range, so it must cross the UTF-16 data as a surrogate pair
// and come back as one character.
TEST_F(PortsTest, NonAsciiNamesSurviveTheUtf16Data) {
    const std::wstring name = L"/dev/tty\u00e9\U0001F600";
    reg::testing::install_serial_ports({name});
    EXPECT_EQ(eeg::list_serial_ports(), std::vector<std::wstring>{name});
}

struct match_case {
    const wchar_t* listed;
    const wchar_t* configured;
    bool present;
};

TEST_F(PortsTest, MatchIgnoresCaseAndOuterWhiteSpaceOnly) {
    // Both sides are trimmed and compared without case, but inner text must match exactly, so COM3
    // never matches COM30 or "COM 3". A blank entry and an empty name both trim to nothing and so
    // match.
    const match_case cases[] = {
        {L"COM3", L"com3", true},
        {L"COM3", L" COM3", true},
        {L"COM3", L"COM3\t ", true},
        {L" com3\r\n", L"\vCOM3 ", true},
        {L"COM3", L"COM30", false},
        {L"COM30", L"COM3", false},
        {L"COM3", L"COM 3", false},
        {L"COM3", L"", false},
        {L"  ", L"", true},
        {L"", L" ", true},
        {L"/dev/ttyUSB0", L"/DEV/TTYusb0", true},
    };
    for (const match_case& c : cases) {
        // COM1 matches none of the configured names, so each result comes from the listed entry
        // alone.
        reg::testing::install_serial_ports({L"COM1", c.listed});
        EXPECT_EQ(eeg::serial_port_exists(c.configured), c.present)
            << "listed '" << std::string(c.listed, c.listed + std::wcslen(c.listed))
            << "' configured '"
            << std::string(c.configured, c.configured + std::wcslen(c.configured)) << "'";
    }
}

struct listed_case {
    std::vector<std::wstring> listed;
    std::wstring configured;
    // nullopt when no entry matches.
    std::optional<std::wstring> found;
};

TEST_F(PortsTest, AMatchedNameGivesTheEntryAsListed) {
    // With two entries differing only in case, an exact spelling of the trimmed name wins; with
    // neither exact, as for /dev/TTYA, the first listed is given here.
    const listed_case cases[] = {
        {{L"/dev/ttyS0", L"/dev/ttyUSB0"}, L"/DEV/TTYusb0", L"/dev/ttyUSB0"},
        {{L"/dev/ttyUSB0"}, L" /dev/ttyUSB0\t", L"/dev/ttyUSB0"},
        // The listed entry is given whole, its own outer blanks included.
        {{L" COM3 "}, L"com3", L" COM3 "},
        // Two entries that differ only in case: the one spelt like the name.
        {{L"/dev/ttyA", L"/dev/ttya"}, L"/dev/ttya ", L"/dev/ttya"},
        {{L"/dev/ttyA", L"/dev/ttya"}, L"/dev/TTYA", L"/dev/ttyA"},
        {{L"/dev/ttyS0"}, L"/dev/ttyS01", std::nullopt},
        {{}, L"", std::nullopt},
    };
    for (const listed_case& c : cases) {
        SCOPED_TRACE(std::string(c.configured.begin(), c.configured.end()));
        reg::testing::install_serial_ports(c.listed);
        EXPECT_EQ(eeg::listed_serial_port(c.configured), c.found);
        EXPECT_EQ(eeg::serial_port_exists(c.configured), c.found.has_value());
    }
}

TEST_F(PortsTest, RegistryAnswersOnlyTheSerialCommKey) {
    reg::HKEY key = nullptr;
    // Before any install the key opens under this slash-separated spelling, while any other key
    // reports not found.
    EXPECT_EQ(reg::RegOpenKeyExW(reg::HKEY_LOCAL_MACHINE, L"hardware/devicemap/SERIALCOMM", 0,
                                 reg::KEY_READ, &key),
              reg::ERROR_SUCCESS);
    reg::RegCloseKey(key);
    EXPECT_EQ(reg::RegOpenKeyExW(reg::HKEY_LOCAL_MACHINE, L"Software", 0, reg::KEY_READ, &key),
              reg::ERROR_FILE_NOT_FOUND);

    reg::testing::install_serial_ports({L"COM1"});
    ASSERT_EQ(
        reg::RegOpenKeyExW(reg::HKEY_LOCAL_MACHINE, reg::serial_comm_key, 0, reg::KEY_READ, &key),
        reg::ERROR_SUCCESS);
    wchar_t name[8];
    std::uint8_t data[4];
    reg::DWORD name_chars = 8;
    reg::DWORD data_bytes = sizeof data;
    // The 4-byte data buffer is too small, so the call reports more data and sets data_bytes to
    // the size it needs.
    EXPECT_EQ(reg::RegEnumValueW(key, 0, name, &name_chars, nullptr, nullptr, data, &data_bytes),
              reg::ERROR_MORE_DATA);
    EXPECT_EQ(data_bytes, 10u);  // "COM1" and its terminator in UTF-16
    name_chars = 8;
    // Index 1 is past the only installed value.
    EXPECT_EQ(reg::RegEnumValueW(key, 1, name, &name_chars, nullptr, nullptr, nullptr, nullptr),
              reg::ERROR_NO_MORE_ITEMS);
    reg::RegCloseKey(key);
}

// Watches /dev and every directory below it (links not followed) for device
// nodes being opened, by anyone on this machine.
class dev_open_watch {
public:
    // Non-blocking, so drain can read until nothing is queued instead of waiting.
    dev_open_watch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || !add("/dev")) {
            return;
        }
        std::error_code ec;
        namespace fs = std::filesystem;
        // Symlinked directories are not followed, and directories that cannot be read are skipped,
        // not failed.
        for (fs::recursive_directory_iterator
                 it("/dev", fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec) && !add(it->path().string())) {
                return;
            }
        }
        // ok_ stays false if inotify failed, any watch could not be added, or the walk stopped on
        // an error.
        ok_ = !ec;
    }
    ~dev_open_watch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    dev_open_watch(const dev_open_watch&) = delete;
    dev_open_watch& operator=(const dev_open_watch&) = delete;

    bool ok() const { return ok_; }

    /// The device nodes opened while `action` ran (directories and files that
    /// are known not to be device nodes left out).
    template <class F>
    std::vector<std::string> opened_during(F action) {
        // Discards opens queued before the action, so only those made while it ran are returned.
        drain();
        action();
        return drain();
    }

private:
    bool add(const std::string& dir) {
        // IN_ONLYDIR makes the call fail on a path that is not a directory.
        const int wd = ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ONLYDIR);
        if (wd < 0) {
            return false;
        }
        // Events carry only the watch descriptor, so this map rebuilds the opened node's full
        // path.
        dirs_[wd] = dir;
        return true;
    }

    std::vector<std::string> drain() {
        std::vector<std::string> opened;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                break;  // EAGAIN: nothing more queued
            }
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each record is a fixed header followed by a name of len bytes, padding included.
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    opened.push_back("(lost events)");  // so the window is not clean
                    continue;
                }
                // Events with no name concern the watched directory itself.
                if (!(ev->mask & IN_OPEN) || (ev->mask & IN_ISDIR) || ev->len == 0) {
                    continue;
                }
                const std::string path = dirs_[ev->wd] + "/" + ev->name;
                struct stat st {};
                // A node that cannot be stat-ed any more is still reported, so a device that
                // vanished in the meantime is not missed.
                if (::lstat(path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode) &&
                    !S_ISBLK(st.st_mode)) {
                    continue;  // shared memory and the like; a vanished node still counts
                }
                opened.push_back(path);
            }
        }
        return opened;
    }

    int fd_;
    bool ok_ = false;
    // Watch descriptor to the directory it watches.
    std::map<int, std::string> dirs_;
};

TEST_F(PortsTest, SystemPortsAreDevicePathsInAStableOrderFoundWithoutOpeningANode) {
    dev_open_watch watch;
    ASSERT_TRUE(watch.ok());
    // The watch sees an open made inside its window.
    const auto control = watch.opened_during([] { ::close(::open("/dev/null", O_RDONLY)); });
    EXPECT_NE(std::find(control.begin(), control.end(), "/dev/null"), control.end());

    // Other programs on this machine open nodes whenever they like, so one
    // listing whose window saw no open at all is enough; a listing that opens
    // a node never has such a window.
    std::vector<std::wstring> first;
    std::vector<std::string> opened;
    // Up to 20 tries; the first window with no open stops the loop, keeping that listing in first.
    for (int i = 0; i < 20; ++i) {
        opened = watch.opened_during([&] { first = eeg::list_serial_ports(); });
        if (opened.empty()) {
            break;
        }
    }
    EXPECT_TRUE(opened.empty()) << "listing opened " << opened.front();

    // Whatever this machine has: every entry is an existing device node, and
    // listing twice gives the same list.
    for (const std::wstring& port : first) {
        // Each entry must be a path under /dev/ that exists.
        const std::string path = eeg::wide_to_narrow(port, eeg::code_page_ansi);
        EXPECT_EQ(path.compare(0, 5, "/dev/"), 0) << path;
        EXPECT_EQ(::access(path.c_str(), F_OK), 0) << path;
    }
    // A second listing must equal the first, entry for entry.
    EXPECT_EQ(eeg::list_serial_ports(), first);
}

TEST(UdevFilter, KeepsOnlyPortsWithHardwareBehindThem) {
    using reg::detail::is_serial_port;
    EXPECT_TRUE(is_serial_port("ttyUSB0", true, ""));
    EXPECT_TRUE(is_serial_port("ttyACM0", true, ""));
    // For ttyS names the third argument decides: "4\n" is kept and "0\n" dropped.
    EXPECT_TRUE(is_serial_port("ttyS0", true, "4\n"));
    EXPECT_FALSE(is_serial_port("ttyS5", true, "0\n"));
    EXPECT_TRUE(is_serial_port("rfcomm0", false, ""));
    EXPECT_FALSE(is_serial_port("tty1", false, ""));
    EXPECT_FALSE(is_serial_port("ptmx", false, ""));
}

TEST(UdevFilter, OrdersNumbersByValue) {
    using reg::detail::natural_less;
    // Digit runs compare by value, so 2 sorts before 10; text compares as text, so ttyACM0 sorts
    // before ttyS0.
    EXPECT_TRUE(natural_less("/dev/ttyS2", "/dev/ttyS10"));
    EXPECT_FALSE(natural_less("/dev/ttyS10", "/dev/ttyS2"));
    EXPECT_TRUE(natural_less("/dev/ttyACM0", "/dev/ttyS0"));
    EXPECT_FALSE(natural_less("/dev/ttyS1", "/dev/ttyS1"));
}

struct narrow_case {
    std::wstring wide;
    std::string narrow;
};

TEST(WideToNarrow, ConvertsUpToTheFirstZeroAndMarksWhatHasNoEncoding) {
    // Here the ANSI code page yields UTF-8; a valid surrogate pair gives the same four bytes as
    // the single character, while a lone surrogate or a value above 0x10FFFF becomes '?'.
    const narrow_case cases[] = {
        {L"", ""},
        {std::wstring(L"\0abc", 4), ""},
        {L"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {L" COM3 ", " COM3 "},
        {std::wstring(L"abc\0def", 7), "abc"},
        {L"\u00e9", "\xC3\xA9"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {std::wstring{wchar_t(0xD800), L'x'}, "?x"},
        {std::wstring{L'a', wchar_t(0xDC00)}, "a?"},
        {std::wstring{wchar_t(0x110000)}, "?"},
    };
    for (const narrow_case& c : cases) {
        EXPECT_EQ(eeg::wide_to_narrow(c.wide, eeg::code_page_ansi), c.narrow);
    }
    EXPECT_EQ(eeg::wide_to_narrow(L"COM3", 437), "");  // unsupported code page
    // Given length -1 and no output buffer, the call returns the size needed including the
    // terminator: 'a', 'b' and the zero make 3.
    EXPECT_EQ(eeg::wide_char_to_multi_byte(0, L"ab", -1, nullptr, 0), 3);
}

}  // namespace
