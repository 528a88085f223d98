// CPropertyPage: one page of a property sheet, a dialog built from its
// template as a child window of the sheet. The sheet itself lives in the
// kit layer; this class gives it the page's caption and the page's steps.
#pragma once

#include "platform/win/dialog.hpp"

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    /// A page on template `nIDTemplate`; `nIDCaption` 0 takes the caption
    /// from the template.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    /// The page's caption (the caption string, or the template's caption).
    CString GetCaption() const;

    /// Creates the page as a child of the sheet's window `pSheetWnd`.
    BOOL CreatePage(CWnd* pSheetWnd);

    /// The page becomes the active one; return FALSE to refuse.
    virtual BOOL OnSetActive();
    /// The page is left; the default exchanges data from the controls and
    /// returns FALSE when that failed.
    virtual BOOL OnKillActive();
    /// The sheet is confirmed; the default calls OnOK and returns TRUE.
    virtual BOOL OnApply();
    /// The sheet is cancelled; the default calls OnCancel.
    virtual void OnReset();
    /// Called from OnApply; the default does nothing.
    void OnOK() override;
    /// Called from OnReset; the default does nothing.
    void OnCancel() override;

protected:
    UINT m_nIDCaption;
};
