#pragma once
// The themed page controls, bound to the buttons and combo boxes that a
// dialog template made (DDX_Control). Operations on an unbound control do
// nothing and report failure. User-interface thread only.

#include "platform/win/wnd.hpp"

class QAbstractButton;
class QComboBox;

// Button check states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Combo-box results.
constexpr int CB_ERR = -1;

// A push button, check box or radio button.
class CXTPButton : public CWnd {
    DECLARE_DYNAMIC(CXTPButton)
public:
    CXTPButton();
    ~CXTPButton() override;

    void SetCheck(int nCheck);
    int GetCheck() const;

    QAbstractButton* GetButton() const;
};

// A drop-down list: entries in the order added (no sorting), no edit field.
class CXTPComboBox : public CWnd {
    DECLARE_DYNAMIC(CXTPComboBox)
public:
    CXTPComboBox();
    ~CXTPComboBox() override;

    void ResetContent();
    // Appends; returns the new entry's index, or CB_ERR.
    int AddString(LPCTSTR lpszString);
    int GetCount() const;
    // -1 clears the selection. Returns the index selected, or CB_ERR (also after clearing).
    int SetCurSel(int nSelect);
    // The selected index, or CB_ERR when nothing is selected.
    int GetCurSel() const;
    // The text of entry `nIndex`; empty when out of range.
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;

    QComboBox* GetCombo() const;

protected:
    void PreSubclassWindow() override;
};
