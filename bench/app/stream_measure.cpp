// What streaming costs the whole viewer process, measured from outside, next
// to a naive program that does the same work the plain way. One command,
// from a normal build (it takes about 100 s per run; 12 runs by default):
//
//   build/normal/bench/app/app_stream_measure [--runs N] [--seconds S]
//       [--warmup S] [--sizes 1280x720,1920x1080] [--chunking frame,16ms]
//       [--no-floor] [--viewer PATH] [--pictures DIR]
//
// Each run, for one window size and one chunking of the stream:
// - the real viewer executable, unchanged, runs from a scratch directory (a
//   hard link or copy of it, so the configure.dat beside it is the run's
//   own, naming the port; HOME and XDG_CONFIG_HOME point into the scratch
//   directory too), on a virtual X server of its own. A preloaded stand-in
//   for libudev (libudev_standin.so) makes its port list hold exactly one
//   device, whose node is a stable link to a pseudo-terminal, so no Setup
//   sheet opens and the viewer reads that pseudo-terminal as its headset;
// - beside it, at the same time, the naive baseline (app_naive_baseline: two
//   QCustomPlot charts with the same series, replotted in full every 100 ms)
//   on a second virtual X server, and the floor (app_port_reader: a program
//   that only reads the port);
// - each of the three reads its own pseudo-terminal, fed by its own stream
//   source process (app_stream_source) at the headset's pace, every frame
//   written alone ("frame") or what fell due every 16 ms at once ("16ms");
//   the sources are not counted;
// - both windows are set to the run's size by X calls on their top-level
//   windows (x_window size; no window manager, so the server honours them);
// - counting starts --warmup seconds (at least 33) after the sources began
//   streaming, when the viewer's charts are full (30 s of raw wave, 31 s of
//   bands and levels), and lasts --seconds (default 60): user + system CPU
//   time of each process and of each of the viewer's threads, from /proc.
//
// It prints one line per run and, for each size and chunking, min / median /
// max over the runs of CPU seconds per wall second for the viewer, the
// baseline and the floor, the ratio viewer / baseline, and the viewer's
// per-thread shares: the user-interface thread (the main thread), the worker
// threads (the threads the viewer starts without naming them: its worker
// runtime), and the rest (threads the libraries name, such as Qt's X event
// reader, and threads that ended).
//
// With --pictures DIR, it also writes a screenshot of each window into DIR
// just before counting (the grab happens outside the counted time).
//
// It fails (exit status 1, with the logs of the program concerned) when a
// program does not start or ends early, the viewer opens its Setup sheet or
// never opens its port, or a reader falls more than a second behind the
// stream (its charts would not be full). Everything it starts is ended and
// its scratch directory removed on the way out, also on Ctrl+C (exit status
// 130) and on failure. If it is killed outright (SIGKILL), what it started
// ends with it, and the next run removes the scratch directory left behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/config_fld.hpp"
#include "settings/settings_file.hpp"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- basics

volatile sig_atomic_t g_interrupted = 0;

void on_signal(int) {
    g_interrupted = 1;
}

struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct interrupted : std::runtime_error {
    interrupted() : std::runtime_error("interrupted") {}
};

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void check_interrupt() {
    if (g_interrupted)
        throw interrupted();
}

/// Sleeps, waking every 100 ms to notice Ctrl+C.
void pause_for(double seconds) {
    const double until = now() + seconds;
    for (double left = seconds; left > 0; left = until - now()) {
        check_interrupt();
        const double step = std::min(left, 0.1);
        timespec ts{static_cast<time_t>(step), static_cast<long>((step - std::floor(step)) * 1e9)};
        nanosleep(&ts, nullptr);
    }
    check_interrupt();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tail_of(const std::string& path, std::size_t bytes = 2000) {
    const std::string s = read_file(path);
    return s.size() > bytes ? s.substr(s.size() - bytes) : s;
}

double load_average() {
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

// ---------------------------------------------------------------- children

/// A process this program started, in a process group of its own.
struct child {
    std::string name;
    std::string log;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
};

/// Every child still to end, so that an interruption or failure anywhere
/// ends them all.
std::vector<child*> g_children;

struct spawn_options {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    std::string log;                                       // stdout and stderr
    std::string cwd;
    int pass_fd = -1;  // becomes fd 3 in the child
};

void start(child& c, const spawn_options& o) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw failure("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        setpgid(0, 0);
        // Ends with this program, however this program ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int out = ::open(o.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        if (o.pass_fd >= 0 && dup2(o.pass_fd, 3) < 0)
            _exit(127);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
            _exit(127);
        for (const auto& [k, v] : o.env)
            setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : o.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    c.pid = pid;
    c.log = o.log;
    c.ended = false;
    g_children.push_back(&c);
}

bool alive(child& c) {
    if (c.ended)
        return false;
    if (waitpid(c.pid, &c.status, WNOHANG) == c.pid)
        c.ended = true;
    return !c.ended;
}

/// Asks the child's group to end (SIGTERM), waits up to `grace` seconds,
/// then kills it.
void stop(child& c, double grace = 5.0) {
    g_children.erase(std::remove(g_children.begin(), g_children.end(), &c), g_children.end());
    if (c.pid <= 0 || c.ended)
        return;
    kill(-c.pid, SIGTERM);
    const double until = now() + grace;
    while (now() < until) {
        if (waitpid(c.pid, &c.status, WNOHANG) == c.pid) {
            c.ended = true;
            break;
        }
        timespec ts{0, 20'000'000};
        nanosleep(&ts, nullptr);
    }
    kill(-c.pid, SIGKILL);  // also whatever the child left behind in its group
    if (!c.ended && waitpid(c.pid, &c.status, 0) == c.pid)
        c.ended = true;
}

void stop_all() {
    while (!g_children.empty())
        stop(*g_children.back());
}

/// Runs a short helper to its end; its exit status (or -1).
int run_helper(const spawn_options& o, double timeout) {
    child c;
    c.name = "helper";
    start(c, o);
    const double until = now() + timeout;
    while (alive(c) && now() < until) {
        timespec ts{0, 20'000'000};
        nanosleep(&ts, nullptr);
        check_interrupt();
    }
    const bool finished = c.ended;
    stop(c, 0.5);
    return finished && WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1;
}

[[noreturn]] void fail_with_log(const child& c, const std::string& what) {
    std::fprintf(stderr, "---- %s (%s), last lines of its output:\n%s\n----\n", c.name.c_str(),
                 c.log.c_str(), tail_of(c.log).c_str());
    throw failure(what);
}

void require_alive(child& c) {
    if (!alive(c)) {
        const std::string how = WIFSIGNALED(c.status)
                                    ? "signal " + std::to_string(WTERMSIG(c.status))
                                    : "status " + std::to_string(WEXITSTATUS(c.status));
        fail_with_log(c, c.name + " ended early (" + how + ")");
    }
}

// ---------------------------------------------------------------- X servers

struct x_server {
    child proc;
    std::string display;  // ":N"
};

void start_x(x_server& x, const std::string& dir, const std::string& name,
             const std::string& file) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw failure("pipe");
    x.proc.name = name;
    spawn_options o;
    // Larger than the largest window, so the server never clips it.
    o.argv = {"/usr/bin/Xvfb", "-displayfd", "3",  "-screen", "0",
              "2560x1440x24",  "-nolisten",  "tcp"};
    o.log = dir + "/" + file;
    o.pass_fd = fds[1];
    start(x.proc, o);
    ::close(fds[1]);
    std::string number;
    const double until = now() + 15;
    while (number.find('\n') == std::string::npos && now() < until) {
        check_interrupt();
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty())
        fail_with_log(x.proc, "could not start Xvfb");
    x.display = ":" + number;
}

// ---------------------------------------------------------------- /proc

double ticks_to_seconds(unsigned long long ticks) {
    static const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(ticks) / hz;
}

/// utime + stime of a /proc stat file, in seconds; negative if unreadable.
double cpu_of_stat(const std::string& path) {
    const std::string s = read_file(path);
    const std::size_t close = s.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream in(s.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime field 14, stime field 15.
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return ticks_to_seconds(utime + stime);
}

struct cpu_sample {
    double process = 0;
    std::map<int, std::pair<std::string, double>> threads;  // tid -> name, seconds
};

cpu_sample sample_cpu(pid_t pid) {
    cpu_sample s;
    const std::string base = "/proc/" + std::to_string(pid);
    s.process = cpu_of_stat(base + "/stat");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base + "/task", ec)) {
        const std::string tid = e.path().filename().string();
        const double cpu = cpu_of_stat(e.path().string() + "/stat");
        std::string name = read_file(e.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (cpu >= 0)
            s.threads[std::stoi(tid)] = {name, cpu};
    }
    return s;
}

// ---------------------------------------------------------------- sources

struct source_status {
    unsigned opens = 0, closes = 0;
    double first_open = 0;
    unsigned long long bytes = 0, raw_frames = 0, reports = 0, backlog = 0;
};

bool read_status(const std::string& path, source_status& s) {
    std::ifstream in(path);
    return static_cast<bool>(in >> s.opens >> s.closes >> s.first_open >> s.bytes >> s.raw_frames >>
                             s.reports >> s.backlog);
}

// One second of the stream: 512 raw frames of 8 bytes, one report of 36.
constexpr unsigned long long kBytesPerSecond = 512 * 8 + 36;

/// One program under measurement with the source that feeds it.
struct reader {
    std::string role;  // "viewer", "baseline", "floor"
    std::string dir;
    child source;
    child proc;
    source_status status;
    cpu_sample cpu0, cpu1;
    unsigned long long max_backlog = 0;

    std::string link() const { return dir + "/headset"; }
    std::string status_file() const { return dir + "/source.status"; }

    void refresh() {
        source_status s;
        if (read_status(status_file(), s))
            status = s;
    }
};

// ---------------------------------------------------------------- one run

struct plan {
    int runs = 3;
    double seconds = 60;
    double warmup = 35;
    std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}};
    std::vector<std::string> chunkings = {"frame", "16ms"};
    bool floor = true;
    std::string viewer = QV_VIEWER;
    std::string pictures;  // where to put screenshots of full charts
};

struct run_result {
    double viewer = 0, baseline = 0, floor = -1;
    double ui = 0, workers = 0, rest = 0;  // CPU s per wall s
    int worker_threads = 0;
    std::vector<std::pair<std::string, double>> rest_threads;
    double load0 = 0, load1 = 0;
    unsigned viewer_opens = 0;
};

void make_dirs(const std::string& dir) {
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/config");
    fs::create_directories(dir + "/runtime");
    fs::permissions(dir + "/runtime", fs::perms::owner_all);
}

/// The viewer as a file of the run's directory, so configure.dat beside it
/// is the run's: a hard link if the file system allows, else a copy.
std::string place_viewer(const std::string& viewer, const std::string& dir) {
    const std::string exe = dir + "/quorvane";
    std::error_code ec;
    fs::create_hard_link(viewer, exe, ec);
    if (ec)
        fs::copy_file(viewer, exe, ec);
    if (ec)
        throw failure("cannot place the viewer in " + dir + ": " + ec.message());
    return exe;
}

std::vector<std::pair<std::string, std::string>> desktop_env(const std::string& dir,
                                                             const std::string& display) {
    return {{"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", dir + "/home"},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_RUNTIME_DIR", dir + "/runtime"}};
}

bool setup_sheet_shown(const x_server& x, const std::string& dir) {
    spawn_options o;
    o.argv = {QV_X_WINDOW, "wait", "Setup", "0.2"};
    o.env = {{"DISPLAY", x.display}};
    o.log = dir + "/x_window.log";
    return run_helper(o, 5) == 0;
}

void fail_if_setup(const x_server& x, reader& viewer) {
    if (setup_sheet_shown(x, viewer.dir))
        fail_with_log(viewer.proc,
                      "the viewer opened its Setup sheet: it does not see the "
                      "pseudo-terminal as its configured port");
}

void size_window(const std::string& title, int w, int h, const x_server& x, reader& r) {
    spawn_options o;
    o.argv = {QV_X_WINDOW, "size", title, std::to_string(w), std::to_string(h), "30"};
    o.env = {{"DISPLAY", x.display}};
    o.log = r.dir + "/x_window.log";
    if (run_helper(o, 40) != 0)
        fail_with_log(r.proc, "no window \"" + title + "\" took the size " + std::to_string(w) +
                                  "x" + std::to_string(h));
}

run_result measure_once(const plan& cfg, const std::string& scratch, x_server& xv, x_server& xb,
                        int w, int h, const std::string& chunking, int index) {
    const std::string dir = scratch + "/run" + std::to_string(index);
    std::vector<reader> readers(cfg.floor ? 3 : 2);
    // Whatever happens, the run's processes end before their records go.
    struct ender {
        std::vector<reader>& readers;
        ~ender() {
            for (auto it = readers.rbegin(); it != readers.rend(); ++it) {
                stop(it->proc, it->role == "viewer" ? 10.0 : 3.0);
                stop(it->source);
            }
        }
    } end_run{readers};
    const char* roles[] = {"viewer", "baseline", "floor"};
    for (std::size_t i = 0; i < readers.size(); ++i) {
        reader& r = readers[i];
        r.role = roles[i];
        r.dir = dir + "/" + r.role;
        make_dirs(r.dir);
        r.source.name = r.role + "'s stream source";
        r.proc.name = r.role;
        spawn_options o;
        o.argv = {QV_STREAM_SOURCE, chunking, r.link(), r.status_file()};
        o.log = r.dir + "/source.log";
        start(r.source, o);
    }
    for (reader& r : readers) {
        const double until = now() + 10;
        while (!fs::exists(r.status_file()) && now() < until) {
            require_alive(r.source);
            pause_for(0.02);
        }
        require_alive(r.source);
    }
    reader& viewer = readers[0];
    reader& baseline = readers[1];

    // The viewer, configured for its port before it first starts.
    {
        conf::ConfigFld record;
        const std::string link = viewer.link();
        record.port_name.assign(link.begin(), link.end());
        conf::write_settings_file(viewer.dir + "/configure.dat", record);
        spawn_options o;
        o.argv = {place_viewer(cfg.viewer, viewer.dir)};
        o.env = desktop_env(viewer.dir, xv.display);
        o.env.emplace_back("LD_PRELOAD", QV_UDEV_STANDIN);
        o.env.emplace_back("QV_STANDIN_TTY", link);
        o.log = viewer.dir + "/viewer.log";
        o.cwd = viewer.dir;
        start(viewer.proc, o);
    }
    {
        spawn_options o;
        o.argv = {QV_NAIVE_BASELINE, baseline.link(), "Naive baseline"};
        o.env = desktop_env(baseline.dir, xb.display);
        o.log = baseline.dir + "/baseline.log";
        o.cwd = baseline.dir;
        start(baseline.proc, o);
    }
    if (cfg.floor) {
        reader& f = readers[2];
        spawn_options o;
        o.argv = {QV_PORT_READER, f.link()};
        o.log = f.dir + "/floor.log";
        start(f.proc, o);
    }

    size_window("Quorvane", w, h, xv, viewer);
    size_window("Naive baseline", w, h, xb, baseline);

    // Each reader opens its port; its source starts streaming then.
    const double open_by = now() + 20;
    for (reader& r : readers) {
        for (r.refresh(); r.status.opens == 0; r.refresh()) {
            require_alive(r.proc);
            require_alive(r.source);
            if (now() > open_by) {
                if (&r == &viewer)
                    fail_if_setup(xv, viewer);
                fail_with_log(r.proc, r.role + " never opened its port " + r.link());
            }
            pause_for(0.05);
        }
    }

    auto watch = [&](double seconds, bool counting) {
        const double until = now() + seconds;
        while (now() < until) {
            pause_for(std::min(0.25, std::max(0.0, until - now())));
            for (reader& r : readers) {
                require_alive(r.proc);
                require_alive(r.source);
                r.refresh();
                if (counting)
                    r.max_backlog = std::max(r.max_backlog, r.status.backlog);
            }
        }
    };

    fail_if_setup(xv, viewer);

    // Full windows: 30 s of raw wave, 31 s of bands and levels, read at pace.
    double started = 0;
    for (const reader& r : readers)
        started = std::max(started, r.status.first_open);
    watch(std::max(0.0, started + cfg.warmup - now()), false);
    for (reader& r : readers) {
        const double streamed = r.status.bytes / static_cast<double>(kBytesPerSecond);
        if (r.status.backlog > kBytesPerSecond || streamed < cfg.warmup - 1)
            fail_with_log(r.proc, r.role + " did not keep up with the stream: " +
                                      std::to_string(r.status.bytes - r.status.backlog) + " of " +
                                      std::to_string(r.status.bytes) + " bytes read after " +
                                      std::to_string(cfg.warmup) + " s; its charts are not full");
    }

    if (!cfg.pictures.empty()) {
        // What was measured, for a person to look at: the screens of both
        // X servers once the charts are full.
        const std::string name = std::to_string(w) + "x" + std::to_string(h) + "-" + chunking +
                                 "-run" + std::to_string(index) + ".png";
        for (auto [x, who] : {std::pair<x_server*, const char*>{&xv, "viewer-"},
                              std::pair<x_server*, const char*>{&xb, "baseline-"}}) {
            spawn_options o;
            o.argv = {QV_GRAB_SCREEN, cfg.pictures + "/" + who + name};
            o.env = {{"DISPLAY", x->display}, {"QT_QPA_PLATFORM", "xcb"}};
            o.log = dir + "/grab_screen.log";
            if (run_helper(o, 20) != 0)
                std::fprintf(stderr, "could not take a picture (see %s)\n", o.log.c_str());
        }
    }

    run_result res;
    const unsigned opens0 = viewer.status.opens;
    res.load0 = load_average();
    const double t0 = now();
    for (reader& r : readers)
        r.cpu0 = sample_cpu(r.proc.pid);
    watch(cfg.seconds, true);
    for (reader& r : readers)
        r.cpu1 = sample_cpu(r.proc.pid);
    const double wall = now() - t0;
    res.load1 = load_average();
    res.viewer_opens = viewer.status.opens - opens0;

    for (reader& r : readers) {
        if (r.max_backlog > 2 * kBytesPerSecond)
            fail_with_log(r.proc, r.role + " fell " + std::to_string(r.max_backlog) +
                                      " bytes behind the stream while measured");
    }

    res.viewer = (viewer.cpu1.process - viewer.cpu0.process) / wall;
    res.baseline = (baseline.cpu1.process - baseline.cpu0.process) / wall;
    if (cfg.floor)
        res.floor = (readers[2].cpu1.process - readers[2].cpu0.process) / wall;

    // The viewer names none of its own threads, so they carry the program's
    // name; the libraries name theirs.
    const pid_t pid = viewer.proc.pid;
    const std::string program =
        viewer.cpu1.threads.count(pid) ? viewer.cpu1.threads[pid].first : std::string("quorvane");
    double counted = 0;
    for (const auto& [tid, t] : viewer.cpu1.threads) {
        const auto before = viewer.cpu0.threads.find(tid);
        const double used =
            (t.second - (before != viewer.cpu0.threads.end() ? before->second.second : 0)) / wall;
        counted += used;
        if (tid == pid) {
            res.ui = used;
        } else if (t.first == program) {
            res.workers += used;
            ++res.worker_threads;
        } else {
            res.rest += used;
            res.rest_threads.emplace_back(t.first, used);
        }
    }
    if (res.viewer - counted > 0.0005)
        res.rest_threads.emplace_back("(ended threads)", res.viewer - counted);
    res.rest += std::max(0.0, res.viewer - counted);

    return res;
}

// ---------------------------------------------------------------- report

struct spread {
    double min = 0, median = 0, max = 0;
};

spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    spread s;
    if (v.empty())
        return s;
    s.min = v.front();
    s.max = v.back();
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

std::string chunking_name(const std::string& c) {
    return c == "frame" ? "one write per frame" : "16 ms chunks";
}

void print_run(const run_result& r) {
    std::printf("    viewer %.4f, baseline %.4f, ratio %.2f", r.viewer, r.baseline,
                r.viewer / r.baseline);
    if (r.floor >= 0)
        std::printf(", floor %.4f", r.floor);
    std::printf(" CPU s per wall s (load %.1f -> %.1f)\n", r.load0, r.load1);
    const double all = std::max(r.viewer, 1e-9);
    std::printf(
        "      viewer threads: UI %.4f (%.0f%%), %d workers %.4f (%.0f%%), rest %.4f "
        "(%.0f%%)",
        r.ui, 100 * r.ui / all, r.worker_threads, r.workers, 100 * r.workers / all, r.rest,
        100 * r.rest / all);
    for (const auto& [name, used] : r.rest_threads) {
        if (used >= 0.0005)
            std::printf(" [%s %.4f]", name.c_str(), used);
    }
    std::printf("\n");
    if (r.viewer_opens != 0)
        std::printf("      note: the viewer reopened its port %u times while measured\n",
                    r.viewer_opens);
    std::fflush(stdout);
}

void print_summary(const std::string& title, const std::vector<run_result>& runs) {
    std::vector<double> v, b, ratio, f, ui, workers, rest;
    for (const run_result& r : runs) {
        v.push_back(r.viewer);
        b.push_back(r.baseline);
        ratio.push_back(r.viewer / r.baseline);
        if (r.floor >= 0)
            f.push_back(r.floor);
        ui.push_back(r.ui / r.viewer);
        workers.push_back(r.workers / r.viewer);
        rest.push_back(r.rest / r.viewer);
    }
    std::printf("%s, %zu run(s), min / median / max:\n", title.c_str(), runs.size());
    auto row = [](const char* name, const std::vector<double>& x, const char* unit) {
        if (x.empty())
            return;
        const spread s = spread_of(x);
        std::printf("  %-24s %7.4f %7.4f %7.4f%s\n", name, s.min, s.median, s.max, unit);
    };
    auto share = [](const char* name, const std::vector<double>& x) {
        const spread s = spread_of(x);
        std::printf("  %-24s %6.1f%% %6.1f%% %6.1f%%  of the viewer\n", name, 100 * s.min,
                    100 * s.median, 100 * s.max);
    };
    row("viewer", v, "  CPU s per wall s");
    row("naive baseline", b, "  CPU s per wall s");
    row("viewer / baseline", ratio, "");
    row("floor (only reads)", f, "  CPU s per wall s");
    share("viewer: UI thread", ui);
    share("viewer: worker threads", workers);
    share("viewer: rest", rest);
}

// ---------------------------------------------------------------- scratch

constexpr char kScratchPrefix[] = "qv-stream-measure-";

/// Removes the scratch directories of earlier runs that were killed outright
/// (SIGKILL leaves no chance to clean up). A live run holds a lock on its
/// directory's ".lock"; the kernel drops it however the process ends.
void remove_stale_scratch(const fs::path& temp) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp, ec)) {
        if (e.path().filename().string().rfind(kScratchPrefix, 0) != 0)
            continue;
        const int fd = ::open((e.path() / ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove_all(e.path(), ec);
        ::close(fd);
    }
}

/// A fresh scratch directory, locked for as long as this process lives.
std::string make_scratch(const fs::path& temp) {
    std::string dir = (temp / (std::string(kScratchPrefix) + "XXXXXX")).string();
    if (mkdtemp(dir.data()) == nullptr)
        throw failure("mkdtemp: " + std::string(std::strerror(errno)));
    // Locked before it takes its name, so a stale-directory sweep never finds
    // it unlocked.
    const std::string fresh = dir + "/.lock.new";
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || ::rename(fresh.c_str(), (dir + "/.lock").c_str()) != 0)
        throw failure("cannot lock " + dir);
    return dir;  // fd stays open: the lock lasts until the process ends
}

// ---------------------------------------------------------------- options

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: app_stream_measure [--runs N] [--seconds S] [--warmup S]\n"
                 "           [--sizes WxH,...] [--chunking frame,16ms] [--no-floor]\n"
                 "           [--viewer PATH] [--pictures DIR]\n",
                 why);
    std::exit(2);
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

plan parse(int argc, char** argv) {
    plan cfg;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-floor") {
            cfg.floor = false;
            continue;
        }
        if (i + 1 >= argc)
            usage(("missing value after " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--runs") {
            cfg.runs = std::atoi(v.c_str());
        } else if (a == "--seconds") {
            cfg.seconds = std::atof(v.c_str());
        } else if (a == "--warmup") {
            cfg.warmup = std::atof(v.c_str());
        } else if (a == "--pictures") {
            cfg.pictures = fs::absolute(v).string();
        } else if (a == "--viewer") {
            cfg.viewer = fs::absolute(v).string();
        } else if (a == "--sizes") {
            cfg.sizes.clear();
            for (const std::string& s : split(v)) {
                int w = 0, h = 0;
                if (std::sscanf(s.c_str(), "%dx%d", &w, &h) != 2 || w < 200 || h < 200 ||
                    w > 2560 || h > 1440)
                    usage(("bad size " + s).c_str());
                cfg.sizes.emplace_back(w, h);
            }
        } else if (a == "--chunking") {
            cfg.chunkings = split(v);
            for (const std::string& c : cfg.chunkings) {
                if (c != "frame" && c != "16ms")
                    usage(("bad chunking " + c).c_str());
            }
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    if (cfg.runs < 1 || cfg.seconds < 1 || cfg.sizes.empty() || cfg.chunkings.empty())
        usage("nothing to measure");
    if (cfg.warmup < 33)
        usage("--warmup must be at least 33 s: the charts fill in 31 s");
    return cfg;
}

}  // namespace

int main(int argc, char** argv) {
    const plan cfg = parse(argc, argv);
    if (!cfg.pictures.empty())
        fs::create_directories(cfg.pictures);
    for (const char* tool : {QV_X_WINDOW, QV_GRAB_SCREEN, QV_STREAM_SOURCE, QV_NAIVE_BASELINE,
                             QV_PORT_READER, QV_UDEV_STANDIN, "/usr/bin/Xvfb"}) {
        if (access(tool, X_OK | R_OK) != 0) {
            std::fprintf(stderr, "missing %s (build the normal tree; Xvfb: scripts/setup.sh)\n",
                         tool);
            return 2;
        }
    }
    if (access(cfg.viewer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "missing viewer %s\n", cfg.viewer.c_str());
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);

    std::string scratch;
    try {
        remove_stale_scratch(fs::temp_directory_path());
        scratch = make_scratch(fs::temp_directory_path());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    int code = 0;
    x_server xv, xb;  // outlive the try: stop_all() ends them
    try {
        start_x(xv, scratch, "Xvfb (viewer)", "xvfb-viewer.log");
        start_x(xb, scratch, "Xvfb (baseline)", "xvfb-baseline.log");
        std::printf(
            "viewer %s\n%d run(s) of %.0f s per size and chunking, counted %.0f s after "
            "the stream starts; %ld cores, load %.1f\n",
            cfg.viewer.c_str(), cfg.runs, cfg.seconds, cfg.warmup, sysconf(_SC_NPROCESSORS_ONLN),
            load_average());
        std::fflush(stdout);
        std::map<std::pair<std::size_t, std::size_t>, std::vector<run_result>> results;
        int index = 0;
        // Runs of one configuration are spread over the whole session, so a
        // passing burst of load on the machine does not hit one alone.
        for (int run = 1; run <= cfg.runs; ++run) {
            for (std::size_t s = 0; s < cfg.sizes.size(); ++s) {
                for (std::size_t c = 0; c < cfg.chunkings.size(); ++c) {
                    const auto [w, h] = cfg.sizes[s];
                    std::printf("run %d/%d, %dx%d, %s:\n", run, cfg.runs, w, h,
                                chunking_name(cfg.chunkings[c]).c_str());
                    std::fflush(stdout);
                    const run_result r =
                        measure_once(cfg, scratch, xv, xb, w, h, cfg.chunkings[c], ++index);
                    std::error_code ec;
                    fs::remove_all(scratch + "/run" + std::to_string(index), ec);
                    print_run(r);
                    results[{s, c}].push_back(r);
                }
            }
        }
        std::printf("\n");
        for (const auto& [key, runs] : results) {
            const auto [w, h] = cfg.sizes[key.first];
            print_summary(std::to_string(w) + "x" + std::to_string(h) + ", " +
                              chunking_name(cfg.chunkings[key.second]),
                          runs);
        }
    } catch (const interrupted&) {
        std::fprintf(stderr, "interrupted\n");
        code = 130;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FAILED: %s\n", e.what());
        code = 1;
    }
    stop_all();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return code;
}
