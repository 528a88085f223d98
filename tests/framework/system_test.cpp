/*
 * Checks that an active object built on vrk::system passes each posted event to the react overload
 * for its exact type once the io_service is polled. The reacting object logs every value it
 * receives. The tests compare that log with the post order. They also check that unlisted types
 * run a handler but reach no react, and that a throwing react escapes poll without stopping later
 * events.
 */
#include "framework/system.hpp"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/mpl/list.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A document-like object reacting to four messages of identical layout.
struct doc : vrk::system<doc> {
    using reactions =
        boost::mpl::list<ev_msg_update_noise, ev_msg_update_raw, ev_msg_update_attention,
                         ev_msg_update_meditation, ev_msg_error_conf_port>;
    explicit doc(boost::asio::io_service& ios) : vrk::system<doc>(ios) {}

    void react(const ev_msg_update_noise& e) { log.push_back("noise " + std::to_string(e.value)); }
    void react(const ev_msg_update_raw& e) { log.push_back("raw " + std::to_string(e.value)); }
    void react(const ev_msg_update_attention& e) {
        log.push_back("attention " + std::to_string(e.value));
    }
    void react(const ev_msg_update_meditation& e) {
        log.push_back("meditation " + std::to_string(e.value));
    }
    void react(const ev_msg_error_conf_port&) { throw std::runtime_error("react failed"); }

    std::vector<std::string> log;
};

class System : public ::testing::Test {
protected:
    boost::asio::io_service ios;
    // ios is declared first, so it is constructed before the object that binds to it and destroyed
    // after it.
    boost::shared_ptr<doc> d = boost::make_shared<doc>(ios);
};

TEST_F(System, DispatchesByTypeIdentityNotByLayout) {
    d->post(vrk::event_ptr(new ev_msg_update_meditation(4)));
    d->post(vrk::event_ptr(new ev_msg_update_raw(-2)));
    d->post(vrk::event_ptr(new ev_msg_update_attention(3)));
    d->post(vrk::event_ptr(new ev_msg_update_noise(1)));
    ios.poll();
    EXPECT_EQ(d->log,
              (std::vector<std::string>{"meditation 4", "raw -2", "attention 3", "noise 1"}));
}

TEST_F(System, EventOutsideTheReactionsIsIgnored) {
    d->post(vrk::event_ptr(new ev_msg_stopped));
    d->post(vrk::event_ptr(new ev_msg_update_delta(9)));  // same layout, not listed
    // poll counts both handlers as run, although neither event reaches a react.
    EXPECT_EQ(ios.poll(), 2u);
    EXPECT_TRUE(d->log.empty());
}

TEST_F(System, ExceptionFromAReactLeavesProcessUncaught) {
    d->post(vrk::event_ptr(new ev_msg_error_conf_port));
    d->post(vrk::event_ptr(new ev_msg_update_raw(5)));
    // The throw ends this poll at the first handler and leaves the raw event queued for the next
    // poll.
    EXPECT_THROW(ios.poll(), std::runtime_error);
    ios.poll();  // the object and the service go on
    EXPECT_EQ(d->log, std::vector<std::string>{"raw 5"});
}

}  // namespace
