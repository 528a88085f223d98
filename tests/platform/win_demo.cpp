/*
 * Builds the demo application the window-layer tests drive: one shared QApplication, the resource
 * tables, and a single-document app whose document, form view, frame and application each push the
 * commands they handle onto a shared log. RunApp hands an argv to AfxWinMain; InitInstance
 * registers the document template, runs the command line, shows the frame, starts a 100 ms timer
 * and queues the test's script, closing the main window when the script returns. Message boxes and
 * file prompts are recorded and answered from queued values unless real boxes are asked for. Each
 * new CDemoApp starts from an empty log, zero tick counters and no tick callback.
 */
#include "tests/platform/win_demo.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/win/message_box.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/timer.hpp"
#include "platform/win/wnd_class.hpp"

namespace demo {

// --- Process set-up: one QApplication, a profile in a temporary directory.

namespace {

// Set up once per test binary; owns the QApplication every test shares and a temporary directory
// that receives all INI-format user-scope profiles.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static because QApplication keeps referring to argc and argv for as long as it exists.
        static int argc = 1;
        static char name[] = "win_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // Each run ends by closing its frame, which must not quit the QApplication later tests
        // reuse.
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    void TearDown() override {
        // Objects queued with deleteLater are destroyed while the QApplication still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
    QTemporaryDir dir_;
};

[[maybe_unused]] const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void AddResources() {
    AfxAddStrings({
        {AFX_IDS_APP_TITLE, L"Quorvane"},
        {IDR_MAINFRAME, L"Quorvane\n\nQuorvane\n\n\nQuorvane.Document\nQuorvane.Document"},
    });
    AfxAddIcon(IDR_MAINFRAME, L"quorvane");
    AfxAddMenu({IDR_MAINFRAME,
                {rc::Popup(L"&System", {rc::MenuItem(L"Setup", ID_APP_CMD), rc::Separator(),
                                        rc::MenuItem(L"E&xit", ID_APP_EXIT)}),
                 rc::Popup(L"&Help", {rc::MenuItem(L"&About...", ID_APP_ABOUT)})}});
    // The routing test counts exactly these four accelerator actions and triggers the Ctrl+N one.
    AfxAddAccelerators(
        {IDR_MAINFRAME,
         {{FVIRTKEY | FCONTROL, 'N', static_cast<unsigned short>(ID_FILE_NEW)},
          {FVIRTKEY | FCONTROL, 'S', static_cast<unsigned short>(ID_FILE_SAVE)},
          {FVIRTKEY, VK_F6, static_cast<unsigned short>(ID_NEXT_PANE)},
          {FVIRTKEY | FSHIFT, VK_DELETE, static_cast<unsigned short>(ID_EDIT_CUT)}}});
    AfxAddDialog({IDD_ABOUTBOX,
                  L"About Demo",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
                  0,
                  0,
                  235,
                  56,
                  L"MS Shell Dlg",
                  8,
                  {rc::Icon(IDR_MAINFRAME, IDC_STATIC, 11, 17, 21, 20),
                   rc::CText(L"Demo Version 0.1\nA test of the window layer", IDC_TEXT, 55, 14, 173,
                             17, SS_NOPREFIX)}});
    AfxAddDialog({IDD_BUTTONS,
                  L"Buttons",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
                  0,
                  0,
                  180,
                  60,
                  L"MS Shell Dlg",
                  8,
                  {rc::LText(L"Choose:", IDC_STATIC, 7, 7, 100, 8),
                   rc::DefPushButton(L"OK", IDOK, 7, 39, 50, 14),
                   rc::PushButton(L"Cancel", IDCANCEL, 62, 39, 50, 14),
                   rc::PushButton(L"&More", IDC_MORE, 117, 39, 50, 14)}});
    AfxAddDialog(
        {IDD_CONTROLS,
         L"Communication",
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
         0,
         0,
         237,
         114,
         L"MS Shell Dlg",
         8,
         {rc::GroupBox(L" Interface ", IDC_STATIC, 7, 7, 223, 27),
          rc::AutoRadioButton(L"Use serial port", IDC_RADIO_A, 17, 20, 62, 10),
          rc::AutoRadioButton(L"Use ThinkGear Connector", IDC_RADIO_B, 110, 20, 97, 10),
          rc::GroupBox(L" SerialPort ", IDC_STATIC, 7, 36, 223, 71),
          rc::LText(L"Device:", IDC_STATIC, 15, 51, 25, 8),
          rc::ComboBox(IDC_LIST, 15, 60, 63, 13, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)}});
    // The control's class is not registered by any code here, so a template like this cannot be
    // fully built.
    AfxAddDialog({IDD_BROKEN,
                  L"Broken",
                  WS_POPUP | WS_CAPTION,
                  0,
                  0,
                  100,
                  40,
                  L"MS Shell Dlg",
                  8,
                  {rc::Control(L"", 1, L"NoSuchClass", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10)}});
    // Both chart controls use the class CDemoView registers; their template positions are replaced
    // by LayoutCharts once the view is sized.
    AfxAddDialog({IDD_FORM,
                  L"",
                  WS_CHILD | WS_SYSMENU | DS_SHELLFONT,
                  0,
                  0,
                  452,
                  233,
                  L"MS Shell Dlg",
                  8,
                  {rc::Control(L"Custom1", IDC_CHART_A, L"XTPChartControl",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP, 7, 7, 438, 46),
                   rc::Control(L"Custom2", IDC_CHART_B, L"XTPChartControl",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP, 7, 108, 438, 37)}});
    // CBrokenView uses this template; the start-up test expects its view creation to fail and
    // report one message.
    AfxAddDialog({IDD_BROKEN_FORM,
                  L"",
                  WS_CHILD | DS_SHELLFONT,
                  0,
                  0,
                  100,
                  100,
                  L"MS Shell Dlg",
                  8,
                  {rc::Control(L"", 1, L"NoSuchClass", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10)}});
    AfxSetVersion({L"0.1.0.25", L"0.1.0.25", L"Quorvane.exe", L"Quorvane"});
}
const AfxResourceRegistrar g_resources(&AddResources);

}  // namespace

// A function-local static, so handlers can log from any point; the tests clear it before each
// check.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Exact string match anywhere in the log.
bool Logged(const std::string& entry) {
    for (const auto& e : Log()) {
        if (e == entry) {
            return true;
        }
    }
    return false;
}

// --- Document -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDemoDoc, CDocument)

BEGIN_MESSAGE_MAP(CDemoDoc, CDocument)
ON_COMMAND(ID_DOC_CMD, &CDemoDoc::OnDocCmd)
END_MESSAGE_MAP()

BOOL CDemoDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) {
        return FALSE;
    }
    // Counts only News the base accepted; tests compare it to tell Open (no change) from New,
    // including the New that follows a failed read.
    ++newCount;
    m_value = 0;
    m_text.clear();
    Log().push_back("doc:new");
    SetTitle(L"");
    return TRUE;
}

// Stores a 32-bit number, then the string; for 43 and "forty-two" the test expects 26 bytes, the
// first four being 2b 00 00 00.
void CDemoDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_value) << m_text;
    } else {
        // m_value is assigned only after both reads succeed, so a short file that makes the string
        // read throw leaves it untouched.
        std::int32_t v = 0;
        ar >> v >> m_text;
        m_value = v;
    }
}

void CDemoDoc::OnDocCmd() {
    Log().push_back("doc:" + std::to_string(ID_DOC_CMD));
}

// --- View -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDemoView, CFormView)

BEGIN_MESSAGE_MAP(CDemoView, CFormView)
ON_COMMAND(ID_VIEW_CMD, &CDemoView::OnViewCmd)
ON_COMMAND(ID_SHARED_CMD, &CDemoView::OnSharedCmd)
END_MESSAGE_MAP()

CDemoView::CDemoView() : CFormView(IDD_FORM) {
    // Lets XTPChartControl entries in the form template be created, as boxed QFrames named chart.
    AfxRegisterWindowClass(L"XTPChartControl", [](QWidget* parent) {
        auto* w = new QFrame(parent);
        w->setFrameStyle(QFrame::Box | QFrame::Plain);
        w->setObjectName(QStringLiteral("chart"));
        return w;
    });
}

BOOL CDemoView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFormView::PreCreateWindow(cs)) {
        return FALSE;
    }
    // The test checks that the client edge is gone after creation.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

void CDemoView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    // Attaches the template's controls to the members, which is what makes GetDlgItem return
    // &m_chartB.
    DDX_Control(pDX, IDC_CHART_A, m_chartA);
    DDX_Control(pDX, IDC_CHART_B, m_chartB);
}

void CDemoView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    ++initialUpdates;
    // Only UpdateAllViews calls after the latest initial update are recorded.
    updates.clear();
    LayoutCharts();
}

void CDemoView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
    // The hint pointer is kept as an integer so tests can pass tags such as -1 or 7.
    updates.emplace_back(lHint, reinterpret_cast<std::intptr_t>(pHint));
}

void CDemoView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    ++sizeCalls;
    LayoutCharts();
}

void CDemoView::LayoutCharts() {
    // OnSize can arrive before DoDataExchange has attached the controls.
    if (m_chartA.GetSafeHwnd() == nullptr || m_chartB.GetSafeHwnd() == nullptr) {
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    // Upper chart gets 70% of the height left after margins; e.g. height 600: (600-24)*0.7 =
    // 403.2, so A is 403 high at y 8 and B starts at 410 with height 600-403-16 = 181; widths lose
    // 8 on each side.
    const int a = static_cast<int>((rc.Height() - 24) * 0.7);
    m_chartA.SetWindowPos(nullptr, 8, 8, rc.Width() - 16, a, SWP_NOZORDER);
    m_chartB.SetWindowPos(nullptr, 8, a + 7, rc.Width() - 16, rc.Height() - a - 16, SWP_NOZORDER);
}

void CDemoView::OnViewCmd() {
    Log().push_back("view:" + std::to_string(ID_VIEW_CMD));
}
void CDemoView::OnSharedCmd() {
    Log().push_back("view:shared");
}

IMPLEMENT_DYNCREATE(CBrokenView, CFormView)
CBrokenView::CBrokenView() : CFormView(IDD_BROKEN_FORM) {}

// --- Frame ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDemoFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
ON_COMMAND(ID_FRAME_CMD, &CDemoFrame::OnFrameCmd)
END_MESSAGE_MAP()

BOOL CDemoFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) {
        return FALSE;
    }
    // Replaces the style outright, so FWS_ADDTOTITLE is dropped and the title stays the bare
    // application name.
    cs.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return TRUE;
}

int CDemoFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    // Taken right after creation; the start-up test expects 800 by 600.
    sizeAtCreate = GetWidget()->size();
    return 0;
}

void CDemoFrame::OnFrameCmd() {
    Log().push_back("frame:" + std::to_string(ID_FRAME_CMD));
}

// --- Application --------------------------------------------------------------

int g_ticks = 0;
// Nesting depth of DemoTimerProc, raised when a tick opens something modal that lets further ticks
// run.
int g_tickDepth = 0;
int g_maxTickDepth = 0;
std::function<void()> g_onTick;

void DemoTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    ++g_tickDepth;
    g_maxTickDepth = std::max(g_maxTickDepth, g_tickDepth);
    // Restores the depth even when the callback throws, as one test makes it do.
    struct Leave {
        ~Leave() { --g_tickDepth; }
    } leave;
    if (g_onTick) {
        // Called through a copy because the callback may reset g_onTick, which would otherwise
        // destroy the function while it runs.
        auto fn = g_onTick;
        fn();
    }
}

// ID_SHARED_CMD is also handled by the view, which is asked first and wins.
BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
ON_COMMAND(ID_APP_CMD, &CDemoApp::OnAppCmd)
ON_COMMAND(ID_SHARED_CMD, &CDemoApp::OnSharedCmd)
ON_COMMAND(ID_OPEN_ABOUT, &CDemoApp::OnOpenAbout)
END_MESSAGE_MAP()

CDemoApp::CDemoApp() {
    // These globals outlive any one test, so each new app starts them afresh.
    Log().clear();
    g_ticks = 0;
    g_tickDepth = 0;
    g_maxTickDepth = 0;
    g_onTick = nullptr;
}

CDemoApp::~CDemoApp() {
    // Stops a callback capturing a finished test's locals from running on later ticks.
    g_onTick = nullptr;
}

BOOL CDemoApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(L"Local AppWizard-Generated Applications");
    // Four recent-file entries; the restart test expects a fifth file to push out the oldest.
    LoadStdProfileSettings(4);
    AddDocTemplate(
        new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CDemoDoc), RUNTIME_CLASS(CDemoFrame),
                               brokenView ? RUNTIME_CLASS(CBrokenView) : RUNTIME_CLASS(CDemoView)));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // A failed shell command, such as an unopenable file, ends start-up with exit code 1.
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    if (m_pMainWnd == nullptr) {
        return TRUE;  // a shell command that needs no window
    }
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    shown = true;
    ::SetTimer(nullptr, 0, 100, &DemoTimerProc);
    if (script) {
        // Queued with zero delay, so the script runs only once the message loop has started.
        QTimer::singleShot(0, [this] {
            script();
            // Whatever the script left open, the run ends here.
            if (m_pMainWnd != nullptr) {
                m_pMainWnd->SendMessage(WM_CLOSE);
            }
        });
    }
    return TRUE;
}

int CDemoApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    if (realMessageBoxes) {
        return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    }
    messages.push_back(QString::fromWCharArray(lpszPrompt));
    // The low four bits select the buttons; only MB_YESNOCANCEL is answered IDNO, so MB_YESNO gets
    // IDOK.
    return (nType & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
}

BOOL CDemoApp::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL bOpenFileDialog,
                                CDocTemplate*) {
    // Save prompts record the name proposed to the user, which the save tests compare.
    if (!bOpenFileDialog) {
        saveAsPrompts.push_back(QString::fromStdWString(fileName));
    }
    // An empty queue behaves like a cancelled dialog.
    if (promptAnswers.empty()) {
        return FALSE;
    }
    fileName = CString(promptAnswers.front().toStdWString());
    // Answers are used first in, first out, one per prompt.
    promptAnswers.erase(promptAnswers.begin());
    return TRUE;
}

void CDemoApp::ProcessWndProcException(std::exception_ptr e) {
    try {
        // Rethrown only to read the message; anything not derived from std::exception is recorded
        // as "?".
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        exceptions.push_back(QString::fromLocal8Bit(ex.what()));
    } catch (...) {
        exceptions.push_back(QStringLiteral("?"));
    }
}

void CDemoApp::OnAppCmd() {
    Log().push_back("app:" + std::to_string(ID_APP_CMD));
}
void CDemoApp::OnSharedCmd() {
    Log().push_back("app:shared");
}
void CDemoApp::OnOpenAbout() {
    CDialog about(IDD_ABOUTBOX);
    // The signal tests expect IDCANCEL once the box is closed by the end signal.
    Log().push_back("about:" + std::to_string(about.DoModal()));
}

// --- Helpers ----------------------------------------------------------------------

int RunApp(const std::vector<std::string>& args) {
    // AfxWinMain takes mutable char pointers; the copies stay alive until it returns.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) {
        argv.push_back(a.data());
    }
    // argv[argc] is null, as in a real main.
    argv.push_back(nullptr);
    return AfxWinMain(static_cast<int>(copy.size()), argv.data());
}

bool WaitFor(const std::function<bool()>& done, int guardMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Gives up after guardMs so a condition that never holds fails the test instead of hanging
        // it.
        if (clock.elapsed() > guardMs) {
            return false;
        }
        // Processes events for at most 20 ms before checking the condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QWidget* ActiveModal() {
    return QApplication::activeModalWidget();
}

void PressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Delivered synchronously and without modifiers, press then release.
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

}  // namespace demo
