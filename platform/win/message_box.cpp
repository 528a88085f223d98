/*
 * Sends every message box through the application's DoMessageBox, or shows it directly when there
 * is no application.
 */
#include "platform/win/message_box.hpp"

#include "platform/win/internal.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/win_app.hpp"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    }
    return win_detail::ShowMessageBox(lpszText, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    const CString text = AfxLoadString(nIDPrompt);
    // A help id left at -1 falls back to the prompt's string id.
    return AfxMessageBox(text.c_str(), nType,
                         nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
