// CButton: a push button, check box or radio button of a dialog, bound with
// DDX_Control or SubclassDlgItem.
#pragma once

#include "platform/win/wnd.hpp"

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton();
    ~CButton() override;

    /// BST_CHECKED or BST_UNCHECKED; for a radio button checking it clears
    /// the others of its group.
    void SetCheck(int nCheck);
    int GetCheck() const;
};
