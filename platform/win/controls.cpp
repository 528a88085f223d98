/*
 * Maps button and combo-box calls onto the Qt widget a control is bound to. When the control has
 * no widget of the expected kind, each call does nothing or returns a neutral value
 * (BST_UNCHECKED, CB_ERR).
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

#include "platform/win/button.hpp"
#include "platform/win/combo_box.hpp"
#include "platform/win/internal.hpp"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

CButton::CButton() = default;
CButton::~CButton() = default;

void CButton::SetCheck(int nCheck) {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (b == nullptr) {
        return;
    }
    // The button is made checkable on demand, since Qt's setChecked has no effect on a button that
    // is not checkable.
    if (!b->isCheckable()) {
        b->setCheckable(true);
    }
    // An exclusive group refuses to uncheck its checked button directly.
    QButtonGroup* group = b->group();
    const bool exclusive = group != nullptr && group->exclusive();
    if (nCheck == BST_UNCHECKED && exclusive) {
        group->setExclusive(false);
    }
    b->setChecked(nCheck == BST_CHECKED);
    // Exclusivity is restored right after, so the group again allows only one checked button.
    if (nCheck == BST_UNCHECKED && exclusive) {
        group->setExclusive(true);
    }
}

int CButton::GetCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    return b != nullptr && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;

namespace {
QComboBox* Combo(const CWnd* w) {
    return qobject_cast<QComboBox*>(w->GetWidget());
}
}  // namespace

void CComboBox::ResetContent() {
    if (QComboBox* c = Combo(this)) {
        c->clear();
        // This leaves the list with no selection, as a new list has.
        c->setCurrentIndex(-1);
    }
}

int CComboBox::AddString(LPCTSTR lpszString) {
    QComboBox* c = Combo(this);
    if (c == nullptr) {
        return CB_ERR;
    }
    const int selected = c->currentIndex();
    c->addItem(win_detail::ToQ(lpszString));
    // Qt selects the first entry of an empty box by itself; a desktop list
    // does not.
    if (selected < 0 && c->currentIndex() >= 0) {
        c->setCurrentIndex(-1);
    }
    // Entries are appended, so the new entry has the last index.
    return c->count() - 1;
}

int CComboBox::GetCount() const {
    QComboBox* c = Combo(this);
    return c != nullptr ? c->count() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    QComboBox* c = Combo(this);
    if (c == nullptr) {
        return CB_ERR;
    }
    // Any out-of-range value, including -1, clears the selection; the result is then CB_ERR even
    // for -1.
    if (nSelect < 0 || nSelect >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::GetCurSel() const {
    QComboBox* c = Combo(this);
    return c != nullptr && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    QComboBox* c = Combo(this);
    rString.clear();
    if (c != nullptr && nIndex >= 0 && nIndex < c->count()) {
        rString = win_detail::FromQ(c->itemText(nIndex));
    }
}

int CComboBox::GetLBTextLen(int nIndex) const {
    CString s;
    GetLBText(nIndex, s);
    // The checks are repeated rather than trusting the empty string, so an unbound control or a
    // bad index gives CB_ERR, not 0.
    return Combo(this) != nullptr && nIndex >= 0 && nIndex < GetCount() ? s.GetLength() : CB_ERR;
}
