// CMainFrame: the application's only top-level window. A kit frame with a
// themed, customisable menu bar, the keyboard shortcuts of IDR_MAINFRAME, a
// status bar whose first pane shows the maker's banner as markup, and a
// docking-pane manager that holds no pane. The command-bar state is loaded
// from the profile ("CommandBars") when the window is created and saved,
// with the (empty) pane layout ("NormalLayout"), whenever it closes.
//
// User-interface thread only.
#pragma once

#include "platform/kit/docking_pane.hpp"
#include "platform/kit/frame_wnd.hpp"
#include "platform/kit/status_bar.hpp"

/// The banner pane's text: one centred bold text block of three runs.
extern const wchar_t* const kBannerMarkup;

class CMainFrame : public CXTPFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
protected:
    CMainFrame();

public:
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    /// Runs the kit's customize sheet (command 35001).
    void OnCustomize();

    CXTPStatusBar m_wndStatusBar;
    CXTPDockingPaneManager m_paneManager;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnClose() override;

    DECLARE_MESSAGE_MAP()
};
