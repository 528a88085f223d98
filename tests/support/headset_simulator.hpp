// A simulated headset on a pseudo-terminal, for tests that run the headset
// link (and the viewer) against a real serial device.
//
//   qv_test::headset_simulator sim;          // starts streaming at once
//   reg::testing::install_serial_ports({sim.wide_path()});
//   conf::config().set_port_name(sim.wide_path());
//   ... run the link; readings arrive ...
//   sim.set_mode(qv_test::headset_simulator::mode::silent);
//   sim.vanish(); sim.appear();
//
// The link is given path(): a symbolic link in a private temporary directory
// (/tmp/qv-headset-*) that points at the current pseudo-terminal's device
// (/dev/pts/N). The destructor removes the directory; one left behind by a
// process that ended without it (killed, crashed) is removed by the next
// simulator that starts. vanish()
// closes the pseudo-terminal, so the device node disappears and a holder's
// reads fail, and removes the link; appear() opens a new pseudo-terminal and
// points path() at it again, so a program that reopens path() finds the
// "same" port back.
//
// Stream: the headset's pace, 512 raw frames a second (AA AA 04 80 02 hi lo
// ck) and once a second, after every 512th raw frame, one report frame with
// signal quality, the eight band powers, attention and meditation, in that
// row order. Values are a deterministic function of the frame number
// (raw_value(k) for the k-th raw frame, report(j) for the j-th report), so a
// test can check that readings arrive in order with the right values. Frames
// are written whole: when nobody reads and the pty's buffer is full the
// simulator waits (no frame is cut or skipped), so the stream of raw values
// stays contiguous across reopens, silences and garbage; vanish() loses
// whatever the old device still held.
//
// Signals: what the streamed values are. counting (the default) is the
// sequence above, made for checking order and values: raw_value(k) walks
// the whole int16 range by steps of 977, report(j) spreads the bands over
// the whole 24-bit range. lifelike looks like a real headset on a resting
// head, for pictures and demonstrations, and is as deterministic (a function
// of k and j alone):
//   raw, 512 samples a second: a ~10 Hz alpha rhythm whose strength waxes
//     and wanes over tens of seconds, a little 6 Hz theta and 20 Hz beta, a
//     slow baseline drift (0.1..0.4 Hz) and pseudo-random noise; mostly
//     within +-300..+-600, never beyond +-1000;
//   report, once a second: signal quality 0 (good contact) with now and then
//     a small value (up to 50); attention and meditation wandering smoothly
//     within 20..90; band powers in a resting head's proportions, each
//     drifting smoothly from report to report around its own level: delta
//     ~4*10^5 (about 1.5*10^5..10^6), theta ~10^5, low/high alpha ~3*10^4,
//     low/high beta ~1.5..2*10^4, low gamma ~7*10^3, mid gamma ~3.5*10^3.
// set_signal() switches at the next frame; the frame counters go on. To have
// a signal from the first frame on, construct silent, set it, then stream.
//
// Modes: streaming (above), silent (writes nothing; the frame counters stop),
// garbage (random bytes at the same byte rate, never forming a valid frame).
//
// Threads: a background thread writes the stream and watches the device for
// opens and closes. Every public member may be called from any thread; the
// state they touch is guarded by one internal mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv_test {

class headset_simulator {
public:
    enum class mode { streaming, silent, garbage };
    enum class signal { counting, lifelike };

    /// One report frame's values.
    struct report_values {
        std::int32_t noise;
        std::int32_t attention;
        std::int32_t meditation;
        std::int32_t bands[8];  // delta .. mid_gamma
    };

    /// The line settings as the device (the pty's slave side) holds them.
    struct line_settings {
        unsigned baud = 0;  // bits per second
        bool rtscts = false;
        bool xon_xoff = false;  // IXON and IXOFF
        bool parity = false;
        bool odd_parity = false;
        bool two_stop_bits = false;
        int character_size = 0;  // 5..8
    };

    /// Opens a pseudo-terminal and starts in `initial` mode. With `present`
    /// false, it starts vanished: path() does not exist until appear().
    explicit headset_simulator(mode initial = mode::streaming, bool present = true);
    ~headset_simulator();

    headset_simulator(const headset_simulator&) = delete;
    headset_simulator& operator=(const headset_simulator&) = delete;

    /// The stable path to give the link (a symlink to the current device).
    const std::string& path() const { return path_; }
    std::wstring wide_path() const;
    /// The current device node ("/dev/pts/N"); empty while vanished.
    std::string device() const;

    void set_mode(mode m);
    void set_signal(signal s);
    /// Closes the pty and removes path(); readers see their reads fail.
    void vanish();
    /// Opens a fresh pty and points path() at it.
    void appear();
    bool present() const;

    /// Raw frames and report frames written since construction.
    std::uint64_t raw_frames_sent() const;
    std::uint64_t reports_sent() const;

    /// How many times anyone opened / closed the current device (counted from
    /// inotify events since the last appear(); the simulator's own handle not
    /// counted).
    unsigned opens() const;
    unsigned closes() const;
    /// Waits until opens() reaches `count`; false on timeout.
    bool wait_for_opens(unsigned count, std::chrono::milliseconds timeout) const;

    /// The device's line settings; false while vanished or if unreadable.
    bool read_line_settings(line_settings& out) const;

    /// The stream's values: the k-th raw sample and the j-th report.
    static std::int16_t raw_value(std::uint64_t k, signal s = signal::counting);
    static report_values report(std::uint64_t j, signal s = signal::counting);

    /// Well-formed frames, for tests that feed bytes themselves.
    static std::vector<std::uint8_t> raw_frame(std::int16_t value);
    static std::vector<std::uint8_t> report_frame(const report_values& values);
    /// AA AA L payload checksum around any payload (L = payload size).
    static std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& payload);

private:
    void open_pty();   // mutex held
    void close_pty();  // mutex held
    void run();
    void write_due(std::chrono::steady_clock::time_point now);  // mutex held
    void drain_inotify() const;                                 // mutex held

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string dir_;
    int lock_ = -1;  // locked while the simulator lives (see the constructor)
    std::string path_;
    std::string device_;
    int master_ = -1;
    int slave_ = -1;
    int inotify_ = -1;
    int watch_ = -1;  // inotify watch of the current device
    mode mode_;
    signal signal_ = signal::counting;
    bool stop_ = false;
    std::vector<std::uint8_t> pending_;  // the rest of a frame the pty did not take
    std::chrono::steady_clock::time_point next_frame_;
    std::uint64_t raw_sent_ = 0;
    std::uint64_t reports_sent_ = 0;
    std::uint64_t garbage_state_ = 0x9E3779B97F4A7C15ull;
    // Counted from inotify events, brought up to date whenever they are read.
    mutable unsigned opens_ = 0;
    mutable unsigned closes_ = 0;
    std::thread thread_;
};

}  // namespace qv_test
