/*
 * Builds the main frame's parts in OnCreate, in this order: the status bar, then the command bars
 * (the IDR_MAINFRAME menu, theme, hidden print commands and shortcuts), then the saved command-bar
 * state, the docking panes and the two status panes. A failure before the saved state is loaded
 * returns -1, which aborts creating the window. OnClose saves under the same profile keys before
 * the base close runs. OnCustomize builds the kit's customize sheet from the same menu resource.
 */
#include "app/main_frm.hpp"

#include "app/resource.h"
#include "platform/kit/customize.hpp"
#include "platform/kit/paint_manager.hpp"
#include "platform/win/win_app.hpp"

const wchar_t* const kBannerMarkup =
    L"<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#FF1700'>\x3000Z</Run>"
    L"<Run Foreground='#0065FF'>e</Run><Run Foreground='Black'>mbrik</Run></Bold></TextBlock>";

IMPLEMENT_DYNCREATE(CMainFrame, CXTPFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CXTPFrameWnd)
ON_COMMAND(XTP_ID_CUSTOMIZE, &CMainFrame::OnCustomize)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CXTPFrameWnd::PreCreateWindow(cs)) {
        return FALSE;
    }
    // The style is assigned, not combined, so any style bits the base call chose are dropped. The
    // clip flags keep the frame and its children from painting over each other.
    cs.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CXTPFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }

    if (!m_wndStatusBar.Create(this,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                   CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                               AFX_IDW_STATUS_BAR)) {
        return -1;
    }

    if (!InitCommandBars()) {
        return -1;
    }
    CXTPCommandBars* pCommandBars = GetCommandBars();
    if (pCommandBars == nullptr) {
        return -1;
    }
    if (pCommandBars->SetMenu(L"Menu Bar", IDR_MAINFRAME) == nullptr) {
        return -1;
    }

    CXTPPaintManager::SetCustomTheme(new CXTPOffice2003Theme());

    // The count passed to HideCommands must match the array's length: two entries here.
    static const UINT hidden[] = {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
    pCommandBars->HideCommands(hidden, 2);
    pCommandBars->GetCommandBarsOptions()->bAlwaysShowFullMenus = FALSE;

    pCommandBars->GetShortcutManager()->SetAccelerators(IDR_MAINFRAME);

    // The saved state is loaded only after the menu, theme and accelerators are set up, so it is
    // applied on top of them. It is read under the key that OnClose writes.
    LoadCommandBars(L"CommandBars");

    m_paneManager.InstallDockingPanes(this);
    m_paneManager.SetCustomTheme(new CXTPDockingPaneOffice2003Theme());

    m_wndStatusBar.EnableMarkup(TRUE);
    // AddIndicator may return null. In that case the banner is simply left unconfigured. Index 0
    // makes it the first pane, and the spare pane goes after it at index 1.
    if (CXTPStatusBarPane* banner = m_wndStatusBar.AddIndicator(ID_INDICATOR_BANNER, 0)) {
        banner->SetText(kBannerMarkup);
        banner->SetStyle(banner->GetStyle() | SBPS_POPOUT);
        banner->SetWidth(85);
    }
    m_wndStatusBar.AddIndicator(ID_INDICATOR_SPARE, 1);

    CenterWindow();
    return 0;
}

void CMainFrame::OnClose() {
    // The state saved here is one save of the profile, written to disk once.
    // The batch also spans the close itself: when that ends the program, the
    // exit step writes this state together with the recent-file list.
    CProfileBatch batch;
    SaveCommandBars(L"CommandBars");

    CXTPDockingPaneLayout layout(&m_paneManager);
    m_paneManager.GetLayout(&layout);
    layout.Save(L"NormalLayout");

    CXTPFrameWnd::OnClose();
}

void CMainFrame::OnCustomize() {
    CXTPCommandBars* pCommandBars = GetCommandBars();
    if (pCommandBars == nullptr) {
        return;
    }
    // The pages are locals added by address, so they must outlive DoModal. The commands page
    // belongs to the sheet itself and is only fetched.
    CXTPCustomizeSheet sheet(pCommandBars);

    CXTPCustomizeKeyboardPage pageKeyboard(&sheet);
    sheet.AddPage(&pageKeyboard);
    pageKeyboard.AddCategories(IDR_MAINFRAME);

    CXTPCustomizeOptionsPage pageOptions(&sheet);
    sheet.AddPage(&pageOptions);

    CXTPCustomizeCommandsPage* pCommands = sheet.GetCommandsPage();
    pCommands->AddCategories(IDR_MAINFRAME);
    pCommands->InsertAllCommandsCategory(XTP_IDS_ALLCOMMANDS);
    pCommands->InsertBuiltInMenus(IDR_MAINFRAME, XTP_IDS_BUILTINMENUS);
    pCommands->InsertNewMenuCategory(XTP_IDS_NEWMENU);

    sheet.DoModal();
}
