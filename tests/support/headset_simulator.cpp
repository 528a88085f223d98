/*
 * Plays a headset on a pseudo-terminal: a background thread paces raw and report frames onto the
 * pty master, while a symlink at a stable path is swapped to whichever slave device is current.
 * Frame bytes and values come from static functions of the frame number, so tests can rebuild the
 * expected stream. One mutex guards all mutable state; run() holds it except while waiting, and
 * public calls take it briefly. An inotify watch on the current device counts others' opens and
 * closes, drained by the thread and by the counting getters. Each simulator keeps a flock on its
 * directory's lock file, which lets later simulators remove directories whose owners died.
 */
#include "headset_simulator.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qv_test {

namespace detail {
// In pty_termios.cpp (the kernel's termios2 clashes with <termios.h>).
bool read_slave_line_settings(int master, headset_simulator::line_settings& out);
}  // namespace detail

namespace {

// 10^9 / 512 divides exactly: 1953125 ns between frames, so 512 frames take exactly one second.
constexpr std::chrono::nanoseconds frame_interval(1'000'000'000 / 512);
constexpr std::uint64_t raw_per_report = 512;
constexpr int max_burst = 64;  // frames written at once before the schedule resets

// Writes the low 24 bits of v, most significant first: 0x123456 gives 12 34 56; higher bits are
// dropped.
void put_be24(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

constexpr double two_pi = 6.283185307179586;

constexpr char temp_dir[] = "/tmp";
constexpr char dir_prefix[] = "qv-headset-";

/// Removes what a simulator leaves behind when its process ends without
/// destroying it (a test killed at its time limit, a crash): its directory,
/// with a link to a device that is gone. Every simulator holds a lock on the
/// ".lock" file of its directory for as long as it lives, and the kernel lets
/// go of it however the process ends, so a lock that can be taken marks a
/// directory whose owner is gone. Directories without that file are left
/// alone.
void remove_stale_directories() {
    // If /tmp cannot be listed, cleanup is skipped and construction goes on.
    DIR* d = ::opendir(temp_dir);
    if (d == nullptr) {
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, dir_prefix, sizeof dir_prefix - 1) != 0) {
            continue;
        }
        const std::string dir = std::string(temp_dir) + "/" + e->d_name;
        // With O_NOFOLLOW, a .lock that is a symlink fails to open and the directory is skipped.
        const int lock = ::open((dir + "/.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            continue;
        }
        // LOCK_NB makes this fail at once while a live simulator holds the lock, so its directory
        // is never touched. rmdir fails harmlessly if anything else remains.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            for (const char* name : {"/headset", "/.next", "/.lock"}) {
                ::unlink((dir + name).c_str());
            }
            ::rmdir(dir.c_str());
        }
        ::close(lock);
    }
    ::closedir(d);
}

/// A well-mixed 64-bit hash of n (splitmix64's finaliser).
std::uint64_t mix(std::uint64_t n) {
    n += 0x9E3779B97F4A7C15ull;
    n = (n ^ (n >> 30)) * 0xBF58476D1CE4E5B9ull;
    n = (n ^ (n >> 27)) * 0x94D049BB133111EBull;
    return n ^ (n >> 31);
}

/// Pseudo-random in [-1, 1), a function of n and salt alone.
double jitter(std::uint64_t n, std::uint64_t salt) {
    // The top 53 bits of the hash times 2^-52 lie in [0, 2); subtracting 1 gives [-1, 1). Mixing
    // salt into the input gives each salt its own sequence for the same n.
    return static_cast<double>(mix(n ^ (salt * 0xD6E8FEB86659FD93ull)) >> 11) * 0x1.0p-52 - 1.0;
}

double wave(double t, double hz, double phase) {
    return std::sin(two_pi * hz * t + phase);
}

std::int16_t lifelike_raw(std::uint64_t k) {
    // t is in seconds: at 512 samples a second, k = 512 is t = 1.
    const double t = static_cast<double>(k) / 512.0;
    const double drift =
        150 * wave(t, 0.11, 0.7) + 80 * wave(t, 0.29, 2.1) + 40 * wave(t, 0.43, 4.0);
    // Alpha waxes and wanes (20..320) and its frequency wobbles a little.
    const double strength = 170 + 110 * wave(t, 0.045, 1.3) + 40 * wave(t, 0.17, 0.0);
    const double alpha = strength * std::sin(two_pi * 10.1 * t + 1.5 * wave(t, 0.21, 0.0));
    const double theta = 50 * wave(t, 6.3, 0.4);
    const double beta = 22 * wave(t, 19.7, 1.1) + 12 * wave(t, 27.3, 0.0);
    // Two jitters keep the noise within ±90.
    const double noise = 45 * (jitter(k, 1) + jitter(k, 2));
    // Clamping keeps lround's result inside int16 before the narrowing cast.
    const double v = std::clamp(drift + alpha + theta + beta + noise, -32768.0, 32767.0);
    return static_cast<std::int16_t>(std::lround(v));
}

headset_simulator::report_values lifelike_report(std::uint64_t j) {
    // Here t counts reports, one a second.
    const double t = static_cast<double>(j);
    headset_simulator::report_values r{};
    // Good contact, now and then a brief small loss.
    const std::uint64_t h = mix(j ^ 0x5EEDull);
    // Noise is nonzero only when h % 17 == 0, and then 10 + (h >> 8) % 41, so 10..50.
    r.noise = h % 17 == 0 ? static_cast<std::int32_t>(10 + (h >> 8) % 41) : 0;
    auto level = [&](double centre, double slow, double slow_s, double fast, double fast_s,
                     double phase, std::uint64_t salt) {
        // slow_s and fast_s are periods in seconds, so wave gets 1/period as its frequency. jitter
        // adds up to ±3 before the clamp to 20..90.
        const double v = centre + slow * wave(t, 1 / slow_s, phase) +
                         fast * wave(t, 1 / fast_s, phase * 0.37 + 0.3) + 3 * jitter(j, salt);
        return static_cast<std::int32_t>(std::lround(std::clamp(v, 20.0, 90.0)));
    };
    r.attention = level(55, 20, 53, 11, 14, 1.0, 3);
    r.meditation = level(55, 18, 67, 12, 19, 2.5, 4);
    // A resting head's proportions: delta far above the rest, gammas lowest.
    static const double centre[8] = {400000, 110000, 32000, 27000, 20000, 15000, 7000, 3500};
    for (int b = 0; b < 8; ++b) {
        const double slow_s = 23 + 4 * b;
        const double fast_s = 7 + 1.3 * b;
        // e stays within ±0.88, so a band ranges from about 0.41 to 2.4 times its centre: delta's
        // 400000 gives roughly 166000..964000.
        const double e = 0.5 * wave(t, 1 / slow_s, 1.7 * b) +
                         0.3 * wave(t, 1 / fast_s, 2.9 * b + 0.5) +
                         0.08 * jitter(j, 10 + static_cast<std::uint64_t>(b));
        // The clamp to 2^24 - 1 keeps the value within the 24 bits put_be24 writes.
        r.bands[b] = static_cast<std::int32_t>(
            std::lround(std::clamp(centre[b] * std::exp(e), 0.0, 16777215.0)));
    }
    return r;
}

}  // namespace

std::int16_t headset_simulator::raw_value(std::uint64_t k, signal s) {
    // Counting gives (977k + 12345) mod 65536 read as int16: k = 0 gives 12345, k = 34 gives
    // 45563, which is -19973. Because 977 is odd, every 65536 consecutive samples hit each value
    // once.
    if (s == signal::lifelike) {
        return lifelike_raw(k);
    }
    // Walks the whole signed range, negative values included.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((k * 977u + 12345u) & 0xFFFFu));
}

headset_simulator::report_values headset_simulator::report(std::uint64_t j, signal s) {
    if (s == signal::lifelike) {
        return lifelike_report(j);
    }
    report_values r{};
    // Noise falls in 0..200 and attention and meditation in 0..100. For j = 0 they are 0, 3 and 5.
    r.noise = static_cast<std::int32_t>((j * 29) % 201);
    r.attention = static_cast<std::int32_t>((j * 7 + 3) % 101);
    r.meditation = static_cast<std::int32_t>((j * 11 + 5) % 101);
    for (int b = 0; b < 8; ++b) {
        r.bands[b] = static_cast<std::int32_t>(
            (j * 104729u + static_cast<unsigned>(b) * 2099863u + 1u) % 16777216u);
    }
    return r;
}

std::vector<std::uint8_t> headset_simulator::frame(const std::vector<std::uint8_t>& payload) {
    // The layout is two sync bytes, a one-byte length, the payload, then a checksum.
    std::vector<std::uint8_t> f{0xAA, 0xAA, static_cast<std::uint8_t>(payload.size())};
    unsigned sum = 0;
    for (std::uint8_t b : payload) {
        f.push_back(b);
        sum += b;
    }
    // The checksum is the inverted low byte of the payload sum: 80 02 00 01 sums to 0x83, giving
    // 0x7C.
    f.push_back(static_cast<std::uint8_t>(~sum));
    return f;
}

std::vector<std::uint8_t> headset_simulator::raw_frame(std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    // The value goes out as its two's-complement bits, high byte first: -2 becomes FF FE.
    return frame({0x80, 0x02, static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
}

std::vector<std::uint8_t> headset_simulator::report_frame(const report_values& values) {
    // Noise follows 0x02; 0x83 and length 24 precede the eight 3-byte bands; attention follows
    // 0x04 and meditation 0x05. Single-byte values keep only their low 8 bits.
    std::vector<std::uint8_t> p{0x02, static_cast<std::uint8_t>(values.noise), 0x83, 24};
    for (std::int32_t band : values.bands) {
        put_be24(p, band);
    }
    p.push_back(0x04);
    p.push_back(static_cast<std::uint8_t>(values.attention));
    p.push_back(0x05);
    p.push_back(static_cast<std::uint8_t>(values.meditation));
    return frame(p);
}

headset_simulator::headset_simulator(mode initial, bool present) : mode_(initial) {
    // Runs before this simulator makes its own directory, so leftovers from killed runs do not
    // pile up.
    remove_stale_directories();
    std::string tmpl = std::string(temp_dir) + "/" + dir_prefix + "XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = tmpl;
    // Locked before it takes its name, so no other simulator ever finds the
    // lock free while this one lives.
    const std::string fresh = dir_ + "/.lock.new";
    lock_ = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0 ||
        ::rename(fresh.c_str(), (dir_ + "/.lock").c_str()) != 0) {
        throw std::runtime_error("cannot lock " + dir_);
    }
    path_ = dir_ + "/headset";
    // If inotify cannot start, inotify_ stays negative; every use checks that and open/close
    // counting stays at zero.
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The first frame is due at once.
        next_frame_ = std::chrono::steady_clock::now();
        if (present) {
            open_pty();
        }
    }
    // Started last, after every member is set, because run() reads them at once under the mutex.
    thread_ = std::thread([this] { run(); });
}

headset_simulator::~headset_simulator() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Setting stop_ under the mutex guarantees run() sees it, either at its loop test or in
        // the wait predicate after notify_all.
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The pty is closed only after join, so the thread never writes to a closed descriptor.
        close_pty();
    }
    // lock_ is released last, after the directory is gone, so no other simulator can find its lock
    // free while any of it remains.
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
    ::unlink((dir_ + "/.next").c_str());
    ::unlink((dir_ + "/.lock").c_str());
    ::rmdir(dir_.c_str());
    ::close(lock_);
}

std::wstring headset_simulator::wide_path() const {
    // Widens each byte on its own, which holds for the ASCII names mkdtemp makes under /tmp.
    return std::wstring(path_.begin(), path_.end());
}

std::string headset_simulator::device() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return device_;
}

void headset_simulator::set_mode(mode m) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (m != mode_) {
        // A frame the pty took only in part is still finished first.
        mode_ = m;
        // Restarting the schedule at now keeps the new mode from owing a burst of frames from
        // before the change.
        next_frame_ = std::chrono::steady_clock::now();
    }
}

void headset_simulator::set_signal(signal s) {
    std::lock_guard<std::mutex> guard(mutex_);
    signal_ = s;
}

void headset_simulator::vanish() {
    std::lock_guard<std::mutex> guard(mutex_);
    close_pty();
}

void headset_simulator::appear() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (master_ < 0) {
        open_pty();
        // The schedule restarts, so time spent vanished is not made up in a burst.
        next_frame_ = std::chrono::steady_clock::now();
    }
}

bool headset_simulator::present() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return master_ >= 0;
}

std::uint64_t headset_simulator::raw_frames_sent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return raw_sent_;
}

std::uint64_t headset_simulator::reports_sent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return reports_sent_;
}

unsigned headset_simulator::opens() const {
    std::lock_guard<std::mutex> guard(mutex_);
    drain_inotify();  // an open that has returned is already queued there
    return opens_;
}

unsigned headset_simulator::closes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    drain_inotify();
    return closes_;
}

bool headset_simulator::wait_for_opens(unsigned count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // opens_ advances only when run() drains inotify, about every 2 ms, and run() then notifies
    // this wait.
    return changed_.wait_for(lock, timeout, [&] { return opens_ >= count; });
}

bool headset_simulator::read_line_settings(line_settings& out) const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (master_ < 0) {
        return false;
    }
    // Reading through master_ under the mutex keeps vanish() from closing it meanwhile.
    return detail::read_slave_line_settings(master_, out);
}

void headset_simulator::open_pty() {
    termios raw{};
    ::cfmakeraw(&raw);
    // The slave starts in raw mode with the receiver on, modem lines ignored and 57600 baud.
    raw.c_cflag |= CREAD | CLOCAL;
    ::cfsetspeed(&raw, B57600);
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        // Both are reset so present() stays false and close_pty() has nothing to close.
        master_ = slave_ = -1;
        throw std::runtime_error("openpty failed");
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    device_ = name;
    // The counters restart with each new device.
    opens_ = closes_ = 0;
    if (inotify_ >= 0) {
        // The watch is added after openpty has opened the slave, so the simulator's own open is
        // not counted.
        watch_ = ::inotify_add_watch(inotify_, device_.c_str(), IN_OPEN | IN_CLOSE);
    }
    // Point the stable path at the new device in one step.
    const std::string next = dir_ + "/.next";
    ::unlink(next.c_str());
    // .next is removed first so a leftover does not make symlink fail; renaming it over path_
    // replaces the old link in one step.
    if (::symlink(device_.c_str(), next.c_str()) != 0 ||
        ::rename(next.c_str(), path_.c_str()) != 0) {
        throw std::runtime_error("cannot link " + path_);
    }
}

void headset_simulator::close_pty() {
    // A second vanish() does nothing.
    if (master_ < 0) {
        return;
    }
    ::unlink(path_.c_str());
    // The path goes first so no new open reaches this device. Draining then counts events up to
    // now, and the watch is removed before the slave is closed below, so the simulator's own close
    // is not counted.
    drain_inotify();
    // Events of this device still queued are ignored from here on.
    if (watch_ >= 0) {
        ::inotify_rm_watch(inotify_, watch_);
        watch_ = -1;
    }
    ::close(slave_);
    ::close(master_);
    master_ = slave_ = -1;
    device_.clear();
    // A partly written frame is dropped; its values were already counted and are not sent again.
    pending_.clear();
}

void headset_simulator::drain_inotify() const {
    if (inotify_ < 0) {
        return;
    }
    // The alignment makes the cast valid at each event start. Each event is followed by len name
    // bytes, hence the step below.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buf, sizeof buf);
        // inotify_ is non-blocking, so an empty queue ends the loop.
        if (n <= 0) {
            return;
        }
        for (char* p = buf; p < buf + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            // Only events of the current watch count; with watch_ at -1 nothing counts. IN_CLOSE
            // covers both kinds of close.
            if (watch_ >= 0 && ev->wd == watch_) {
                if (ev->mask & IN_OPEN)
                    ++opens_;
                if (ev->mask & IN_CLOSE)
                    ++closes_;
            }
            p += sizeof(inotify_event) + ev->len;
        }
    }
}

void headset_simulator::write_due(std::chrono::steady_clock::time_point now) {
    auto push = [this](const std::vector<std::uint8_t>& bytes) {
        // Hands bytes to the pty; what it does not take waits in pending_.
        std::size_t done = 0;
        if (pending_.empty()) {
            // master_ is non-blocking, so a full pty gives a short count or -1 instead of blocking
            // while the mutex is held.
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            done = n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        // If bytes are already pending, nothing is written and the whole frame queues behind them,
        // which keeps the byte order.
        pending_.insert(pending_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done),
                        bytes.end());
    };
    if (!pending_.empty()) {
        const ssize_t n = ::write(master_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + n);
        }
        if (!pending_.empty()) {
            next_frame_ = now;  // a stalled headset does not catch up later
            return;
        }
    }
    if (mode_ == mode::silent) {
        next_frame_ = now;
        return;
    }
    int burst = 0;
    // Stops as soon as anything is pending, so a stalled reader holds back at most the frames of
    // one pass.
    while (next_frame_ <= now && pending_.empty()) {
        // With more than 64 frames overdue (a 200 ms stall owes about 102), 64 are written and the
        // schedule restarts at now. The rest are never produced, and the counters count only
        // frames made.
        if (++burst > max_burst) {
            next_frame_ = now;
            break;
        }
        if (mode_ == mode::garbage) {
            // Eight bytes, the size of one raw frame, keep garbage at the same byte rate.
            std::vector<std::uint8_t> junk(8);
            for (auto& b : junk) {
                // A xorshift step; the nonzero seed never lets the state reach zero.
                garbage_state_ ^= garbage_state_ << 13;
                garbage_state_ ^= garbage_state_ >> 7;
                garbage_state_ ^= garbage_state_ << 17;
                b = static_cast<std::uint8_t>(garbage_state_);
                if (b == 0xAA)
                    b = 0x55;  // never a sync byte: never a frame
            }
            push(junk);
        } else {
            push(raw_frame(raw_value(raw_sent_, signal_)));
            ++raw_sent_;
            // raw_sent_ already counts the frame just sent, so report 0 follows the 512th raw
            // frame.
            if (raw_sent_ % raw_per_report == 0) {
                push(report_frame(report(reports_sent_, signal_)));
                ++reports_sent_;
            }
        }
        // Advancing by the interval instead of from now keeps the long-run rate exact when the
        // thread wakes late.
        next_frame_ += frame_interval;
    }
}

void headset_simulator::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The thread holds the mutex except inside wait_for.
    while (!stop_) {
        drain_inotify();
        if (master_ >= 0) {
            write_due(std::chrono::steady_clock::now());
        }
        // Wakes wait_for_opens after each pass, once the drained counts are current.
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stop_; });
    }
}

}  // namespace qv_test
