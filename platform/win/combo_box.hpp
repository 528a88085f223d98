// CComboBox: a drop-down list of a dialog, bound with DDX_Control or
// SubclassDlgItem. Entries keep the order in which they are added; a new or
// emptied list has no selection until SetCurSel.
#pragma once

#include "platform/win/wnd.hpp"

constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox();
    ~CComboBox() override;

    void ResetContent();
    /// Appends an entry; returns its index, or CB_ERR when not bound.
    int AddString(LPCTSTR lpszString);
    int GetCount() const;
    /// Selects entry `nSelect` (-1: none); returns it, or CB_ERR when out of
    /// range.
    int SetCurSel(int nSelect);
    /// The selected entry, or CB_ERR when none.
    int GetCurSel() const;
    /// The text of entry `nIndex` (empty when out of range).
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
};
