// CFrameWnd: the main window of a document/view application. It holds the
// view (created from its creation context) in its client area, shows the
// menu bar and accelerators of its resources, and routes commands.
//
// Command routing (OnCmdMsg), the framework's order: the active view (which
// then asks its document), then the frame's own message map, then the
// application. A command nobody handles does nothing.
//
// Closing the frame (close box, WM_CLOSE, Exit) runs OnClose: the document is
// asked to save changes, then closed, which destroys the frame and its view;
// closing the application's main window ends the message loop.
//
// For the layers built on this one: the frame's widget is a QMainWindow and
// the view is its central widget.
#pragma once

#include "platform/win/wnd.hpp"

class CDocument;
class CDocTemplate;
class CView;

/// What a frame needs to create its view.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    /// Creates the frame from resource `nIDResource`: caption from the first
    /// part of its string, its icon, its menu and accelerators; then the view
    /// of `pContext`. FALSE when the window or the view cannot be created.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew);
    /// The active view's document, or null.
    virtual CDocument* GetActiveDocument();

    /// First showing with document `pDoc`: makes the first view active and,
    /// with `bMakeVisible`, runs each view's OnInitialUpdate and shows the
    /// frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    /// Shows the frame (nCmdShow -1: SW_SHOW).
    virtual void ActivateFrame(int nCmdShow = -1);
    /// Sets the caption: the frame's title, preceded by the document's title
    /// when the style has FWS_ADDTOTITLE.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetTitle(LPCTSTR lpszTitle);
    CString GetTitle() const { return m_strTitle; }
    UINT GetResourceId() const { return m_nIDHelp; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    /// Creates the view of the creation context; -1 when that fails.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

    /// Creates a view of the context's class as the frame's client.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    /// Installs the menu bar and accelerators of resource `nIDResource`.
    /// A kit frame with its own command bars overrides this.
    virtual void LoadMenuAndAccelerators(UINT nIDResource);

    CString m_strTitle;
    UINT m_nIDHelp = 0;

private:
    friend class CView;
    CView* m_pViewActive = nullptr;
};
