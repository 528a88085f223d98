/*
 * Implements views, the windows that show a document inside a frame and are destroyed with their
 * window. A view joins its document in OnCreate through the creation context. Its destructor takes
 * it out of the document and out of the frame's active-view slot, and PostNcDestroy deletes the
 * object once its window is gone. Commands the view's message map does not handle go on to the
 * document. CFormView creates its window as a plain view, then fills it with controls from a
 * dialog template, and each control's notification arrives as WM_COMMAND.
 */
#include "platform/win/view.hpp"

#include <QFrame>

#include "platform/win/document.hpp"
#include "platform/win/frame_wnd.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/resources.hpp"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

CView::CView() = default;

CView::~CView() {
    // The frame's pointer is cleared first, so the frame is never left pointing at a destroyed
    // view.
    if (CFrameWnd* frame = GetParentFrame()) {
        if (frame->m_pViewActive == this) {
            frame->m_pViewActive = nullptr;
        }
    }
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    // Default for OnInitialUpdate and UpdateAllViews: the whole view is repainted.
    Invalidate(TRUE);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    // The border moves into the extended style, so CreateWidget draws it as a sunken panel
    // instead.
    if ((cs.style & WS_BORDER) != 0) {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~WS_BORDER;
    }
    return TRUE;
}

QWidget* CView::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) {
    auto* frame = new QFrame(pParent);
    if ((cs.dwExStyle & WS_EX_CLIENTEDGE) != 0) {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        frame->setFrameStyle(QFrame::NoFrame);
    }
    frame->setAutoFillBackground(true);
    return frame;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    auto* ctx = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (ctx != nullptr && ctx->m_pCurrentDoc != nullptr) {
        ctx->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::PostNcDestroy() {
    // The window owns the view: once the window is destroyed the object deletes itself, so no one
    // else may delete it afterwards.
    delete this;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)
               ? TRUE
               : FALSE;
}

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

CFormView::~CFormView() = default;

BOOL CFormView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
    // The template is looked up before any window exists, so a missing template fails with nothing
    // to undo.
    const DialogTemplate* tmpl = AfxFindDialog(m_nIDTemplate);
    if (tmpl == nullptr) {
        return FALSE;
    }
    if (!CView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) {
        return FALSE;
    }
    QWidget* w = GetWidget();
    w->setFont(win_detail::TemplateFont(tmpl->fontName, tmpl->pointSize));
    const bool built = win_detail::BuildControls(*tmpl, w, [this](int id) {
        // The control id goes in the low word of wParam, with a zero high word.
        SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(id) & 0xFFFF));
    });
    if (!built) {
        // Undo the creation without deleting this object: its creator does.
        if (m_pDocument != nullptr) {
            m_pDocument->m_closing = true;  // not the document's last view yet
            CDocument* doc = m_pDocument;
            doc->RemoveView(this);
            doc->m_closing = false;
        }
        Unbind();
        w->hide();
        // Deletion is deferred to the event loop; FlushDeferredDeletes at exit runs any that are
        // still pending.
        w->deleteLater();
        return FALSE;
    }
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

void CFormView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
}
