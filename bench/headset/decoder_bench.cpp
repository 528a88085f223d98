// Decoder throughput on one core: bytes and readings per second for the
// headset's own stream (512 raw frames and one report frame per second,
// 4132 bytes per second of signal) and for noise (random bytes, no valid
// frame), and for the worst case. Input is fed in reads of up to 2048 bytes,
// as the link reads it. time_per_reading and time_per_byte are the same
// figure per reading emitted and per byte fed.
//
// What listens to the link's signal decides what each emitted reading costs:
//  - CountingSlot: one plain slot that counts the readings; the decoder and
//    the signal alone.
//  - DocumentRelay: the document's own subscription, made as the document
//    makes it (subscribe with the document's shared pointer, so the slot
//    tracks it): per reading the tracked slot, the document's on_event and
//    its post onto the user-interface service, as on the link's worker
//    thread in the program. The queue is drained untimed after each pass.
//  - DocumentRelayAndTick: the same, then two runs of the user-interface
//    service as the timer makes them (what was posted before the previous
//    run returned goes in the next), so the deliveries, the document's
//    reactions (UpdateAllViews) and the view's point appends on both charts
//    count too. The redraw and paint that follow in the same tick do not
//    (the chart benchmark measures those).
// All on one thread, so the handover between the worker and the
// user-interface thread costs nothing here. Without the Qt layers only the
// counting slot is built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "headset/decoder.hpp"

#ifdef QV_BENCH_WITH_DOCUMENT
#include <QApplication>
#include <QByteArray>
#include <memory>

#include "bench/app/harness.hpp"
#include "framework/gui_io_service.hpp"
#include "settings/testing.hpp"
#endif

namespace {

struct sink : vrk::system_i {
    explicit sink(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
};

std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f{0xAA, 0xAA, static_cast<std::uint8_t>(payload.size())};
    unsigned sum = 0;
    for (auto b : payload) {
        f.push_back(b);
        sum += b;
    }
    f.push_back(static_cast<std::uint8_t>(~sum));
    return f;
}

// `seconds` of the headset's stream.
std::vector<std::uint8_t> headset_stream(int seconds) {
    std::vector<std::uint8_t> out;
    for (int s = 0; s < seconds; ++s) {
        for (int k = 0; k < 512; ++k) {
            const auto v = static_cast<std::uint16_t>(k * 977 + s);
            auto f = frame(
                {0x80, 0x02, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
            out.insert(out.end(), f.begin(), f.end());
        }
        std::vector<std::uint8_t> p{0x02, 0x00, 0x83, 24};
        for (int i = 0; i < 24; ++i)
            p.push_back(static_cast<std::uint8_t>(i * 11 + s));
        p.insert(p.end(), {0x04, 0x32, 0x05, 0x28});
        auto f = frame(p);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Readings in headset_stream(): per second 512 raw, noise, one band-power
// event, attention and meditation.
constexpr std::int64_t readings_per_second = 512 + 4;

const std::vector<std::uint8_t>& ten_seconds() {
    static const auto input = headset_stream(10);
    return input;
}

std::vector<std::uint8_t> noise(std::size_t n) {
    std::mt19937 gen(42);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

// One pass over the input, in the link's reads.
void feed(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& acc,
          vrk::system_i& link) {
    for (std::size_t at = 0; at < input.size(); at += 2048) {
        const std::size_t n = std::min<std::size_t>(2048, input.size() - at);
        acc.insert(acc.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                   input.begin() + static_cast<std::ptrdiff_t>(at + n));
        eeg::decode_frames(acc, link);
    }
}

void report(benchmark::State& state, std::size_t bytes, std::int64_t readings) {
    const auto passes = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["readings/s"] =
        benchmark::Counter(passes * static_cast<double>(readings), benchmark::Counter::kIsRate);
    // Seconds per reading and per byte, printed with an SI prefix ("85n" is 85 ns).
    if (readings > 0) {
        state.counters["time_per_reading"] =
            benchmark::Counter(passes * static_cast<double>(readings),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    state.counters["time_per_byte"] =
        benchmark::Counter(passes * static_cast<double>(bytes),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The line at 57600 baud, 8N1, carries 5760 bytes per second.
    state.counters["x_line_57600"] = benchmark::Counter(
        passes * static_cast<double>(bytes) / 5760.0, benchmark::Counter::kIsRate);
}

void counting(benchmark::State& state, const std::vector<std::uint8_t>& input) {
    boost::asio::io_service ios;
    sink link(ios);
    std::int64_t events = 0;
    link.event_signal.connect([&events](const void*, const vrk::event_ptr&) { ++events; });
    std::vector<std::uint8_t> acc;
    acc.reserve(4096);
    for (auto _ : state) {
        feed(input, acc, link);
    }
    const std::int64_t per_pass = state.iterations() > 0 ? events / state.iterations() : 0;
    report(state, input.size(), per_pass);
}

void BM_HeadsetStream_CountingSlot(benchmark::State& state) {
    counting(state, ten_seconds());
}
BENCHMARK(BM_HeadsetStream_CountingSlot)->Unit(benchmark::kMicrosecond);

void BM_Noise(benchmark::State& state) {
    static const auto input = noise(41320);
    counting(state, input);
}
BENCHMARK(BM_Noise)->Unit(benchmark::kMicrosecond);

// The slowest input per byte: a valid header (length 169) every three bytes,
// so nearly every byte costs a 169-byte checksum before it is dropped.
void BM_WorstCaseHeaders(benchmark::State& state) {
    static const auto input = [] {
        std::vector<std::uint8_t> out;
        while (out.size() < 41320)
            out.insert(out.end(), {0xAA, 0xAA, 0xA9});
        return out;
    }();
    counting(state, input);
}
BENCHMARK(BM_WorstCaseHeaders)->Unit(benchmark::kMicrosecond);

#ifdef QV_BENCH_WITH_DOCUMENT

// The document, its impl and the chart view in a window, made once in main.
app_bench::Viewer* viewer = nullptr;

int raw_points() {
    return viewer->view->m_chartWave.GetContent()->GetSeries()->GetAt(0)->GetPoints()->GetCount();
}

// Runs the user-interface service as the timer does until two runs in a row
// find nothing to do (a run can end at once, at the marker that the previous
// run left behind).
void drain() {
    boost::system::error_code ec;
    int idle = 0;
    while (idle < 2) {
        idle = vrk::run_gui_io_service(ec) > 0 ? 0 : idle + 1;
    }
}

void relay(benchmark::State& state, bool tick) {
    const auto& input = ten_seconds();
    boost::asio::io_service ios;  // the link's service; nothing runs it here
    sink link(ios);
    link.subscribe(viewer->doc->m_impl);
    drain();
    const int raw_before = raw_points();
    std::vector<std::uint8_t> acc;
    acc.reserve(4096);
    boost::system::error_code ec;
    for (auto _ : state) {
        feed(input, acc, link);
        if (tick) {
            // The first run ends at the marker the previous run left; the
            // second takes everything this pass posted.
            vrk::run_gui_io_service(ec);
            vrk::run_gui_io_service(ec);
        } else {
            state.PauseTiming();
            drain();
            state.ResumeTiming();
        }
    }
    drain();
    if (raw_points() - raw_before != static_cast<std::int64_t>(state.iterations()) * 10 * 512) {
        state.SkipWithError("the view did not get every raw reading");
        return;
    }
    report(state, input.size(), 10 * readings_per_second);
}

void BM_HeadsetStream_DocumentRelay(benchmark::State& state) {
    relay(state, false);
}
BENCHMARK(BM_HeadsetStream_DocumentRelay)->Unit(benchmark::kMicrosecond);

void BM_HeadsetStream_DocumentRelayAndTick(benchmark::State& state) {
    relay(state, true);
}
BENCHMARK(BM_HeadsetStream_DocumentRelayAndTick)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QV_BENCH_WITH_DOCUMENT
    // Nothing is shown or painted in the timed parts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    conf::testing::set_module_directory("/nonexistent");  // no settings file is touched
    auto shown = std::make_unique<app_bench::Viewer>();
    viewer = shown.get();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
