// Dialog data exchange: DoDataExchange of a dialog, page or form binds its
// C++ control objects to the controls its template made.
//
//     void CMyPage::DoDataExchange(CDataExchange* pDX) {
//         CPropertyPage::DoDataExchange(pDX);
//         DDX_Control(pDX, IDC_DEVICE, m_cmbDevice);
//     }
#pragma once

#include "platform/win/wnd.hpp"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to data; FALSE: data to controls
    CWnd* m_pDlgWnd;          // the dialog, page or form

    /// The control `nIDC` of the dialog; calls Fail() when there is none.
    HWND PrepareCtrl(int nIDC);
    /// Ends the exchange: UpdateData then returns FALSE.
    [[noreturn]] void Fail();
};

/// Thrown by CDataExchange::Fail; UpdateData catches it.
struct CUserException {};

/// Binds `rControl` to the control `nIDC` the first time (the control's
/// PreSubclassWindow runs then); later exchanges do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
