#pragma once
// CXTPPropertySheet: a property sheet that is a dialog of its own: the pages,
// made from their dialog templates as child windows when first shown, a
// navigator beside them (tabs above by default, or a tree on the left), and
// the OK / Cancel (and optional Apply) buttons. The sheet is resizable; the
// active page grows with it.
//
// OK: the active page's OnKillActive (which exchanges its data), then
// OnApply (which calls OnOK) of every page that has a window, in page order,
// then the sheet ends with IDOK. A FALSE from either keeps the sheet open on
// that page. Cancel, Esc and the close box: OnReset (which calls OnCancel)
// of every page that has a window, then IDCANCEL.
//
// The sheet owns its navigator; the pages belong to the caller and must
// outlive the sheet's DoModal. User-interface thread only.

#include "platform/kit/tree_ctrl.hpp"
#include "platform/win/property_page.hpp"

#include <memory>
#include <vector>

class CXTPPropertySheet;
class QFrame;
class QSize;
class QPushButton;
class QTabBar;

// Property-sheet flags.
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
// Command of the Apply button.
constexpr UINT ID_APPLY_NOW = 0x3021;
// Control id of the navigator window.
constexpr UINT XTP_IDC_PROPERTYSHEET_NAVIGATOR = 1000;

struct XTPPropSheetHeader {
    DWORD dwFlags = 0;
};

enum XTPPropertyPageBorder {
    xtpPageBorderNone = 0,
    xtpPageBorderBottomLine = 1,
    xtpPageBorderFrame = 2,
};

class CXTPPropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(CXTPPropertyPage)
public:
    explicit CXTPPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CXTPPropertyPage() override;

    CXTPPropertySheet* GetParentSheet() const { return m_pSheet; }
    // The page's template, or null.
    const DialogTemplate* GetPageTemplate() const;

    // The navigator's mark for this page (the tree navigator keeps the
    // page's HTREEITEM here and selects it when the page becomes active).
    DWORD_PTR m_dwData = 0;

private:
    friend class CXTPPropertySheet;
    CXTPPropertySheet* m_pSheet = nullptr;
};

// What a sheet asks of its navigator.
class CXTPPropertyPageNavigator {
public:
    virtual ~CXTPPropertyPageNavigator();

    // Makes the navigator's window in the sheet's window; FALSE fails the sheet.
    virtual BOOL Create() = 0;
    // The active page changed; show which one it is.
    virtual void OnPageChanged() = 0;
    // The navigator's window, or null.
    virtual QWidget* GetNavigatorWidget() const = 0;
    // TRUE: a column left of the pages; FALSE: a row above them.
    virtual BOOL IsVertical() const { return TRUE; }
    // Width of the column or height of the row, in pixels.
    virtual int GetNavigatorExtent() const = 0;

    CXTPPropertySheet* GetSheet() const { return m_pSheet; }

protected:
    friend class CXTPPropertySheet;
    CXTPPropertySheet* m_pSheet = nullptr;
};

// A navigator that is one control.
class CXTPPropertyPageControlNavigator : public CXTPPropertyPageNavigator {};

// Tabs above the pages, one per page: the default navigator.
class CXTPPropertyPageTabNavigator : public CXTPPropertyPageControlNavigator {
public:
    CXTPPropertyPageTabNavigator();
    ~CXTPPropertyPageTabNavigator() override;
    BOOL Create() override;
    void OnPageChanged() override;
    QWidget* GetNavigatorWidget() const override;
    BOOL IsVertical() const override { return FALSE; }
    int GetNavigatorExtent() const override;

private:
    QTabBar* m_tabs = nullptr;
    bool m_syncing = false;
};

// A tree left of the pages. CreateTree fills it (the default: one item per
// page at the root); selecting an item activates the page in its item data,
// or, for an item without one, the page of its first child.
class CXTPPropertyPageTreeNavigator : public CTreeCtrl, public CXTPPropertyPageControlNavigator {
    DECLARE_DYNAMIC(CXTPPropertyPageTreeNavigator)
public:
    explicit CXTPPropertyPageTreeNavigator(DWORD dwStyle = TVS_SHOWSELALWAYS | TVS_HASBUTTONS |
                                                           TVS_LINESATROOT | TVS_HASLINES);
    ~CXTPPropertyPageTreeNavigator() override;

    // Called once the tree window exists; returns TRUE.
    virtual BOOL CreateTree();

    using CTreeCtrl::Create;
    BOOL Create() override;
    void OnPageChanged() override;
    QWidget* GetNavigatorWidget() const override { return GetWidget(); }
    int GetNavigatorExtent() const override;

    // The page an item stands for: its own, else its first child's.
    CXTPPropertyPage* GetItemPage(HTREEITEM hItem) const;

protected:
    BOOL OnSelChanging(HTREEITEM hOld, HTREEITEM hNew) override;

    DWORD m_dwStyle;

private:
    bool m_selecting = false;   // the tree follows the sheet
    bool m_activating = false;  // the sheet follows the tree
};

class CXTPPropertySheet : public CDialog {
    DECLARE_DYNAMIC(CXTPPropertySheet)
public:
    CXTPPropertySheet();
    explicit CXTPPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CXTPPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr,
                               UINT iSelectPage = 0);
    ~CXTPPropertySheet() override;

    // Takes ownership; replaces (and deletes) an earlier navigator. Before DoModal only.
    void SetNavigator(CXTPPropertyPageNavigator* pNavigator);
    CXTPPropertyPageNavigator* GetNavigator() const { return m_pNavigator.get(); }
    void SetPageBorderStyle(XTPPropertyPageBorder nBorder) { m_border = nBorder; }
    XTPPropertyPageBorder GetPageBorderStyle() const { return m_border; }
    void SetTitle(LPCTSTR lpszTitle) { m_strCaption = CString(lpszTitle); }
    CString GetTitle() const { return m_strCaption; }

    void AddPage(CXTPPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CXTPPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CXTPPropertyPage* pPage) const;
    CXTPPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Before DoModal: the page shown first. While open: leaves the active page
    // (its OnKillActive may refuse) and shows `nPage`. FALSE when refused or
    // out of range.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CXTPPropertyPage* pPage);

    INT_PTR DoModal() override;

    // The pages' area inside the sheet, in the sheet's client pixels.
    CRect GetPageRect() const;
    QPushButton* GetButton(int nID) const;

    XTPPropSheetHeader m_psh;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Buttons at the bottom, right to left order reversed: (id, text).
    virtual std::vector<std::pair<int, CString>> GetButtons() const;

private:
    class Layout;
    friend class Layout;
    BOOL Apply();
    void Relayout();
    QSize PageSize() const;

    CString m_strCaption;
    std::vector<CXTPPropertyPage*> m_pages;
    std::unique_ptr<CXTPPropertyPageNavigator> m_pNavigator;
    XTPPropertyPageBorder m_border = xtpPageBorderNone;
    int m_nStartPage = 0;
    int m_nActive = -1;
    bool m_open = false;
    QFrame* m_pageFrame = nullptr;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
    std::unique_ptr<Layout> m_layout;
};
