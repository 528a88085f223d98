/*
 * Looks up and binds dialog controls for DDX_Control, ending the exchange with a CUserException on
 * any failure.
 */
#include "platform/win/data_exchange.hpp"

HWND CDataExchange::PrepareCtrl(int nIDC) {
    CWnd* item = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    // Fail never returns, so item is dereferenced only when it was found.
    if (item == nullptr) {
        Fail();
    }
    return item->GetSafeHwnd();
}

void CDataExchange::Fail() {
    throw CUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A control that is already bound is left alone, so repeated UpdateData calls do not bind it
    // again.
    if (rControl.GetSafeHwnd() != nullptr) {
        return;
    }
    const HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWnd)) {
        pDX->Fail();
    }
}
