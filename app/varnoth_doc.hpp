// CVarnothDoc: the one document of the viewer. It owns the headset link for
// as long as it lives and turns the link's readings into view updates.
//
// Its event half, CVarnothDoc::impl_t, is an active object on gui_io_service:
// every reaction, and so every UpdateAllViews call, runs on the
// user-interface thread inside the application's 100 ms timer.
//
// Threads: CVarnothDoc and its impl are used on the user-interface thread
// only; no lock is taken. The link's signal calls the impl's on_event on a
// worker thread, which only posts the event on to the impl. Commands go to
// the link only by post().
#pragma once

#include <boost/mpl/list.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "framework/system.hpp"
#include "platform/win/document.hpp"

namespace eeg {
class system;
}

// View hints: one reading each, carried in the hint-object argument.
constexpr LPARAM HINT_UPDATE_NOISE = 8000;
constexpr LPARAM HINT_UPDATE_RAW = 8001;
constexpr LPARAM HINT_UPDATE_ATTENTION = 8002;
constexpr LPARAM HINT_UPDATE_MEDITATION = 8003;
constexpr LPARAM HINT_UPDATE_DELTA = 8004;
constexpr LPARAM HINT_UPDATE_THETA = 8005;
constexpr LPARAM HINT_UPDATE_LOW_ALPHA = 8006;
constexpr LPARAM HINT_UPDATE_HIGH_ALPHA = 8007;
constexpr LPARAM HINT_UPDATE_LOW_BETA = 8008;
constexpr LPARAM HINT_UPDATE_HIGH_BETA = 8009;
constexpr LPARAM HINT_UPDATE_LOW_GAMMA = 8010;
constexpr LPARAM HINT_UPDATE_MID_GAMMA = 8011;

/// Asks the document to try the configured port again (sent by the Setup
/// sheet's OK through the command routing).
constexpr UINT ID_CMD_CONNECT = 10000;

/// The reading as the pointer-sized hint object: the value's two's
/// complement bits in the low 32 bits, sign-extended; 0 is the null pointer.
/// Nothing dereferences it. The conversions are implementation-defined at
/// worst, never undefined.
CObject* HintFromValue(std::int32_t value);
/// The reading back from the hint object: its low 32 bits as a signed value.
std::int32_t ValueFromHint(const CObject* hint);

class CVarnothDoc : public CDocument {
    DECLARE_DYNCREATE(CVarnothDoc)
protected:
    CVarnothDoc();

public:
    struct impl_t;

    ~CVarnothDoc() override;

    void Serialize(CArchive& ar) override;
    /// ID_CMD_CONNECT asks the impl to connect; everything else goes to the
    /// base document.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    /// Replaces the impl and its headset link with a new, started pair.
    BOOL OnNewDocument() override;

    /// The impl's only long-lived owner; empty until the first New (and for
    /// a document opened from a file).
    boost::shared_ptr<impl_t> m_impl;

    DECLARE_MESSAGE_MAP()
};

struct CVarnothDoc::impl_t : vrk::system<CVarnothDoc::impl_t> {
    explicit impl_t(CVarnothDoc* document);
    /// Releases the headset link first (which closes its port), then the
    /// active-object part.
    ~impl_t() override;

    /// Creates the headset link, subscribes to it and starts it; once per impl.
    void start();
    /// Posts ev_cmd_connect to the link; does nothing before start().
    void connect();

    using reactions =
        boost::mpl::list<ev_msg_started, ev_msg_error_conf_port, ev_msg_update_noise,
                         ev_msg_update_raw, ev_msg_update_attention, ev_msg_update_meditation,
                         ev_msg_update_eeg_power, ev_msg_update_delta, ev_msg_update_theta,
                         ev_msg_update_low_alpha, ev_msg_update_high_alpha, ev_msg_update_low_beta,
                         ev_msg_update_high_beta, ev_msg_update_low_gamma, ev_msg_update_mid_gamma>;

    void react(const ev_msg_started&);
    void react(const ev_msg_error_conf_port&);
    void react(const ev_msg_update_noise& ev);
    void react(const ev_msg_update_raw& ev);
    void react(const ev_msg_update_attention& ev);
    void react(const ev_msg_update_meditation& ev);
    void react(const ev_msg_update_eeg_power& ev);
    void react(const ev_msg_update_delta& ev);
    void react(const ev_msg_update_theta& ev);
    void react(const ev_msg_update_low_alpha& ev);
    void react(const ev_msg_update_high_alpha& ev);
    void react(const ev_msg_update_low_beta& ev);
    void react(const ev_msg_update_high_beta& ev);
    void react(const ev_msg_update_low_gamma& ev);
    void react(const ev_msg_update_mid_gamma& ev);

    CVarnothDoc* doc;
    boost::shared_ptr<eeg::system> device;

private:
    void Update(LPARAM hint, std::int32_t value);
};
