// CQuorvaneApp: the application object. It starts the single-document
// application (CVarnothDoc in CMainFrame with CVarnothView), shows the main
// window and then starts the 100 ms thread timer whose procedure runs
// gui_io_service: the only way in which the headset link's events reach the
// document. It also answers About and Setup.
//
// User-interface thread only. The timer keeps firing inside modal loops (the
// About box, the Setup sheet, the customize sheet), so readings keep
// arriving while one is open, and a reaction may open the Setup sheet from
// inside a tick.
#pragma once

#include "platform/kit/property_sheet.hpp"
#include "platform/win/dialog.hpp"
#include "platform/win/timer.hpp"
#include "platform/win/win_app.hpp"

/// Period of the timer that runs gui_io_service.
constexpr UINT IO_TIMER_INTERVAL = 100;

/// The timer procedure: runs gui_io_service once. Whatever goes wrong in the
/// run is dropped here, so the next tick runs the service again (see the
/// definition).
void IoServiceTimerProc(HWND hWnd, UINT nMsg, UINT_PTR nIDEvent, DWORD dwTime);

class CQuorvaneApp : public CWinApp {
public:
    CQuorvaneApp();
    ~CQuorvaneApp() override;

    BOOL InitInstance() override;

    void OnAppAbout();
    void OnSystemSetup();
    /// Runs the modal Setup sheet; after OK asks the active document to
    /// connect (ID_CMD_CONNECT).
    void ShowSetup();

    DECLARE_MESSAGE_MAP()
};

/// The one application object.
extern CQuorvaneApp theApp;

/// The Setup sheet's navigator: "Basic" with one child item per page.
class CCategoriesTreeNavigator : public CXTPPropertyPageTreeNavigator {
public:
    CCategoriesTreeNavigator();
    ~CCategoriesTreeNavigator() override;

    BOOL CreateTree() override;
};

/// The About box: it only shows its template.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()
};
