/*
 * CTreeCtrl runs a single-column QTreeWidget behind handle-based tree calls. An HTREEITEM is the
 * QTreeWidgetItem pointer cast to the handle type. ItemOf checks every incoming handle by walking
 * the tree's items, so a handle that is not found in this tree is rejected rather than
 * dereferenced. Item data is stored on column 0 under a private role. The tree's
 * currentItemChanged signal is routed to OnSelChanging, which may veto the change, and then to
 * OnSelChanged.
 */
#include "platform/kit/tree_ctrl.hpp"

#include <QHeaderView>
#include <QTreeWidget>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {
// The role is one above Qt::UserRole, so the item data never shares a role with the text.
constexpr int kDataRole = Qt::UserRole + 1;
}

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // WS_CHILD is always added, so the control is created as a child of pParentWnd whatever style
    // the caller passes.
    return CreateEx(0, nullptr, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

QWidget* CTreeCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) {
    auto* tree = new QTreeWidget(pParent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // TVS_LINESATROOT decides whether top-level items get expand decorations, and TVS_HASBUTTONS
    // decides whether the user can expand items at all.
    tree->setRootIsDecorated((cs.style & TVS_LINESATROOT) != 0);
    tree->setItemsExpandable((cs.style & TVS_HASBUTTONS) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    if (cs.dwExStyle & WS_EX_CLIENTEDGE)
        tree->setFrameShape(QFrame::StyledPanel);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this, tree](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                         // Setting the current item back to `before` below emits this signal
                         // again. The flag makes that nested call return at once, so the veto is
                         // neither asked for twice nor reported as a change.
                         if (m_reverting)
                             return;
                         // If OnSelChanging returns FALSE, the selection is restored to `before`,
                         // and OnSelChanged is not called for this change.
                         if (!OnSelChanging(HandleOf(before), HandleOf(now))) {
                             m_reverting = true;
                             tree->setCurrentItem(before);
                             m_reverting = false;
                             return;
                         }
                         OnSelChanged(HandleOf(before), HandleOf(now));
                     });
    return tree;
}

QTreeWidget* CTreeCtrl::GetTreeWidget() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

QTreeWidgetItem* CTreeCtrl::ItemOf(HTREEITEM hItem) const {
    QTreeWidget* tree = GetTreeWidget();
    // The sentinel handles name no real item. Callers that accept TVI_ROOT, such as InsertItem and
    // DeleteItem, test for it before calling this.
    if (!tree || !hItem || hItem == TVI_ROOT || hItem == TVI_FIRST || hItem == TVI_LAST)
        return nullptr;
    // Only hand out items that belong to this tree.
    auto* wanted = reinterpret_cast<QTreeWidgetItem*>(hItem);
    // This is a linear walk over every item at every depth, so each handle lookup costs time in
    // proportion to the size of the tree.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (*it == wanted)
            return wanted;
    }
    return nullptr;
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    QTreeWidget* tree = GetTreeWidget();
    if (!tree)
        return nullptr;
    QTreeWidgetItem* parent = nullptr;
    if (hParent && hParent != TVI_ROOT) {
        parent = ItemOf(hParent);
        // A non-root parent that is not found in this tree makes the insertion fail, instead of
        // placing the item at the top level.
        if (!parent)
            return nullptr;
    }
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    // Example: the parent has 3 children and hInsertAfter is the child at index 1, so the new item
    // goes to index 2. TVI_LAST, TVI_ROOT, or a sibling not found under this parent all leave the
    // index at 3, which appends the item.
    int index = count;
    if (hInsertAfter == TVI_FIRST) {
        index = 0;
    } else if (hInsertAfter && hInsertAfter != TVI_LAST && hInsertAfter != TVI_ROOT) {
        QTreeWidgetItem* after = ItemOf(hInsertAfter);
        if (after && after->parent() == parent)
            index = (parent ? parent->indexOfChild(after) : tree->indexOfTopLevelItem(after)) + 1;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromWCharArray(lpszItem ? lpszItem : L""));
    // The data starts at 0, so GetItemData on a fresh item returns 0 and not an empty variant.
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
    if (parent)
        parent->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
    return HandleOf(item);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int, int, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    // The image indices are ignored, since the items carry no images.
    return InsertItem(lpszItem, hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    if (hItem == TVI_ROOT)
        return DeleteAllItems();
    QTreeWidgetItem* item = ItemOf(hItem);
    if (!item)
        return FALSE;
    // Deleting a QTreeWidgetItem removes it from the tree together with all of its children.
    delete item;
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    QTreeWidget* tree = GetTreeWidget();
    if (!tree)
        return FALSE;
    tree->clear();
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    QTreeWidgetItem* item = ItemOf(hItem);
    if (!item)
        return FALSE;
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(dwData));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    const QTreeWidgetItem* item = ItemOf(hItem);
    // An unknown handle also gives 0, so a stored 0 cannot be told apart from a failed lookup.
    return item ? static_cast<DWORD_PTR>(item->data(0, kDataRole).toULongLong()) : 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    const QTreeWidgetItem* item = ItemOf(hItem);
    return item ? CString(item->text(0).toStdWString()) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    QTreeWidgetItem* item = ItemOf(hItem);
    if (!item)
        return FALSE;
    item->setText(0, QString::fromWCharArray(lpszItem ? lpszItem : L""));
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    QTreeWidgetItem* item = ItemOf(hItem);
    if (!item)
        return FALSE;
    // Only the low two bits are read: 1 collapses, 2 expands and 3 toggles. A code of 0 returns
    // FALSE, and any higher bits are ignored.
    switch (nCode & 0x3) {
        case TVE_EXPAND:
            item->setExpanded(true);
            break;
        case TVE_COLLAPSE:
            item->setExpanded(false);
            break;
        case TVE_TOGGLE:
            item->setExpanded(!item->isExpanded());
            break;
        default:
            return FALSE;
    }
    return TRUE;
}

BOOL CTreeCtrl::IsExpanded(HTREEITEM hItem) const {
    const QTreeWidgetItem* item = ItemOf(hItem);
    return item && item->isExpanded();
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    QTreeWidget* tree = GetTreeWidget();
    if (!tree)
        return FALSE;
    QTreeWidgetItem* item = ItemOf(hItem);
    // A null handle clears the selection. A non-null handle that is not found in this tree fails
    // without changing anything.
    if (hItem && !item)
        return FALSE;
    tree->setCurrentItem(item);
    // If OnSelChanging refused the change, the signal handler has already restored the old item,
    // so this comparison reports FALSE.
    return tree->currentItem() == item;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    QTreeWidget* tree = GetTreeWidget();
    return tree ? HandleOf(tree->currentItem()) : nullptr;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    QTreeWidget* tree = GetTreeWidget();
    // topLevelItem(0) returns null when the tree is empty, so an empty tree has a null root.
    return tree ? HandleOf(tree->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    if (hItem == TVI_ROOT || !hItem)
        return GetRootItem();
    const QTreeWidgetItem* item = ItemOf(hItem);
    return item ? HandleOf(item->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    QTreeWidgetItem* item = ItemOf(hItem);
    if (!item)
        return nullptr;
    if (QTreeWidgetItem* parent = item->parent())
        return HandleOf(parent->child(parent->indexOfChild(item) + 1));
    QTreeWidget* tree = GetTreeWidget();
    return HandleOf(tree->topLevelItem(tree->indexOfTopLevelItem(item) + 1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    const QTreeWidgetItem* item = ItemOf(hItem);
    return item ? HandleOf(item->parent()) : nullptr;
}

UINT CTreeCtrl::GetCount() const {
    QTreeWidget* tree = GetTreeWidget();
    if (!tree)
        return 0;
    UINT n = 0;
    // Every item at every depth is counted, not only the top-level ones.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

BOOL CTreeCtrl::OnSelChanging(HTREEITEM, HTREEITEM) {
    // By default every selection change is accepted.
    return TRUE;
}

void CTreeCtrl::OnSelChanged(HTREEITEM, HTREEITEM) {}
