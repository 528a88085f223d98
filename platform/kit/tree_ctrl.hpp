#pragma once
// CTreeCtrl: a tree of text items with item data, over a QTreeWidget. Item
// handles stay valid until the item is deleted. Selection changes are told
// to OnSelChanging (which may refuse them) and OnSelChanged, for the owner
// to react. Used on the user-interface thread only.

#include "platform/win/wnd.hpp"

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
using DWORD_PTR = std::uintptr_t;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(~std::uintptr_t(0xFFFF));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~std::uintptr_t(0xFFFE));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~std::uintptr_t(0xFFFD));

// Tree styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// Expand codes.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl();
    ~CTreeCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Inserts under `hParent` (TVI_ROOT: at the top level) after `hInsertAfter`
    // (TVI_LAST, TVI_FIRST or a sibling). Null when the window does not exist
    // or `hParent` is not an item of this tree.
    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();

    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);

    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL IsExpanded(HTREEITEM hItem) const;
    BOOL SelectItem(HTREEITEM hItem);
    HTREEITEM GetSelectedItem() const;

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    UINT GetCount() const;

    QTreeWidget* GetTreeWidget() const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    // The selection is about to move from `hOld` to `hNew`; FALSE keeps `hOld`.
    virtual BOOL OnSelChanging(HTREEITEM hOld, HTREEITEM hNew);
    virtual void OnSelChanged(HTREEITEM hOld, HTREEITEM hNew);

private:
    QTreeWidgetItem* ItemOf(HTREEITEM hItem) const;
    static HTREEITEM HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

    bool m_reverting = false;
};
