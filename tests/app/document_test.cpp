// The document's event half: which view updates each message becomes, with
// which values, and that events of a replaced impl are dropped.
#include "app/varnoth_doc.hpp"

#include <boost/make_shared.hpp>
#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/gui_io_service.hpp"
#include "headset/system.hpp"
#include "platform/registry/testing.hpp"
#include "platform/win/view.hpp"
#include "tests/headset/support.hpp"

namespace {

struct Update {
    LPARAM hint;
    std::int32_t value;
    bool null_object;
    bool operator==(const Update& o) const {
        return hint == o.hint && value == o.value && null_object == o.null_object;
    }
};

std::ostream& operator<<(std::ostream& os, const Update& u) {
    return os << "{" << u.hint << ", " << u.value << (u.null_object ? ", null}" : "}");
}

class RecordingView : public CView {
public:
    std::vector<Update> updates;
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override {
        updates.push_back({lHint, ValueFromHint(pHint), pHint == nullptr});
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.reset(static_cast<CVarnothDoc*>(RUNTIME_CLASS(CVarnothDoc)->CreateObject()));
        ASSERT_NE(doc, nullptr);
        doc->m_bAutoDelete = FALSE;
        doc->AddView(&view);
        // An impl without a headset link: the tests hand it the events.
        doc->m_impl = boost::make_shared<CVarnothDoc::impl_t>(doc.get());
    }
    void TearDown() override {
        doc->RemoveView(&view);
        doc.reset();
    }

    template <class E>
    void deliver(E* ev) {
        doc->m_impl->process(vrk::event_ptr(ev));
    }

    static void run_ticks(int n) {
        for (int i = 0; i < n; ++i) {
            boost::system::error_code ec;
            vrk::run_gui_io_service(ec);
        }
    }

    RecordingView view;
    std::unique_ptr<CVarnothDoc> doc;
};

TEST(HintValue, RoundTripsEveryThirtyTwoBitValue) {
    for (std::int32_t v : {0, 1, -1, 42, -1500, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(ValueFromHint(HintFromValue(v)), v) << v;
    }
    EXPECT_EQ(HintFromValue(0), nullptr);
}

TEST_F(DocumentTest, EachValueMessageBecomesOneUpdateWithItsValue) {
    deliver(new ev_msg_update_noise(26));
    deliver(new ev_msg_update_raw(-1));
    deliver(new ev_msg_update_raw(0));
    deliver(new ev_msg_update_attention(0));
    deliver(new ev_msg_update_meditation(100));
    deliver(new ev_msg_update_raw(INT32_MIN));
    const std::vector<Update> expected = {
        {HINT_UPDATE_NOISE, 26, false},       {HINT_UPDATE_RAW, -1, false},
        {HINT_UPDATE_RAW, 0, true},           {HINT_UPDATE_ATTENTION, 0, true},
        {HINT_UPDATE_MEDITATION, 100, false}, {HINT_UPDATE_RAW, INT32_MIN, false},
    };
    EXPECT_EQ(view.updates, expected);
}

TEST_F(DocumentTest, BandPowerBecomesEightUpdatesInFieldOrder) {
    auto* ev = new ev_msg_update_eeg_power;
    ev->delta = 1;
    ev->theta = 0;
    ev->low_alpha = 3;
    ev->high_alpha = 4;
    ev->low_beta = 5;
    ev->high_beta = 6;
    ev->low_gamma = 7;
    ev->mid_gamma = 16777215;
    deliver(ev);
    const std::vector<Update> expected = {
        {8004, 1, false}, {8005, 0, true},  {8006, 3, false}, {8007, 4, false},
        {8008, 5, false}, {8009, 6, false}, {8010, 7, false}, {8011, 16777215, false},
    };
    EXPECT_EQ(view.updates, expected);
}

TEST_F(DocumentTest, SingleBandMessagesMapToTheirHints) {
    deliver(new ev_msg_update_delta(10));
    deliver(new ev_msg_update_theta(11));
    deliver(new ev_msg_update_low_alpha(12));
    deliver(new ev_msg_update_high_alpha(13));
    deliver(new ev_msg_update_low_beta(14));
    deliver(new ev_msg_update_high_beta(15));
    deliver(new ev_msg_update_low_gamma(16));
    deliver(new ev_msg_update_mid_gamma(17));
    ASSERT_EQ(view.updates.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(view.updates[i], (Update{8004 + i, 10 + i, false}));
    }
}

TEST_F(DocumentTest, OtherMessagesChangeNothing) {
    deliver(new ev_msg_stopped);
    deliver(new ev_msg_disconnected);
    deliver(new ev_cmd_connect);
    // Without a link, started has nothing to connect; it must not fail.
    deliver(new ev_msg_started);
    EXPECT_TRUE(view.updates.empty());
}

TEST_F(DocumentTest, ConnectCommandPostsOneConnectToTheLink) {
    // A started link that finds no port listed answers each connect with one
    // error; nothing subscribes the impl, so no Setup sheet opens.
    reg::testing::install_serial_ports({});
    struct Restore {
        ~Restore() { reg::testing::use_system_ports(); }
    } restore;
    auto link = boost::make_shared<eeg::system>();
    eeg_test::recorder rec(*link);
    link->post(vrk::event_ptr(new ev_cmd_start));
    ASSERT_TRUE(rec.wait_count<ev_msg_disconnected>(1));
    doc->m_impl->device = link;

    EXPECT_TRUE(doc->OnCmdMsg(ID_CMD_CONNECT, CN_COMMAND, nullptr, nullptr));
    ASSERT_TRUE(rec.wait_count<ev_msg_error_conf_port>(1));
    // The worker threads may take two events posted together in either
    // order, so the stop goes only after the first answer, when a second
    // connect posted with the first has been taken up too (bar a thread
    // stalled between taking it and entering the link's strand).
    link->post(vrk::event_ptr(new ev_cmd_stop));
    ASSERT_TRUE(rec.wait_count<ev_msg_stopped>(1));
    EXPECT_EQ(rec.count<ev_msg_error_conf_port>(), 1u);

    // Without an impl (a document opened from a file) it is handled all the same.
    doc->m_impl.reset();
    EXPECT_TRUE(doc->OnCmdMsg(ID_CMD_CONNECT, CN_COMMAND, nullptr, nullptr));
    // Anything else goes to the base document, which knows Save but not this.
    EXPECT_FALSE(doc->OnCmdMsg(12345, CN_COMMAND, nullptr, nullptr));
}

TEST_F(DocumentTest, EventsQueuedForAReplacedImplAreDropped) {
    run_ticks(3);  // whatever earlier tests left in the service
    doc->m_impl->post(vrk::event_ptr(new ev_msg_update_raw(1)));
    doc->m_impl = boost::make_shared<CVarnothDoc::impl_t>(doc.get());
    doc->m_impl->post(vrk::event_ptr(new ev_msg_update_raw(2)));
    run_ticks(3);
    EXPECT_EQ(view.updates, (std::vector<Update>{{HINT_UPDATE_RAW, 2, false}}));
}

}  // namespace
