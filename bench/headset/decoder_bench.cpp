// Decoder throughput on one core: bytes and events per second for the
// headset's own stream (512 raw frames and one report frame per second,
// 4132 bytes per second of signal) and for noise (random bytes, no valid
// frame), and for the worst case. Input is fed in reads of up to 2048 bytes, as the link reads it;
// one slot is connected to the signal, as the document's subscription is.
#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "headset/decoder.hpp"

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

std::vector<std::uint8_t> noise(std::size_t n) {
    std::mt19937 gen(42);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

void run(benchmark::State& state, const std::vector<std::uint8_t>& input) {
    boost::asio::io_service ios;
    sink link(ios);
    std::uint64_t events = 0;
    link.event_signal.connect([&events](const void*, const vrk::event_ptr&) { ++events; });
    std::vector<std::uint8_t> acc;
    acc.reserve(4096);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += 2048) {
            const std::size_t n = std::min<std::size_t>(2048, input.size() - at);
            acc.insert(acc.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                       input.begin() + static_cast<std::ptrdiff_t>(at + n));
            eeg::decode_frames(acc, link);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    // The line at 57600 baud, 8N1, carries 5760 bytes per second.
    state.counters["x_line_57600"] =
        benchmark::Counter(static_cast<double>(state.iterations() * input.size()) / 5760.0,
                           benchmark::Counter::kIsRate);
}

void BM_HeadsetStream(benchmark::State& state) {
    static const auto input = headset_stream(10);
    run(state, input);
}
BENCHMARK(BM_HeadsetStream)->Unit(benchmark::kMicrosecond);

void BM_Noise(benchmark::State& state) {
    static const auto input = noise(41320);
    run(state, input);
}
BENCHMARK(BM_Noise)->Unit(benchmark::kMicrosecond);

}  // namespace

// The slowest input per byte: a valid header (length 169) every three bytes,
// so nearly every byte costs a 169-byte checksum before it is dropped.
void BM_WorstCaseHeaders(benchmark::State& state) {
    static const auto input = [] {
        std::vector<std::uint8_t> out;
        while (out.size() < 41320)
            out.insert(out.end(), {0xAA, 0xAA, 0xA9});
        return out;
    }();
    run(state, input);
}
BENCHMARK(BM_WorstCaseHeaders)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
