#pragma once
// CXTPCommandBars: the command bars of a kit frame (CXTPFrameWnd). They hold
// the menu bar (built from a menu resource), the options, the hidden
// commands and the shortcut manager, and can save and load their state in
// the profile. Commands chosen in a bar or by shortcut are sent to the frame
// (its site) as WM_COMMAND; an item whose command nobody handles is grayed.
// User-interface thread only.

#include "platform/kit/shortcut_manager.hpp"
#include "platform/win/wnd.hpp"

#include <QPointer>
#include <QShortcut>

#include <memory>
#include <set>
#include <vector>

class CXTPCommandBars;
class QMenu;
struct MenuResource;
namespace kit {
class MenuBarView;
struct MenuItem;

/// The items of a menu resource, as the menu bar and the customize pages
/// show them.
std::vector<MenuItem> MenuItemsFromResource(const MenuResource& menu);
}  // namespace kit

// The kit's command and string ids.
constexpr UINT XTP_ID_CUSTOMIZE = 35001;
constexpr UINT XTP_IDS_NEWMENU = 9162;
constexpr UINT XTP_IDS_ALLCOMMANDS = 9169;
constexpr UINT XTP_IDS_BUILTINMENUS = 9174;
// Child id of the menu bar inside its frame.
constexpr UINT AFX_IDW_MENUBAR = 0xE81A;

class CXTPCommandBarsOptions {
public:
    // Menus open with the hidden commands too; when FALSE they open short
    // and expand on demand (the expand item, or after a delay).
    BOOL bAlwaysShowFullMenus = TRUE;
    BOOL bShowFullAfterDelay = TRUE;
};

enum XTPBarType { xtpBarTypeNormal = 0, xtpBarTypeMenuBar = 1 };

// One bar: its window, title and visibility.
class CXTPCommandBar : public CWnd {
    DECLARE_DYNAMIC(CXTPCommandBar)
public:
    ~CXTPCommandBar() override;

    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = CString(lpszTitle); }
    virtual XTPBarType GetType() const { return xtpBarTypeNormal; }
    // The menu bar cannot be closed.
    virtual BOOL IsCloseable() const { return GetType() != xtpBarTypeMenuBar; }
    void SetVisible(BOOL bVisible);
    BOOL IsVisible() const { return m_bVisible; }
    CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }

protected:
    explicit CXTPCommandBar(CXTPCommandBars* pCommandBars) : m_pCommandBars(pCommandBars) {}

    CXTPCommandBars* m_pCommandBars;
    CString m_strTitle;
    BOOL m_bVisible = TRUE;
};

class CXTPMenuBar : public CXTPCommandBar {
    DECLARE_DYNAMIC(CXTPMenuBar)
public:
    ~CXTPMenuBar() override;
    XTPBarType GetType() const override { return xtpBarTypeMenuBar; }

    // The menu resource it shows, 0 for none.
    UINT GetMenuId() const { return m_nIDMenu; }
    kit::MenuBarView* GetView() const;

private:
    friend class CXTPCommandBars;
    explicit CXTPMenuBar(CXTPCommandBars* pCommandBars) : CXTPCommandBar(pCommandBars) {}
    UINT m_nIDMenu = 0;
};

class CXTPCommandBars {
public:
    // Bars for the frame `pSite` (normally made by CXTPFrameWnd::InitCommandBars).
    explicit CXTPCommandBars(CWnd* pSite);
    ~CXTPCommandBars();
    CXTPCommandBars(const CXTPCommandBars&) = delete;
    CXTPCommandBars& operator=(const CXTPCommandBars&) = delete;

    CWnd* GetSite() const { return m_pSite; }

    // Makes (or remakes) the menu bar titled `lpszName` from menu `nIDMenu`.
    // Null when there is no such menu or no site window.
    CXTPMenuBar* SetMenu(LPCTSTR lpszName, UINT nIDMenu);
    CXTPMenuBar* GetMenuBar() const { return m_pMenuBar; }
    int GetCount() const { return static_cast<int>(m_bars.size()); }
    CXTPCommandBar* GetAt(int nIndex) const;

    CXTPCommandBarsOptions* GetCommandBarsOptions() { return &m_options; }
    CXTPShortcutManager* GetShortcutManager() { return &m_shortcuts; }

    // Rarely used commands, left out of short menus.
    void HideCommands(const UINT* pCommands, int nCount);
    void HideCommand(UINT nCommand);
    BOOL IsCommandHidden(UINT nCommand) const;

    // Saving and loading in the profile, section `lpszProfileName`. Load keeps
    // whatever the profile does not hold.
    void SaveOptions(LPCTSTR lpszProfileName) const;
    void LoadOptions(LPCTSTR lpszProfileName);
    void SaveBarState(LPCTSTR lpszProfileName) const;
    void LoadBarState(LPCTSTR lpszProfileName);
    void SaveShortcuts(LPCTSTR lpszProfileName) const;
    void LoadShortcuts(LPCTSTR lpszProfileName);

    // Sends command `nID` to the site, as a menu item would; FALSE when nobody
    // handles it.
    BOOL ExecuteCommand(UINT nID);
    // Whether the site's command routing has a handler for `nID`.
    BOOL IsCommandHandled(UINT nID) const;

    // The bars' context menu: the closeable bars with check marks, and the
    // Customize command at the end when the site handles it.
    void FillContextMenu(QMenu& menu);

    // Applies the paint theme and options to every bar again.
    void RedrawCommandBars();

private:
    void InstallShortcuts();
    void BuildMenuItems(UINT nIDMenu, std::vector<kit::MenuItem>& out) const;

    CWnd* m_pSite;
    std::vector<std::unique_ptr<CXTPCommandBar>> m_bars;
    CXTPMenuBar* m_pMenuBar = nullptr;
    CXTPCommandBarsOptions m_options;
    CXTPShortcutManager m_shortcuts;
    std::set<UINT> m_hidden;
    std::vector<QPointer<QShortcut>> m_installed;
    int m_shortcutListener = 0;
};

// The shortcut-manager table of accelerator resource `nIDResource`, in table
// order; empty when there is no such table.
std::vector<CXTPShortcutManager::Entry> XTPAcceleratorsFromResource(UINT nIDResource);
