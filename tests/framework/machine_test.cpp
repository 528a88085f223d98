/*
 * Exercises vrk::machine, a statechart machine whose events are posted to an asio io_service and
 * whose states can emit through the machine's signal. A three-level test_machine records its
 * reactions and state exits in a log. The fixture posts events and then polls the service on the
 * test thread. The tests cover the order of self-posted events, outward passing of unhandled
 * events, exit order on destruction, copying of posted events, and what happens when a reaction
 * throws, both on a polled service and on the worker runtime.
 */
#include "framework/machine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/simple_state.hpp>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

// Declared ahead because test_machine names outer as its initial state, and each state names its
// inner one, before these are defined.
struct outer;
struct mid;
struct inner;

// A machine nested three levels deep: outer > mid > inner.
//   inner: ev_cmd_start posts ev_cmd_connect to its own machine;
//          ev_cmd_stop throws.
//   mid:   ev_msg_update_raw records the value and the event's address.
//   outer: ev_cmd_connect is counted.
// ev_cmd_disconnect is handled by no state.
struct test_machine : vrk::machine<test_machine, outer> {
    // initiate() enters outer, then mid, then inner, so every test starts with inner active.
    explicit test_machine(boost::asio::io_service& ios) : vrk::machine<test_machine, outer>(ios) {
        initiate();
    }
    // Exit the states while the whole machine still exists, so their
    // destructors may use it.
    ~test_machine() override { terminate(); }

    // Raises the machine's signal synchronously with the system_i base as sender; the state
    // destructors call it to show the machine can still be used while they exit.
    void emit(int value) {
        event_signal(static_cast<const vrk::system_i*>(this),
                     vrk::event_ptr(new ev_msg_update_raw(value)));
    }

    std::vector<std::string> log;
    // Addresses of the events mid received, compared with the posted event to tell whether it was
    // copied.
    std::vector<const void*> raw_addresses;
    // Atomic because on the worker runtime the workers increment it while the test thread reads
    // it.
    std::atomic<int> connects{0};
};

struct outer : sc::simple_state<outer, test_machine, mid> {
    using reactions = sc::custom_reaction<ev_cmd_connect>;
    // Reached only after inner and mid passed ev_cmd_connect on, since neither of them reacts to
    // it.
    sc::result react(const ev_cmd_connect&) {
        outermost_context().log.push_back("connect");
        ++outermost_context().connects;
        return discard_event();
    }
    // Each destructor logs before it emits, so a slot that reads the log during the emission sees
    // this entry last.
    ~outer() override {
        outermost_context().log.push_back("~outer");
        outermost_context().emit(1);
    }
};

struct mid : sc::simple_state<mid, outer, inner> {
    using reactions = sc::custom_reaction<ev_msg_update_raw>;
    sc::result react(const ev_msg_update_raw& e) {
        outermost_context().log.push_back("raw " + std::to_string(e.value));
        outermost_context().raw_addresses.push_back(&e);
        return discard_event();
    }
    ~mid() override {
        outermost_context().log.push_back("~mid");
        outermost_context().emit(2);
    }
};

struct inner : sc::simple_state<inner, mid> {
    using reactions =
        mpl::list<sc::custom_reaction<ev_cmd_start>, sc::custom_reaction<ev_cmd_stop>>;
    sc::result react(const ev_cmd_start&) {
        outermost_context().log.push_back("start-begin");
        // Posted, not dispatched: the test expects connect to be logged after start-end.
        outermost_context().post(vrk::event_ptr(new ev_cmd_connect));
        outermost_context().log.push_back("start-end");
        return discard_event();
    }
    sc::result react(const ev_cmd_stop&) { throw std::runtime_error("reaction failed"); }
    ~inner() override {
        outermost_context().log.push_back("~inner");
        outermost_context().emit(3);
    }
};

template <class E>
vrk::event_ptr make() {
    return vrk::event_ptr(new E);
}

// ios is declared before m, so m is destroyed first and the machine's terminate runs while the
// service still exists.
class Machine : public ::testing::Test {
protected:
    boost::asio::io_service ios;
    boost::shared_ptr<test_machine> m = boost::make_shared<test_machine>(ios);
};

TEST_F(Machine, EventPostedFromAReactionIsProcessedAfterItOnlyOnce) {
    m->post(make<ev_cmd_start>());
    // poll also runs handlers queued while it runs, so the connect posted by the start reaction is
    // handled in this same call.
    ios.poll();
    EXPECT_EQ(m->log, (std::vector<std::string>{"start-begin", "start-end", "connect"}));
}

TEST_F(Machine, UnhandledEventGoesOutwardAndIsDroppedWhenNoStateTakesIt) {
    m->post(make<ev_cmd_connect>());  // inner and mid pass it on to outer
    m->post(make<ev_cmd_disconnect>());
    EXPECT_NO_THROW(ios.poll());
    EXPECT_EQ(m->log, std::vector<std::string>{"connect"});
    // Dropping the unhandled disconnect must not leave or change the active state.
    EXPECT_NO_THROW(m->state_downcast<const inner&>());
}

TEST_F(Machine, DestructionExitsInnermostFirstAndStatesMayStillEmit) {
    std::vector<int> emitted;
    m->connect_slot([&](const void*, const vrk::event_ptr& ev) {
        emitted.push_back(static_cast<const ev_msg_update_raw&>(*ev).value);
    });
    std::vector<std::string> seen;
    test_machine* raw = m.get();
    // Reads the log through a pointer taken before reset, not through m, because the slot runs
    // while reset is destroying the machine. After three emissions, seen holds the log as it was
    // at the last one: ~inner, ~mid, ~outer.
    m->connect_slot([&](const void*, const vrk::event_ptr&) { seen = raw->log; });
    m.reset();
    // Exit runs innermost first: inner emits 3, then mid emits 2, then outer emits 1.
    EXPECT_EQ(emitted, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(seen, (std::vector<std::string>{"~inner", "~mid", "~outer"}));
}

TEST_F(Machine, PostOfAnEventOnTheStackPostsAHeapCopy) {
    const void* stack_address = nullptr;
    {
        // e dies at the end of this block, before poll delivers it, so the machine must have
        // queued a copy.
        ev_msg_update_raw e(-42);
        stack_address = &e;
        m->post(static_cast<const sc::event_base&>(e));
    }
    vrk::event_ptr held(new ev_msg_update_raw(7));
    m->post(static_cast<const sc::event_base&>(*held));  // held: posted as is
    ios.poll();
    EXPECT_EQ(m->log, (std::vector<std::string>{"raw -42", "raw 7"}));
    ASSERT_EQ(m->raw_addresses.size(), 2u);
    EXPECT_NE(m->raw_addresses[0], stack_address);
    // An event already held by an event_ptr is expected to reach the reaction at its own address,
    // uncopied.
    EXPECT_EQ(m->raw_addresses[1], static_cast<const ev_msg_update_raw*>(held.get()));
}

TEST_F(Machine, ThrowingReactionTerminatesTheMachineAndLeavesProcess) {
    m->post(make<ev_cmd_stop>());
    m->post(make<ev_cmd_connect>());
    // poll_one runs only the stop delivery; its exception leaves poll_one after the machine has
    // exited every state, as the log shows.
    EXPECT_THROW(ios.poll_one(), std::runtime_error);
    EXPECT_TRUE(m->terminated());
    EXPECT_EQ(m->log, (std::vector<std::string>{"~inner", "~mid", "~outer"}));
    ios.poll();  // a terminated machine ignores further events
    // The connect queued behind stop reaches no reaction, so the count stays at zero.
    EXPECT_EQ(m->connects.load(), 0);
}

// Checks done every millisecond for up to 20 seconds; false means it never held within that time.
bool eventually(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(MachineOnWorkers, ThrowingReactionIsDroppedAndTheWorkersGoOn) {
    vrk::runtime rt;
    auto failing = boost::make_shared<test_machine>(rt.service());
    auto healthy = boost::make_shared<test_machine>(rt.service());
    failing->post(make<ev_cmd_stop>());
    // On the worker runtime the exception does not leave a thread; it is caught and counted.
    ASSERT_TRUE(eventually([&] { return rt.dropped_exception_count() == 1; }));
    EXPECT_TRUE(failing->terminated());
    for (int i = 0; i < 100; ++i) {
        healthy->post(make<ev_cmd_connect>());
    }
    // The other machine on the same service still gets all 100 connects.
    EXPECT_TRUE(eventually([&] { return healthy->connects.load() == 100; }));
}

struct plain_state;
// A machine built without an io_service argument.
struct plain_machine : vrk::machine<plain_machine, plain_state> {
    plain_machine() { initiate(); }
};
struct plain_state : sc::simple_state<plain_state, plain_machine> {};

TEST(MachineOnWorkers, DefaultConstructionBindsToTheWorkerRuntime) {
    plain_machine pm;
    // The default constructor is expected to bind the machine to the process-wide worker runtime's
    // service.
    EXPECT_EQ(&pm.ios, &vrk::runtime::get_io_service());
}

}  // namespace
