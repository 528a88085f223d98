/*
 * Adds runtime class information for the themed button and combo box; when the combo box binds to
 * an existing window whose widget is a Qt combo box, that widget stops accepting typed text and
 * appends new entries.
 */
#include "platform/kit/controls.hpp"

#include <QComboBox>

IMPLEMENT_DYNAMIC(CXTPButton, CButton)
IMPLEMENT_DYNAMIC(CXTPComboBox, CComboBox)

CXTPButton::CXTPButton() = default;
CXTPButton::~CXTPButton() = default;

CXTPComboBox::CXTPComboBox() = default;
CXTPComboBox::~CXTPComboBox() = default;

void CXTPComboBox::PreSubclassWindow() {
    CComboBox::PreSubclassWindow();
    // A drop-down list: no typing, entries where they were added.
    if (auto* c = qobject_cast<QComboBox*>(GetWidget())) {
        c->setEditable(false);
        c->setInsertPolicy(QComboBox::InsertAtBottom);
    }
}
