// What the headset link's read path costs the process that runs it.
//
// The real link (eeg::system on the worker runtime's four threads) reads a
// pseudo-terminal that a source in another process feeds at the headset's
// pace (512 raw frames and one report frame a second), either one write per
// frame or everything due every 16 ms in one write (as a USB serial adapter or
// a Bluetooth serial link delivers it). A listener is attached the way the
// document attaches itself: it subscribes to the link, so its on_event posts
// each reading onto a service that the main thread runs every 100 ms with the
// user-interface thread's tick runner, and it answers ev_msg_started with
// ev_cmd_connect. The source's process is not counted.
//
// Each run is a fresh process (the worker runtime is process-wide). Counting
// starts once readings flow and a warm-up has passed, then lasts the given
// time. Figures per run, for the measuring process:
//   cpu        CPU seconds per wall second, whole process
//   wcpu       the same for the worker threads alone (all but the main one)
//   cs/s       context switches per second, voluntary + involuntary, whole
//              process (wcs/s: worker threads alone)
//   reads/s    completed reads per second (read steps the link posted)
//   cs/read    context switches per read, whole process (wcs/read: workers;
//              vcs/read: the voluntary ones alone, whole process)
//   rdcalls/read  read(2)-family calls per completed read, whole process (a
//              read that finds nothing, EAGAIN, counts too)
//   events/s   readings the listener received per second
// followed by min / median / max over the runs.
//
//   headset_link_cost_measure [--seconds S] [--runs N] [--warmup W]
//                             [--mode frame|chunk|both] [--floor T]
//
// Defaults: 20 s, 5 runs, 3 s warm-up, both modes. --floor T measures a
// reference instead of the link: a bare Asio loop of async_read_some on the
// same port, run by T threads, each completion starting the next read (no
// strand, no decoding, no listener): what reading alone costs with Asio and
// that many threads.
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/mpl/list.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui_io_service.hpp"
#include "framework/system.hpp"
#include "headset/online.hpp"
#include "headset/serial_line.hpp"
#include "headset/system.hpp"
#include "platform/registry/testing.hpp"
#include "settings/config.hpp"
#include "settings/testing.hpp"
#include "tests/support/headset_simulator.hpp"

namespace {

using steady = std::chrono::steady_clock;
using sim = qv_test::headset_simulator;

enum class chunking { frame, chunk16 };

const char* name_of(chunking how) {
    return how == chunking::frame ? "one write per frame" : "16 ms chunks";
}

// ---- The source, in its own process.

void write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::_exit(0);  // the measuring process has gone
        }
        done += static_cast<std::size_t>(n);
    }
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Raw frame k is due k/512 s after the start; after every 512th raw frame
// comes one report frame.
[[noreturn]] void run_source(int master, chunking how) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    constexpr std::int64_t frame_ns = 1'000'000'000 / 512;
    constexpr std::int64_t chunk_ns = 16'000'000;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const std::int64_t t0 = start.tv_sec * 1'000'000'000LL + start.tv_nsec;
    std::uint64_t raw = 0;
    std::uint64_t reports = 0;
    std::int64_t wake = 0;  // nanoseconds after t0
    std::vector<std::uint8_t> out;
    for (;;) {
        wake += how == chunking::frame ? frame_ns : chunk_ns;
        const std::int64_t at = t0 + wake;
        const timespec until{static_cast<time_t>(at / 1'000'000'000LL),
                             static_cast<long>(at % 1'000'000'000LL)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        out.clear();
        while (static_cast<std::int64_t>(raw) * frame_ns <= wake) {
            append(out, sim::raw_frame(sim::raw_value(raw)));
            ++raw;
            if (how == chunking::frame) {
                write_all(master, out);  // the raw frame alone, then the report alone
                out.clear();
            }
            if (raw % 512 == 0) {
                append(out, sim::report_frame(sim::report(reports++)));
                if (how == chunking::frame) {
                    write_all(master, out);
                    out.clear();
                }
            }
        }
        if (!out.empty()) {
            write_all(master, out);
        }
    }
}

// ---- The measuring process.

// Answers the link as the document does and counts the readings; runs on the
// main thread, inside the tick runner.
struct listener : vrk::system<listener> {
    using reactions =
        boost::mpl::list<ev_msg_update_raw, ev_msg_update_eeg_power, ev_msg_update_noise,
                         ev_msg_update_attention, ev_msg_update_meditation, ev_msg_started>;

    explicit listener(boost::asio::io_service& ios) : vrk::system<listener>(ios) {}

    void react(const ev_msg_update_raw&) { ++raw; }
    void react(const ev_msg_update_eeg_power&) { ++other; }
    void react(const ev_msg_update_noise&) { ++other; }
    void react(const ev_msg_update_attention&) { ++other; }
    void react(const ev_msg_update_meditation&) { ++other; }
    void react(const ev_msg_started&) {
        if (boost::shared_ptr<eeg::system> l = link.lock()) {
            l->system_i::post(vrk::event_ptr(new ev_cmd_connect));
        }
    }

    boost::weak_ptr<eeg::system> link;
    std::uint64_t raw = 0;
    std::uint64_t other = 0;
};

// The real link, with the read and connect steps it posts to itself counted
// on their way (the measuring program's only look inside).
class counting_link : public eeg::system {
public:
    using eeg::system::post;
    void post(const vrk::event_ptr& ev) override {
        if (ev->dynamic_type() == eeg::act_online::ev_do_read::static_type()) {
            reads.fetch_add(1, std::memory_order_relaxed);
        } else if (ev->dynamic_type() == eeg::act_online::ev_do_connect::static_type()) {
            connects.fetch_add(1, std::memory_order_relaxed);
        }
        eeg::system::post(ev);
    }

    std::atomic<std::uint64_t> reads{0};
    std::atomic<std::uint64_t> connects{0};
};

// The reference floor: nothing but Asio reading the port in a loop on a
// service of `threads` threads, each completion starting the next read
// straight away (no strand, no decoding, no events).
class bare_reader {
public:
    bare_reader(const std::string& device, int threads) : port_(ios_) {
        boost::system::error_code ec;
        eeg::open_port(port_, device, ec);
        if (ec) {
            return;
        }
        read();
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { ios_.run(); });
        }
    }
    ~bare_reader() {
        ios_.stop();
        for (std::thread& t : threads_) {
            t.join();
        }
        boost::system::error_code ignored;
        eeg::close_port(port_, ignored);
    }

    std::atomic<std::uint64_t> reads{0};

private:
    void read() {
        port_.async_read_some(boost::asio::buffer(buffer_),
                              [this](const boost::system::error_code& ec, std::size_t) {
                                  if (!ec) {
                                      reads.fetch_add(1, std::memory_order_relaxed);
                                      read();
                                  }
                              });
    }

    boost::asio::io_service ios_;
    boost::asio::serial_port port_;
    std::array<std::uint8_t, eeg::read_buffer_size> buffer_;
    std::vector<std::thread> threads_;
};

struct task_figures {
    std::uint64_t cpu_ns = 0;
    std::uint64_t voluntary = 0;
    std::uint64_t involuntary = 0;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint64_t field(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

struct snapshot {
    steady::time_point wall;
    double process_cpu = 0;  // seconds
    std::uint64_t read_calls = 0;
    std::map<long, task_figures> tasks;
    std::uint64_t reads = 0;
    std::uint64_t connects = 0;
    std::uint64_t events = 0;
};

snapshot take(std::uint64_t reads, std::uint64_t connects, std::uint64_t events) {
    snapshot s;
    s.read_calls = field(slurp("/proc/self/io"), "syscr:");
    s.wall = steady::now();
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    s.process_cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    s.reads = reads;
    s.connects = connects;
    s.events = events;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            const std::string base = std::string("/proc/self/task/") + e->d_name;
            task_figures t;
            t.cpu_ns = std::strtoull(slurp(base + "/schedstat").c_str(), nullptr, 10);
            const std::string status = slurp(base + "/status");
            t.voluntary = field(status, "\nvoluntary_ctxt_switches:");
            t.involuntary = field(status, "\nnonvoluntary_ctxt_switches:");
            s.tasks[std::atol(e->d_name)] = t;
        }
        ::closedir(dir);
    }
    return s;
}

// One measured run; returns "key=value ..." or an empty string on failure.
std::string measure(chunking how, double seconds, double warmup, int floor_threads) {
    std::string scratch = "/tmp/qv-link-cost-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr) {
        return {};
    }
    conf::testing::set_module_directory(scratch);
    conf::testing::reload();
    auto cleanup = [&] {
        ::unlink((scratch + "/configure.dat").c_str());
        ::rmdir(scratch.c_str());
    };

    termios raw{};
    ::cfmakeraw(&raw);
    raw.c_cflag |= CREAD | CLOCAL;
    ::cfsetspeed(&raw, B57600);
    int master = -1;
    int slave = -1;
    char device[128] = {};
    if (::openpty(&master, &slave, device, &raw, nullptr) != 0) {
        cleanup();
        return {};
    }
    // Forked before any thread of this process exists.
    const pid_t source = ::fork();
    if (source == 0) {
        ::close(slave);
        run_source(master, how);
    }
    ::close(master);
    if (source < 0) {
        ::close(slave);
        cleanup();
        return {};
    }
    // `slave` stays open here, so the line never hangs up between the link's
    // reopens.

    const std::wstring port(device, device + std::strlen(device));
    reg::testing::install_serial_ports({port});
    conf::config().set_port_name(port);

    boost::asio::io_service ui;
    vrk::tick_runner runner(ui);
    boost::shared_ptr<listener> lis;
    boost::shared_ptr<counting_link> link;
    std::unique_ptr<bare_reader> bare;
    if (floor_threads > 0) {
        bare = std::make_unique<bare_reader>(device, floor_threads);
    } else {
        lis = boost::make_shared<listener>(ui);
        link = boost::make_shared<counting_link>();
        lis->link = link;
        link->subscribe(lis);
        link->system_i::post(vrk::event_ptr(new ev_cmd_start));
    }
    auto take_now = [&] {
        return bare ? take(bare->reads.load(), 0, 0)
                    : take(link->reads.load(), link->connects.load(), lis->raw + lis->other);
    };

    // The user-interface thread's 100 ms timer.
    steady::time_point next = steady::now();
    auto tick_until = [&](steady::time_point end, auto done) {
        while (steady::now() < end && !done()) {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
            boost::system::error_code ec;
            runner.run(ec);
        }
    };
    const auto never = [] { return false; };
    const auto flowing = [&] { return bare ? bare->reads.load() > 0 : lis->raw > 0; };
    tick_until(steady::now() + std::chrono::seconds(10), flowing);
    std::string result;
    if (flowing()) {
        tick_until(steady::now() + std::chrono::duration_cast<steady::duration>(
                                       std::chrono::duration<double>(warmup)),
                   never);
        const snapshot a = take_now();
        tick_until(a.wall + std::chrono::duration_cast<steady::duration>(
                                std::chrono::duration<double>(seconds)),
                   never);
        const snapshot b = take_now();

        const double wall = std::chrono::duration<double>(b.wall - a.wall).count();
        const long main_tid = static_cast<long>(::gettid());
        double worker_cpu_ns = 0;
        double cs = 0;
        double worker_cs = 0;
        double voluntary = 0;
        for (const auto& [tid, after] : b.tasks) {
            const auto before = a.tasks.find(tid);
            if (before == a.tasks.end()) {
                continue;  // no thread starts while counting
            }
            const double task_cs =
                static_cast<double>(after.voluntary - before->second.voluntary + after.involuntary -
                                    before->second.involuntary);
            cs += task_cs;
            voluntary += static_cast<double>(after.voluntary - before->second.voluntary);
            if (tid != main_tid) {
                worker_cpu_ns += static_cast<double>(after.cpu_ns - before->second.cpu_ns);
                worker_cs += task_cs;
            }
        }
        const double reads = static_cast<double>(b.reads - a.reads);
        const double per_read = reads > 0 ? 1.0 / reads : 0.0;
        char line[512];
        std::snprintf(
            line, sizeof line,
            "cpu=%.4f wcpu=%.4f cs/s=%.0f wcs/s=%.0f reads/s=%.1f cs/read=%.2f "
            "wcs/read=%.2f vcs/read=%.2f rdcalls/read=%.2f events/s=%.0f reconnects=%llu load=%.2f",
            (b.process_cpu - a.process_cpu) / wall, worker_cpu_ns * 1e-9 / wall, cs / wall,
            worker_cs / wall, reads / wall, cs * per_read, worker_cs * per_read,
            voluntary * per_read, static_cast<double>(b.read_calls - a.read_calls) * per_read,
            static_cast<double>(b.events - a.events) / wall,
            static_cast<unsigned long long>(b.connects - a.connects),
            std::atof(slurp("/proc/loadavg").c_str()));
        result = line;
    }

    bare.reset();
    link.reset();
    lis.reset();
    ::kill(source, SIGKILL);
    ::waitpid(source, nullptr, 0);
    ::close(slave);
    reg::testing::use_system_ports();
    cleanup();  // the store's write at exit then fails quietly
    return result;
}

// ---- The driver: one child process per run, figures gathered here.

std::string run_child(chunking how, double seconds, double warmup, int floor_threads) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string line = measure(how, seconds, warmup, floor_threads);
        if (::write(fds[1], line.data(), line.size()) < 0) {
            std::_Exit(1);
        }
        ::close(fds[1]);
        std::exit(line.empty() ? 1 : 0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

std::map<std::string, double> parse(const std::string& line) {
    std::map<std::string, double> values;
    std::istringstream in(line);
    std::string item;
    while (in >> item) {
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) {
            values[item.substr(0, eq)] = std::atof(item.c_str() + eq + 1);
        }
    }
    return values;
}

void summarise(const std::vector<std::map<std::string, double>>& runs) {
    const char* keys[] = {"cpu",     "wcpu",     "cs/s",         "wcs/s",   "reads/s",
                          "cs/read", "wcs/read", "rdcalls/read", "events/s"};
    std::printf("  %-13s %10s %10s %10s\n", "", "min", "median", "max");
    for (const char* key : keys) {
        std::vector<double> v;
        for (const auto& r : runs) {
            const auto it = r.find(key);
            if (it != r.end()) {
                v.push_back(it->second);
            }
        }
        if (v.empty()) {
            continue;
        }
        std::sort(v.begin(), v.end());
        const double median =
            v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        std::printf("  %-13s %10.4g %10.4g %10.4g\n", key, v.front(), median, v.back());
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    double warmup = 3;
    int runs = 5;
    int floor_threads = 0;
    std::vector<chunking> modes{chunking::frame, chunking::chunk16};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const std::string val = argv[i + 1];
        if (opt == "--seconds") {
            seconds = std::atof(val.c_str());
        } else if (opt == "--runs") {
            runs = std::atoi(val.c_str());
        } else if (opt == "--warmup") {
            warmup = std::atof(val.c_str());
        } else if (opt == "--floor") {
            floor_threads = std::atoi(val.c_str());
        } else if (opt == "--mode") {
            if (val == "frame") {
                modes = {chunking::frame};
            } else if (val == "chunk") {
                modes = {chunking::chunk16};
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    int failures = 0;
    for (chunking how : modes) {
        std::printf("%s: %d runs of %.0f s after %.0f s of warm-up\n", name_of(how), runs, seconds,
                    warmup);
        std::vector<std::map<std::string, double>> results;
        for (int r = 0; r < runs; ++r) {
            const std::string line = run_child(how, seconds, warmup, floor_threads);
            if (line.empty()) {
                std::printf("  run %d failed\n", r + 1);
                ++failures;
                continue;
            }
            std::printf("  run %d: %s\n", r + 1, line.c_str());
            std::fflush(stdout);
            results.push_back(parse(line));
        }
        summarise(results);
    }
    return failures == 0 ? 0 : 1;
}
