// A small document/view application on the window layer, for its tests: a
// form view with two custom controls, a document that serialises a number
// and a text, a frame, an application like the viewer's, and resources.
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/dialog.hpp"
#include "platform/win/doc_template.hpp"
#include "platform/win/document.hpp"
#include "platform/win/frame_wnd.hpp"
#include "platform/win/view.hpp"
#include "platform/win/win_app.hpp"

namespace demo {

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_BUTTONS = 101;
constexpr UINT IDD_CONTROLS = 102;
constexpr UINT IDD_BROKEN = 103;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_FORM = 131;
constexpr UINT IDD_BROKEN_FORM = 132;
constexpr int IDC_CHART_A = 1000;
constexpr int IDC_CHART_B = 1001;
constexpr int IDC_RADIO_A = 1002;
constexpr int IDC_RADIO_B = 1003;
constexpr int IDC_LIST = 1004;
constexpr int IDC_MORE = 1005;
constexpr int IDC_TEXT = 1006;
constexpr UINT ID_VIEW_CMD = 32800;
constexpr UINT ID_DOC_CMD = 32801;
constexpr UINT ID_FRAME_CMD = 32802;
constexpr UINT ID_APP_CMD = 32803;
constexpr UINT ID_SHARED_CMD = 32804;  // handled by the view and the app
constexpr UINT ID_NOBODY_CMD = 32805;  // handled by nobody
constexpr UINT ID_OPEN_ABOUT = 32806;  // the app opens the About box

/// What the demo classes did, in order ("view:32800", "doc:new", ...).
std::vector<std::string>& Log();
bool Logged(const std::string& entry);

/// The control the form's custom class "XTPChartControl" stands for.
class CDemoChart : public CWnd {
public:
    bool subclassed = false;

protected:
    void PreSubclassWindow() override { subclassed = true; }
};

class CDemoDoc : public CDocument {
    DECLARE_DYNCREATE(CDemoDoc)
public:
    int m_value = 0;
    CString m_text;
    int newCount = 0;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;

protected:
    void OnDocCmd();
    DECLARE_MESSAGE_MAP()
};

class CDemoView : public CFormView {
    DECLARE_DYNCREATE(CDemoView)
public:
    CDemoView();
    CDemoDoc* GetDocument() const { return static_cast<CDemoDoc*>(CFormView::GetDocument()); }

    CDemoChart m_chartA;
    CDemoChart m_chartB;
    int initialUpdates = 0;
    int sizeCalls = 0;
    std::vector<std::pair<LPARAM, std::intptr_t>> updates;  // hint, hint object

    void LayoutCharts();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnViewCmd();
    void OnSharedCmd();
    DECLARE_MESSAGE_MAP()
};

/// A view whose form names an unregistered window class.
class CBrokenView : public CFormView {
    DECLARE_DYNCREATE(CBrokenView)
public:
    CBrokenView();
};

class CDemoFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CDemoFrame)
public:
    QSize sizeAtCreate;  // the window's size when OnCreate ran

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnFrameCmd();
    DECLARE_MESSAGE_MAP()
};

/// The application: InitInstance as the viewer's, plus hooks for tests.
class CDemoApp : public CWinApp {
public:
    CDemoApp();
    ~CDemoApp() override;

    BOOL InitInstance() override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;
    void ProcessWndProcException(std::exception_ptr e) override;

    /// Runs once the message loop is running; it ends the loop by closing
    /// the main window (or the test fails on a 20 s guard).
    std::function<void()> script;
    bool brokenView = false;
    bool realMessageBoxes = false;
    std::vector<QString> messages;       // texts of framework message boxes
    std::vector<QString> promptAnswers;  // answers to file prompts, in order
    std::vector<QString> saveAsPrompts;  // names the Save As prompts proposed
    std::vector<QString> exceptions;
    bool shown = false;

protected:
    void OnAppCmd();
    void OnSharedCmd();
    void OnOpenAbout();
    DECLARE_MESSAGE_MAP()
};

/// Ticks of the demo's thread timer, and what the timer procedure does.
extern int g_ticks;
extern int g_tickDepth;
extern int g_maxTickDepth;
extern std::function<void()> g_onTick;
void DemoTimerProc(HWND, UINT, UINT_PTR, DWORD);

/// Runs AfxWinMain with the arguments; returns its exit code.
int RunApp(const std::vector<std::string>& args);

/// Pumps events until `done` or the guard time passes; false on timeout.
bool WaitFor(const std::function<bool()>& done, int guardMs = 10000);

/// The top-level modal window, if one is open.
QWidget* ActiveModal();
void PressKey(QWidget* w, int key);

}  // namespace demo
