// Cost of moving one event through the actor framework:
//  - WorkerPostDeliver: post to an active object on the worker runtime and
//    deliver it through its strand on one of the four worker threads;
//  - RelayToDocument: the headset link's path to the document, all on one
//    core: emit on the link's signal -> the document's on_event -> post to
//    the user-interface service -> one tick's run -> dispatch to react.
// Each iteration moves a batch of events (the argument) and waits until all
// are delivered; events_per_second and time_per_event are per event.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/mpl/list.hpp>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/events.hpp"
#include "framework/gui_io_service.hpp"
#include "framework/runtime.hpp"
#include "framework/system.hpp"
#include "framework/system_i.hpp"

namespace {

// Events per iteration: the benchmark's argument.
void report(benchmark::State& state, std::int64_t batch) {
    const double events = static_cast<double>(state.iterations() * batch);
    state.counters["events_per_second"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
    // Seconds per event, printed with an SI prefix (e.g. "520n" is 520 ns).
    state.counters["time_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counts deliveries and wakes the waiting poster when a batch is complete.
struct sink : vrk::system_i {
    explicit sink(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {
        if (++delivered == target) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_one();
        }
    }
    void wait_for(std::int64_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return delivered.load() >= n; });
    }
    std::atomic<std::int64_t> delivered{0};
    std::atomic<std::int64_t> target{0};
    std::mutex mutex;
    std::condition_variable done;
};

void WorkerPostDeliver(benchmark::State& state) {
    const std::int64_t batch = state.range(0);
    vrk::runtime rt;
    auto target = boost::make_shared<sink>(rt.service());
    std::int64_t total = 0;
    for (auto _ : state) {
        total += batch;
        target->target = total;
        for (std::int64_t i = 0; i < batch; ++i) {
            target->post(vrk::event_ptr(new ev_msg_update_raw(static_cast<std::int32_t>(i))));
        }
        target->wait_for(total);
    }
    report(state, batch);
}
// Batch 1: one event's round trip, wake-up of a sleeping worker included.
// Batch 10000: throughput with the workers busy.
BENCHMARK(WorkerPostDeliver)->Arg(1)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The document side of the relay: dispatches by type to its react.
struct document : vrk::system<document> {
    using reactions = boost::mpl::list<ev_msg_update_noise, ev_msg_update_raw,
                                       ev_msg_update_attention, ev_msg_update_meditation>;
    explicit document(boost::asio::io_service& ios) : vrk::system<document>(ios) {}
    void react(const ev_msg_update_noise&) {}
    void react(const ev_msg_update_raw& e) {
        sum += e.value;
        ++received;
    }
    void react(const ev_msg_update_attention&) {}
    void react(const ev_msg_update_meditation&) {}
    std::int64_t sum = 0;
    std::int64_t received = 0;
};

// Stands in for the headset link: only its signal is used.
struct link : vrk::system_i {
    explicit link(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
    void emit(const vrk::event_ptr& ev) {
        event_signal(static_cast<const vrk::system_i*>(this), ev);
    }
};

void RelayToDocument(benchmark::State& state) {
    const std::int64_t batch = state.range(0);
    boost::asio::io_service link_ios;
    boost::asio::io_service ui_ios;
    vrk::tick_runner runner(ui_ios);
    boost::system::error_code ec;
    runner.run(ec);  // past the first drain, as in the running program
    auto device = boost::make_shared<link>(link_ios);
    auto doc = boost::make_shared<document>(ui_ios);
    device->subscribe(doc);
    std::int64_t total = 0;
    for (auto _ : state) {
        total += batch;
        for (std::int64_t i = 0; i < batch; ++i) {
            device->emit(vrk::event_ptr(new ev_msg_update_raw(static_cast<std::int32_t>(i))));
        }
        while (doc->received < total) {
            runner.run(ec);
        }
    }
    benchmark::DoNotOptimize(doc->sum);
    report(state, batch);
}
BENCHMARK(RelayToDocument)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
