#include "platform/kit/controls.hpp"

#include <QAbstractButton>
#include <QComboBox>

IMPLEMENT_DYNAMIC(CXTPButton, CWnd)
IMPLEMENT_DYNAMIC(CXTPComboBox, CWnd)

CXTPButton::CXTPButton() = default;
CXTPButton::~CXTPButton() = default;

QAbstractButton* CXTPButton::GetButton() const {
    return qobject_cast<QAbstractButton*>(GetWidget());
}

void CXTPButton::SetCheck(int nCheck) {
    QAbstractButton* b = GetButton();
    if (!b || !b->isCheckable())
        return;
    b->setChecked(nCheck == BST_CHECKED);
}

int CXTPButton::GetCheck() const {
    const QAbstractButton* b = GetButton();
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

CXTPComboBox::CXTPComboBox() = default;
CXTPComboBox::~CXTPComboBox() = default;

QComboBox* CXTPComboBox::GetCombo() const {
    return qobject_cast<QComboBox*>(GetWidget());
}

void CXTPComboBox::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // A drop-down list: no typing, entries where they were added.
    if (QComboBox* c = GetCombo()) {
        c->setEditable(false);
        c->setInsertPolicy(QComboBox::InsertAtBottom);
    }
}

void CXTPComboBox::ResetContent() {
    if (QComboBox* c = GetCombo())
        c->clear();
}

int CXTPComboBox::AddString(LPCTSTR lpszString) {
    QComboBox* c = GetCombo();
    if (!c)
        return CB_ERR;
    const int selected = c->currentIndex();
    c->addItem(QString::fromWCharArray(lpszString ? lpszString : L""));
    // QComboBox selects the first entry added to an empty list; a list box
    // keeps having no selection until one is set.
    if (selected < 0 && c->currentIndex() >= 0)
        c->setCurrentIndex(-1);
    return c->count() - 1;
}

int CXTPComboBox::GetCount() const {
    const QComboBox* c = GetCombo();
    return c ? c->count() : CB_ERR;
}

int CXTPComboBox::SetCurSel(int nSelect) {
    QComboBox* c = GetCombo();
    if (!c)
        return CB_ERR;
    if (nSelect < 0 || nSelect >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(nSelect);
    return nSelect;
}

int CXTPComboBox::GetCurSel() const {
    const QComboBox* c = GetCombo();
    if (!c || c->currentIndex() < 0)
        return CB_ERR;
    return c->currentIndex();
}

void CXTPComboBox::GetLBText(int nIndex, CString& rString) const {
    const QComboBox* c = GetCombo();
    if (!c || nIndex < 0 || nIndex >= c->count()) {
        rString.Empty();
        return;
    }
    rString = CString(c->itemText(nIndex).toStdWString());
}

int CXTPComboBox::GetLBTextLen(int nIndex) const {
    const QComboBox* c = GetCombo();
    if (!c || nIndex < 0 || nIndex >= c->count())
        return CB_ERR;
    return static_cast<int>(c->itemText(nIndex).toStdWString().size());
}
