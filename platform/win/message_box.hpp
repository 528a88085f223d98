// The framework's message boxes: modal, with the application's name as the
// caption ("Quorvane"). They go through CWinApp::DoMessageBox.
#pragma once

#include "platform/win/constants.hpp"

/// Shows `lpszText` with the buttons and icon of `nType` (MB_*); returns the
/// button chosen (IDOK, IDCANCEL, IDYES, IDNO).
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
/// The same with string `nIDPrompt` of the string table.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
