// The headset's stream on a pseudo-terminal, in a process of its own, for
// app_stream_measure (which starts one per program it measures, so that the
// source's own CPU time is never counted with a program's).
//
//   app_stream_source frame|16ms LINK STATUS
//
// Opens a pseudo-terminal and points the symbolic link LINK at its device.
// Nothing is written until a reader opens the device; from then on the
// stream flows at the headset's pace, in the simulated headset's order and
// values (the lifelike signal): 512 raw frames a second and, after every
// 512th raw frame, one report frame (signal quality, the eight bands,
// attention, meditation). "frame" writes each frame with a write of its own
// when it is due, as a headset on a plain serial line arrives; "16ms" writes
// what fell due every 16 ms in one write, as a USB serial adapter or a
// Bluetooth serial link hands bytes over.
//
// The schedule never catches up by writing faster: when the reader falls
// behind, what it has not taken waits (the backlog). STATUS is a small text
// file, rewritten in one step about ten times a second:
//   opens closes first_open bytes raw_frames reports backlog
// where first_open is the CLOCK_MONOTONIC time of the first open (0 before
// it), opens/closes count the opens and closes of the device by others, and
// backlog is the bytes written but not yet read (the device's input queue
// and what the device did not take yet). SIGTERM or SIGINT end it; it
// removes LINK on the way out.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/headset_simulator.hpp"

namespace {

using sim = qv_test::headset_simulator;

volatile sig_atomic_t g_stop = 0;

void on_signal(int) {
    g_stop = 1;
}

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kChunk = 16'000'000;  // 16 ms
constexpr std::uint64_t kRawPerReport = 512;

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * kSecond + ts.tv_nsec;
}

void sleep_until(std::int64_t t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / kSecond);
    ts.tv_nsec = static_cast<long>(t % kSecond);
    // A signal cuts the wait short; the loop looks at g_stop and sleeps again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

/// Due time of raw frame k: the stream's start plus k / 512 s, exactly.
std::int64_t due(std::int64_t start, std::uint64_t k) {
    return start + static_cast<std::int64_t>(k * kSecond / 512);
}

class source {
public:
    source(std::string link, std::string status)
        : link_(std::move(link)), status_(std::move(status)) {}

    ~source() {
        ::unlink(link_.c_str());
        if (inotify_ >= 0)
            ::close(inotify_);
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }

    bool open() {
        termios raw{};
        ::cfmakeraw(&raw);
        raw.c_cflag |= CREAD | CLOCAL;
        ::cfsetspeed(&raw, B57600);
        char name[128] = {};
        // The slave stays open here, so the device lives on between a
        // reader's close and its reopen, and its input queue can be read.
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
            std::perror("openpty");
            return false;
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0 || ::inotify_add_watch(inotify_, name, IN_OPEN | IN_CLOSE) < 0) {
            std::perror("inotify");
            return false;
        }
        const std::string next = link_ + ".next";
        ::unlink(next.c_str());
        if (::symlink(name, next.c_str()) != 0 || ::rename(next.c_str(), link_.c_str()) != 0) {
            std::perror("symlink");
            return false;
        }
        std::printf("%s -> %s\n", link_.c_str(), name);
        std::fflush(stdout);
        write_status();
        return true;
    }

    void run(bool per_frame) {
        while (!g_stop && opens_ == 0) {
            sleep_until(now_ns() + 5'000'000);
            watch();
            write_status_every(100'000'000);
        }
        const std::int64_t start = now_ns();
        std::int64_t wake = start;
        while (!g_stop) {
            wake = per_frame ? due(start, raw_) : wake + kChunk;
            sleep_until(wake);
            watch();
            const std::int64_t now = now_ns();
            if (per_frame) {
                while (due(start, raw_) <= now && !g_stop) {
                    put_next_frames(true);
                }
            } else {
                while (due(start, raw_) <= now) {
                    put_next_frames(false);
                }
                flush();
            }
            write_status_every(100'000'000);
        }
    }

private:
    /// The next raw frame and, after every 512th, the report that follows it.
    void put_next_frames(bool write_each) {
        append(sim::raw_frame(sim::raw_value(raw_, sim::signal::lifelike)));
        ++raw_;
        if (write_each)
            flush();
        if (raw_ % kRawPerReport == 0) {
            append(sim::report_frame(sim::report(reports_, sim::signal::lifelike)));
            ++reports_;
            if (write_each)
                flush();
        }
    }

    void append(const std::vector<std::uint8_t>& frame) {
        pending_.insert(pending_.end(), frame.begin(), frame.end());
        bytes_ += frame.size();
    }

    /// Hands the pending bytes to the device in one write; what it does not
    /// take waits for the next.
    void flush() {
        if (pending_.empty())
            return;
        const ssize_t n = ::write(master_, pending_.data(), pending_.size());
        if (n > 0)
            pending_.erase(pending_.begin(), pending_.begin() + n);
    }

    void watch() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(inotify_, buf, sizeof buf);
            if (n <= 0)
                return;
            for (char* p = buf; p < buf + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                if (ev->mask & IN_OPEN) {
                    if (opens_++ == 0)
                        first_open_ = now_ns();
                }
                if (ev->mask & IN_CLOSE)
                    ++closes_;
                p += sizeof(inotify_event) + ev->len;
            }
        }
    }

    std::uint64_t backlog() const {
        int queued = 0;
        if (::ioctl(slave_, FIONREAD, &queued) != 0)
            queued = 0;
        return static_cast<std::uint64_t>(queued) + pending_.size();
    }

    void write_status_every(std::int64_t period) {
        const std::int64_t now = now_ns();
        if (now - last_status_ >= period) {
            last_status_ = now;
            write_status();
        }
    }

    void write_status() {
        const std::string tmp = status_ + ".tmp";
        FILE* f = std::fopen(tmp.c_str(), "w");
        if (f == nullptr)
            return;
        std::fprintf(f, "%u %u %.6f %llu %llu %llu %llu\n", opens_, closes_,
                     static_cast<double>(first_open_) / kSecond,
                     static_cast<unsigned long long>(bytes_), static_cast<unsigned long long>(raw_),
                     static_cast<unsigned long long>(reports_),
                     static_cast<unsigned long long>(backlog()));
        std::fclose(f);
        ::rename(tmp.c_str(), status_.c_str());
    }

    std::string link_, status_;
    int master_ = -1, slave_ = -1, inotify_ = -1;
    unsigned opens_ = 0, closes_ = 0;
    std::int64_t first_open_ = 0, last_status_ = 0;
    std::uint64_t raw_ = 0, reports_ = 0, bytes_ = 0;
    std::vector<std::uint8_t> pending_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "frame") != 0 && std::strcmp(argv[1], "16ms") != 0)) {
        std::fprintf(stderr, "usage: app_stream_source frame|16ms LINK STATUS\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    source s(argv[2], argv[3]);
    if (!s.open())
        return 1;
    s.run(std::strcmp(argv[1], "frame") == 0);
    return 0;
}
