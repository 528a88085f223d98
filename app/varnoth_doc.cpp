/*
 * Connects the headset link to the views. OnNewDocument creates a started impl, and the impl's
 * reactions forward each reading to UpdateAllViews with a hint id. The reading itself is packed
 * into the hint-object pointer by HintFromValue and unpacked with ValueFromHint. Connection
 * control goes through OnCmdMsg and connect(). A started message triggers the first connect, and a
 * port-configuration error opens the Setup sheet, whose OK connects again.
 */
#include "app/varnoth_doc.hpp"

#include <boost/make_shared.hpp>
#include <cstring>

#include "app/quorvane.hpp"
#include "framework/gui_io_service.hpp"
#include "headset/system.hpp"

// For example, -1 widens to an intptr_t of -1, which is a pointer with all bits set, and 0 gives
// the null pointer.
CObject* HintFromValue(std::int32_t value) {
    return reinterpret_cast<CObject*>(static_cast<std::intptr_t>(value));
}

std::int32_t ValueFromHint(const CObject* hint) {
    // Unsigned narrowing keeps the low 32 bits (defined modulo 2^32); the
    // copy reads them back as the signed value they were.
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hint));
    // Tracing -1 back: the low 32 bits are 0xFFFFFFFF, and copying those bytes into a signed int32
    // yields -1.
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// --- CVarnothDoc ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVarnothDoc, CDocument)

BEGIN_MESSAGE_MAP(CVarnothDoc, CDocument)
END_MESSAGE_MAP()

CVarnothDoc::CVarnothDoc() = default;

CVarnothDoc::~CVarnothDoc() {
    m_impl.reset();
}

// Nothing is written or read, so a document carries no data of its own.
void CVarnothDoc::Serialize(CArchive&) {}

// The connect command is claimed for any nCode, before the base routing runs. It is reported as
// handled even when there is no impl to connect.
BOOL CVarnothDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == ID_CMD_CONNECT) {
        if (m_impl) {
            m_impl->connect();
        }
        return TRUE;
    }
    return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The new impl is built before the assignment releases the old one.
BOOL CVarnothDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) {
        return FALSE;
    }
    // The old impl and its link go before the new link exists; the old port
    // is closed by then (a port still busy is retried by the new link).
    m_impl = boost::make_shared<impl_t>(this);
    m_impl->start();
    // The title is set to an empty string.
    SetTitle(L"");
    return TRUE;
}

// --- CVarnothDoc::impl_t ----------------------------------------------------

CVarnothDoc::impl_t::impl_t(CVarnothDoc* document)
    : vrk::system<impl_t>(gui_io_service), doc(document) {}

CVarnothDoc::impl_t::~impl_t() {
    device.reset();
}

// This guard makes any later call a no-op.
void CVarnothDoc::impl_t::start() {
    if (device) {
        return;
    }
    device = boost::make_shared<eeg::system>();
    // Subscribing before the start command is posted means the link already has its subscriber
    // when it first answers.
    device->subscribe(shared_from_this());
    device->system_i::post(vrk::event_ptr(new ev_cmd_start));
}

void CVarnothDoc::impl_t::connect() {
    if (device) {
        device->system_i::post(vrk::event_ptr(new ev_cmd_connect));
    }
}

void CVarnothDoc::impl_t::Update(LPARAM hint, std::int32_t value) {
    doc->UpdateAllViews(nullptr, hint, HintFromValue(value));
}

// Once the link reports it has started, it is asked to connect immediately, so startup needs no
// user action.
void CVarnothDoc::impl_t::react(const ev_msg_started&) {
    connect();
}

// This opens the modal Setup sheet from inside a timer tick. If the user presses OK,
// ID_CMD_CONNECT comes back here through OnCmdMsg. So each further configuration error reopens the
// sheet until the user cancels.
void CVarnothDoc::impl_t::react(const ev_msg_error_conf_port&) {
    theApp.ShowSetup();
}

// Views read the value back with ValueFromHint, using the hint id to tell which reading it is.
void CVarnothDoc::impl_t::react(const ev_msg_update_noise& ev) {
    Update(HINT_UPDATE_NOISE, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_raw& ev) {
    Update(HINT_UPDATE_RAW, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_attention& ev) {
    Update(HINT_UPDATE_ATTENTION, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_meditation& ev) {
    Update(HINT_UPDATE_MEDITATION, ev.value);
}

// This sends eight updates in band order, using the same hints as the single-band messages below,
// so a view cannot tell which message a value came from.
void CVarnothDoc::impl_t::react(const ev_msg_update_eeg_power& ev) {
    Update(HINT_UPDATE_DELTA, ev.delta);
    Update(HINT_UPDATE_THETA, ev.theta);
    Update(HINT_UPDATE_LOW_ALPHA, ev.low_alpha);
    Update(HINT_UPDATE_HIGH_ALPHA, ev.high_alpha);
    Update(HINT_UPDATE_LOW_BETA, ev.low_beta);
    Update(HINT_UPDATE_HIGH_BETA, ev.high_beta);
    Update(HINT_UPDATE_LOW_GAMMA, ev.low_gamma);
    Update(HINT_UPDATE_MID_GAMMA, ev.mid_gamma);
}

void CVarnothDoc::impl_t::react(const ev_msg_update_delta& ev) {
    Update(HINT_UPDATE_DELTA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_theta& ev) {
    Update(HINT_UPDATE_THETA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_low_alpha& ev) {
    Update(HINT_UPDATE_LOW_ALPHA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_high_alpha& ev) {
    Update(HINT_UPDATE_HIGH_ALPHA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_low_beta& ev) {
    Update(HINT_UPDATE_LOW_BETA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_high_beta& ev) {
    Update(HINT_UPDATE_HIGH_BETA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_low_gamma& ev) {
    Update(HINT_UPDATE_LOW_GAMMA, ev.value);
}
void CVarnothDoc::impl_t::react(const ev_msg_update_mid_gamma& ev) {
    Update(HINT_UPDATE_MID_GAMMA, ev.value);
}
