#include "app/quorvane.hpp"

#include <boost/system/system_error.hpp>

#include "app/main_frm.hpp"
#include "app/resource.h"
#include "app/setup_communication.hpp"
#include "app/varnoth_doc.hpp"
#include "app/varnoth_view.hpp"
#include "framework/gui_io_service.hpp"
#include "platform/win/doc_template.hpp"

// --- Timer --------------------------------------------------------------------

namespace {

void RunGuiIoServiceOnce() {
    boost::system::error_code ec;
    vrk::run_gui_io_service(ec);
    if (ec) {
        throw boost::system::system_error(ec);
    }
}

}  // namespace

void IoServiceTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    // Two things can come out of a run: an error of the service's own queue,
    // raised above, and an exception that a handler let escape (a reaction
    // of the document, a view update). Either way the run has already given
    // up on the handler concerned and the runner stays usable. The program
    // keeps no log and a message box at ten ticks a second would bury the
    // user, while ending the program would stop a display that otherwise
    // still works. So the exception is dropped, and the next tick runs the
    // service again with whatever is still queued.
    try {
        RunGuiIoServiceOnce();
    } catch (...) {
    }
}

// --- Application ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CQuorvaneApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CQuorvaneApp::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
ON_COMMAND(ID_SYSTEM_SETUP, &CQuorvaneApp::OnSystemSetup)
END_MESSAGE_MAP()

// After gui_io_service, which is built ahead of every ordinary global.
CQuorvaneApp theApp;

CQuorvaneApp::CQuorvaneApp() = default;

CQuorvaneApp::~CQuorvaneApp() = default;

BOOL CQuorvaneApp::InitInstance() {
    // The common controls need no initialisation here: the window layer's
    // controls exist as soon as the event loop does.
    CWinApp::InitInstance();

    SetRegistryKey(L"Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    auto* pDocTemplate =
        new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CVarnothDoc), RUNTIME_CLASS(CMainFrame),
                               RUNTIME_CLASS(CVarnothView));
    AddDocTemplate(pDocTemplate);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }

    // A shell command that makes no window (the "/dde" switch) succeeds
    // without a main window: nothing to show and nothing to feed, so the
    // program ends at once, without an error.
    if (m_pMainWnd == nullptr) {
        return TRUE;
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();

    SetTimer(nullptr, 0, IO_TIMER_INTERVAL, &IoServiceTimerProc);
    return TRUE;
}

void CQuorvaneApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

void CQuorvaneApp::OnSystemSetup() {
    ShowSetup();
}

void CQuorvaneApp::ShowSetup() {
    CXTPPropertySheet sheet(IDS_SETUP_CAPTION, nullptr, 0);
    sheet.SetNavigator(new CCategoriesTreeNavigator());
    sheet.SetPageBorderStyle(xtpPageBorderFrame);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;

    CSetupCommunication pageCommunication;
    sheet.AddPage(&pageCommunication);
    sheet.SetActivePage(0);

    if (sheet.DoModal() != IDOK) {
        return;
    }
    // The single-document frame always has its document while the program
    // runs; without a frame or a document there is nobody to ask.
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    CDocument* doc = frame != nullptr ? frame->GetActiveDocument() : nullptr;
    if (doc != nullptr) {
        doc->OnCmdMsg(ID_CMD_CONNECT, CN_COMMAND, nullptr, nullptr);
    }
}

// --- Setup sheet navigator ----------------------------------------------------

CCategoriesTreeNavigator::CCategoriesTreeNavigator()
    : CXTPPropertyPageTreeNavigator(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_SHOWSELALWAYS) {}

CCategoriesTreeNavigator::~CCategoriesTreeNavigator() = default;

BOOL CCategoriesTreeNavigator::CreateTree() {
    CString basic;
    basic.LoadString(IDS_CATEGORY_BASIC);
    HTREEITEM root = InsertItem(basic.c_str(), TVI_ROOT, TVI_LAST);

    CXTPPropertySheet* sheet = GetSheet();
    for (int i = 0; sheet != nullptr && i < sheet->GetPageCount(); ++i) {
        CXTPPropertyPage* page = sheet->GetPage(i);
        const CString caption = page->GetCaption();
        HTREEITEM item = InsertItem(caption.c_str(), -1, -1, root, TVI_LAST);
        SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
        page->m_dwData = reinterpret_cast<DWORD_PTR>(item);
    }
    Expand(root, TVE_EXPAND);
    return TRUE;
}

// --- About box ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
