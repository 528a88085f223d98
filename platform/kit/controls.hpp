#pragma once
// The themed page controls, bound to the buttons and drop-down lists that a
// dialog template made (DDX_Control). They draw with the page's style and
// behave as the window layer's CButton and CComboBox: a drop-down list keeps
// its entries in the order added, offers no edit field and has no selection
// until one is set. User-interface thread only.

#include "platform/win/button.hpp"
#include "platform/win/combo_box.hpp"

class CXTPButton : public CButton {
    DECLARE_DYNAMIC(CXTPButton)
public:
    CXTPButton();
    ~CXTPButton() override;
};

class CXTPComboBox : public CComboBox {
    DECLARE_DYNAMIC(CXTPComboBox)
public:
    CXTPComboBox();
    ~CXTPComboBox() override;

protected:
    void PreSubclassWindow() override;
};
