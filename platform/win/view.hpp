// CView and CFormView: the window that shows a document, inside its frame.
//
// The framework calls OnInitialUpdate once the document is ready (after New
// and after Open); its default calls OnUpdate(nullptr, 0, nullptr).
// CDocument::UpdateAllViews calls OnUpdate directly. A view routes a command
// to its own message map, then to its document.
//
// CFormView builds its client area from a dialog template: its controls
// (custom controls by registered window class) are children of the view, and
// OnInitialUpdate binds them through DoDataExchange before OnUpdate.
#pragma once

#include "platform/win/data_exchange.hpp"
#include "platform/win/wnd.hpp"

class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    virtual void OnInitialUpdate();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    CView();

    /// The document changed; the default repaints the view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    /// Turns WS_BORDER into the sunken client edge WS_EX_CLIENTEDGE.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    /// Adds the view to the document of the creation context.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void PostNcDestroy() override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

    CDocument* m_pDocument = nullptr;

private:
    friend class CDocument;
};

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
public:
    ~CFormView() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, void* pContext = nullptr) override;

    /// Exchanges data into the controls (binding them the first time), then
    /// CView::OnInitialUpdate.
    void OnInitialUpdate() override;

protected:
    explicit CFormView(UINT nIDTemplate);

    void OnSize(UINT nType, int cx, int cy) override;

    UINT m_nIDTemplate;
};
