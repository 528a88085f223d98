/*
 * Creates a property page from its dialog template as a child of the sheet's window and supplies
 * the page's default steps. Leaving the page runs UpdateData to validate its controls, while apply
 * and reset forward to OnOK and OnCancel, which do nothing here.
 */
#include "platform/win/property_page.hpp"

#include "platform/win/resources.hpp"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {}

CPropertyPage::~CPropertyPage() = default;

CString CPropertyPage::GetCaption() const {
    // A caption string id wins over the template's caption; a missing template gives an empty
    // caption.
    if (m_nIDCaption != 0) {
        return AfxLoadString(m_nIDCaption);
    }
    const DialogTemplate* t = GetTemplate();
    return t != nullptr ? CString(t->caption) : CString();
}

BOOL CPropertyPage::CreatePage(CWnd* pSheetWnd) {
    const DialogTemplate* t = GetTemplate();
    if (t == nullptr) {
        return FALSE;
    }
    return CreateIndirect(*t, pSheetWnd, TRUE);
}

BOOL CPropertyPage::OnSetActive() {
    return TRUE;
}
BOOL CPropertyPage::OnKillActive() {
    // A failed exchange returns FALSE, which keeps the user on the page.
    return UpdateData(TRUE);
}
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}
void CPropertyPage::OnReset() {
    OnCancel();
}
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
