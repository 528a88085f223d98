/*
 * Builds command bars on Qt widgets. Menu resources become nested menu items, and a menu bar view
 * is built on the site's widget. The view's hooks call back into the bars to run, enable or hide
 * commands and to show shortcut text. Accelerator tables become window-wide QShortcuts,
 * reinstalled, with the menu bar rebuilt, each time the shortcut manager calls its listener.
 * Options, bar visibility and shortcuts are saved to and loaded from profile entries, with each
 * list stored as a count followed by numbered entries.
 */
#include "platform/kit/command_bars.hpp"

#include "platform/kit/customize.hpp"
#include "platform/kit/menu_bar_view.hpp"
#include "platform/kit/paint_manager.hpp"
#include "platform/kit/profile.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

IMPLEMENT_DYNAMIC(CXTPCommandBar, CWnd)
IMPLEMENT_DYNAMIC(CXTPMenuBar, CXTPCommandBar)

namespace {

// Profile entries inside the command bars' section.
constexpr const wchar_t* kAlwaysFull = L"AlwaysShowFullMenus";
constexpr const wchar_t* kFullAfterDelay = L"ShowFullAfterDelay";
constexpr const wchar_t* kBarCount = L"BarCount";
constexpr const wchar_t* kShortcutCount = L"ShortcutCount";
// Passed as the default to GetProfileNumber, so an absent entry can be told apart from a stored 0
// or 1; the loaders leave a setting unchanged when they get it back.
constexpr int kMissing = -1;

// Builds a numbered entry name, e.g. Numbered(L"BarTitle", 2) gives L"BarTitle2".
std::wstring Numbered(const wchar_t* stem, int n) {
    return stem + std::to_wstring(n);
}

// Appends to out without clearing it, one item per entry in order; each entry's submenu is
// converted recursively into item.items before the item is moved in.
void ToItems(const std::vector<MenuEntry>& entries, std::vector<kit::MenuItem>& out) {
    for (const MenuEntry& e : entries) {
        kit::MenuItem item;
        item.text = AfxToQString(e.text);
        item.id = e.id;
        item.separator = e.separator;
        ToItems(e.items, item.items);
        out.push_back(std::move(item));
    }
}

}  // namespace

std::vector<kit::MenuItem> kit::MenuItemsFromResource(const MenuResource& menu) {
    std::vector<kit::MenuItem> items;
    ToItems(menu.items, items);
    return items;
}

// Returns false and leaves the manager unchanged when no accelerator table has this ID.
bool CXTPShortcutManager::SetAccelerators(unsigned int nIDResource) {
    if (!AfxFindAccelerators(nIDResource))
        return false;
    SetAccelerators(XTPAcceleratorsFromResource(nIDResource));
    return true;
}

// Gives an empty list for an unknown ID; accelerators that translate to an empty sequence are
// skipped, and of the others only the first key of the sequence is kept.
std::vector<CXTPShortcutManager::Entry> XTPAcceleratorsFromResource(UINT nIDResource) {
    std::vector<CXTPShortcutManager::Entry> out;
    const AccelResource* table = AfxFindAccelerators(nIDResource);
    if (!table)
        return out;
    for (const ACCEL& a : table->entries) {
        const QKeySequence seq = AfxAccelToKeySequence(a);
        if (seq.isEmpty())
            continue;
        out.push_back({seq[0], a.cmd});
    }
    return out;
}

CXTPCommandBar::~CXTPCommandBar() = default;

void CXTPCommandBar::SetVisible(BOOL bVisible) {
    // The flag is stored even when no widget is attached yet.
    m_bVisible = bVisible;
    if (QWidget* w = GetWidget())
        w->setVisible(bVisible != FALSE);
}

CXTPMenuBar::~CXTPMenuBar() = default;

kit::MenuBarView* CXTPMenuBar::GetView() const {
    return qobject_cast<kit::MenuBarView*>(GetWidget());
}

CXTPCommandBars::CXTPCommandBars(CWnd* pSite) : m_pSite(pSite) {
    kit::EnsureKitResources();
    // The lambda captures this, so the listener handle is kept for the destructor to remove.
    m_shortcutListener = m_shortcuts.AddListener([this] { InstallShortcuts(); });
}

CXTPCommandBars::~CXTPCommandBars() {
    m_shortcuts.RemoveListener(m_shortcutListener);
    // A destroyed frame's widgets may linger a moment; make sure they cannot
    // reach these bars any more.
    if (m_pMenuBar) {
        if (kit::MenuBarView* view = m_pMenuBar->GetView())
            view->ClearHooks();
    }
    // A QPointer reads null once its shortcut was deleted along with the site widget, and deleting
    // null does nothing.
    for (const QPointer<QShortcut>& s : m_installed)
        delete s.data();
    m_installed.clear();
}

CXTPCommandBar* CXTPCommandBars::GetAt(int nIndex) const {
    // Any index outside 0..count-1, negative ones included, gives null.
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_bars[static_cast<size_t>(nIndex)].get();
}

void CXTPCommandBars::BuildMenuItems(UINT nIDMenu, std::vector<kit::MenuItem>& out) const {
    if (const MenuResource* menu = AfxFindMenu(nIDMenu))
        ToItems(menu->items, out);
}

CXTPMenuBar* CXTPCommandBars::SetMenu(LPCTSTR lpszName, UINT nIDMenu) {
    // Returns null when the site has no widget or the menu ID is not among the resources. The
    // hooks capture this, which is why the destructor clears them on the view.
    QWidget* site = m_pSite ? m_pSite->GetWidget() : nullptr;
    if (!site || !AfxFindMenu(nIDMenu))
        return nullptr;

    kit::MenuBarView::Hooks hooks;
    hooks.execute = [this](unsigned int id) { ExecuteCommand(id); };
    hooks.enabled = [this](unsigned int id) { return IsCommandHandled(id) != FALSE; };
    hooks.hidden = [this](unsigned int id) { return IsCommandHidden(id) != FALSE; };
    hooks.fullMenus = [this] { return m_options.bAlwaysShowFullMenus != FALSE; };
    hooks.expandAfterDelay = [this] { return m_options.bShowFullAfterDelay != FALSE; };
    hooks.shortcutText = [this](unsigned int id) {
        const auto keys = m_shortcuts.GetShortcuts(id);
        return keys.empty() ? QString()
                            : QKeySequence(keys.front()).toString(QKeySequence::NativeText);
    };
    hooks.contextMenu = [this](QMenu& menu) { FillContextMenu(menu); };

    auto* view = new kit::MenuBarView(std::move(hooks), site);
    view->setObjectName(QStringLiteral("menuBar"));
    std::vector<kit::MenuItem> items;
    BuildMenuItems(nIDMenu, items);
    view->Build(items);

    std::unique_ptr<CXTPMenuBar> bar(new CXTPMenuBar(this));
    // On failure the view is deleted here, and the unique_ptr frees the bar.
    if (!bar->AttachWidget(view, AFX_IDW_MENUBAR)) {
        delete view;
        return nullptr;
    }
    bar->SetTitle(lpszName);
    bar->m_nIDMenu = nIDMenu;
    if (auto* main = qobject_cast<QMainWindow*>(site))
        main->setMenuBar(view);  // replaces (and deletes) an earlier menu bar
    // The old menu bar's wrapper is erased, which destroys it; the new one goes to the front, so
    // index 0 holds the current menu bar.
    if (m_pMenuBar) {
        const auto old = std::find_if(m_bars.begin(), m_bars.end(),
                                      [&](const auto& b) { return b.get() == m_pMenuBar; });
        if (old != m_bars.end())
            m_bars.erase(old);
    }
    m_pMenuBar = bar.get();
    m_bars.insert(m_bars.begin(), std::move(bar));
    return m_pMenuBar;
}

void CXTPCommandBars::HideCommands(const UINT* pCommands, int nCount) {
    // A null array or a count of zero or less adds nothing.
    for (int i = 0; pCommands && i < nCount; ++i)
        m_hidden.insert(pCommands[i]);
}

void CXTPCommandBars::HideCommand(UINT nCommand) {
    m_hidden.insert(nCommand);
}

BOOL CXTPCommandBars::IsCommandHidden(UINT nCommand) const {
    return m_hidden.count(nCommand) ? TRUE : FALSE;
}

BOOL CXTPCommandBars::IsCommandHandled(UINT nID) const {
    if (!m_pSite)
        return FALSE;
    // Passing a handler-info structure makes OnCmdMsg only report whether some handler exists,
    // without running it.
    AFX_CMDHANDLERINFO info;
    return m_pSite->OnCmdMsg(nID, CN_COMMAND, nullptr, &info);
}

BOOL CXTPCommandBars::ExecuteCommand(UINT nID) {
    if (!m_pSite || !IsCommandHandled(nID))
        return FALSE;
    CWnd* site = m_pSite;
    // Returns TRUE once the message has been sent, whatever the handler itself does.
    AfxCallSafely([site, nID] { site->SendMessage(WM_COMMAND, nID); });
    return TRUE;
}

void CXTPCommandBars::FillContextMenu(QMenu& menu) {
    // One checkable entry per closeable bar toggles that bar's visibility; the connections use the
    // menu as context, so they end when the menu is destroyed.
    for (const auto& bar : m_bars) {
        if (!bar->IsCloseable())
            continue;
        QAction* a = menu.addAction(AfxToQString(bar->GetTitle().c_str()));
        a->setCheckable(true);
        a->setChecked(bar->IsVisible() != FALSE);
        CXTPCommandBar* raw = bar.get();
        QObject::connect(a, &QAction::toggled, &menu,
                         [raw](bool on) { raw->SetVisible(on ? TRUE : FALSE); });
    }
    // The Customize entry appears only when the site handles that command, with a separator only
    // if bar entries precede it.
    if (!IsCommandHandled(XTP_ID_CUSTOMIZE))
        return;
    if (!menu.isEmpty())
        menu.addSeparator();
    // Takes the second newline-separated part of the string resource, and falls back to a fixed
    // label when that part is empty.
    CString text = AfxExtractSubString(AfxLoadString(XTP_ID_CUSTOMIZE), 1);
    if (text.IsEmpty())
        text = L"&Customize...";
    QAction* customize = menu.addAction(AfxToQString(text.c_str()));
    customize->setData(XTP_ID_CUSTOMIZE);
    QObject::connect(customize, &QAction::triggered, &menu, [this] {
        // Run the sheet after the context menu has closed.
        QTimer::singleShot(0, m_pSite->GetWidget(), [this] { ExecuteCommand(XTP_ID_CUSTOMIZE); });
    });
}

void CXTPCommandBars::InstallShortcuts() {
    // Removes the shortcuts installed earlier first, so repeated calls do not stack duplicate key
    // handlers.
    for (const QPointer<QShortcut>& s : m_installed)
        delete s.data();
    m_installed.clear();
    QWidget* site = m_pSite ? m_pSite->GetWidget() : nullptr;
    if (!site)
        return;
    // One window-wide shortcut per accelerator, parented to the site widget, each sending its
    // command through ExecuteCommand.
    for (const CXTPShortcutManager::Entry& e : m_shortcuts.GetAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(e.keys), site);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT id = e.command;
        QObject::connect(shortcut, &QShortcut::activated, site, [this, id] { ExecuteCommand(id); });
        m_installed.push_back(shortcut);
    }
    // Rebuilds the menu bar from its own current items so the shortcut text shown beside commands
    // matches the new keys.
    if (m_pMenuBar) {
        if (kit::MenuBarView* view = m_pMenuBar->GetView())
            view->Build(view->Menu());
    }
}

void CXTPCommandBars::RedrawCommandBars() {
    Q_EMIT kit::ThemeNotifier::Instance().ThemeChanged();
}

void CXTPCommandBars::SaveOptions(LPCTSTR lpszProfileName) const {
    // Booleans are stored as 1 or 0; LoadOptions treats any nonzero value as TRUE.
    kit::WriteProfileNumber(lpszProfileName, kAlwaysFull, m_options.bAlwaysShowFullMenus ? 1 : 0);
    kit::WriteProfileNumber(lpszProfileName, kFullAfterDelay,
                            m_options.bShowFullAfterDelay ? 1 : 0);
}

void CXTPCommandBars::LoadOptions(LPCTSTR lpszProfileName) {
    const int full = kit::GetProfileNumber(lpszProfileName, kAlwaysFull, kMissing);
    if (full != kMissing)
        m_options.bAlwaysShowFullMenus = full ? TRUE : FALSE;
    const int delay = kit::GetProfileNumber(lpszProfileName, kFullAfterDelay, kMissing);
    if (delay != kMissing)
        m_options.bShowFullAfterDelay = delay ? TRUE : FALSE;
}

void CXTPCommandBars::SaveBarState(LPCTSTR lpszProfileName) const {
    // Bars are written by index as title plus visibility. LoadBarState matches them back by title,
    // not by position, and changes only closeable bars. A missing count (-1) makes its loop run
    // zero times.
    kit::WriteProfileNumber(lpszProfileName, kBarCount, GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const CXTPCommandBar* bar = GetAt(i);
        kit::WriteProfileText(lpszProfileName, Numbered(L"BarTitle", i).c_str(), bar->GetTitle());
        kit::WriteProfileNumber(lpszProfileName, Numbered(L"BarVisible", i).c_str(),
                                bar->IsVisible() ? 1 : 0);
    }
}

void CXTPCommandBars::LoadBarState(LPCTSTR lpszProfileName) {
    const int count = kit::GetProfileNumber(lpszProfileName, kBarCount, kMissing);
    for (int i = 0; i < count; ++i) {
        const std::wstring title =
            kit::GetProfileText(lpszProfileName, Numbered(L"BarTitle", i).c_str());
        const int visible =
            kit::GetProfileNumber(lpszProfileName, Numbered(L"BarVisible", i).c_str(), kMissing);
        for (const auto& bar : m_bars) {
            if (bar->GetTitle() == title && bar->IsCloseable() && visible != kMissing)
                bar->SetVisible(visible ? TRUE : FALSE);
        }
    }
}

void CXTPCommandBars::SaveShortcuts(LPCTSTR lpszProfileName) const {
    const QStringList saved = m_shortcuts.Save();
    // The count goes first, so loading reads exactly that many numbered entries.
    kit::WriteProfileNumber(lpszProfileName, kShortcutCount, static_cast<int>(saved.size()));
    for (int i = 0; i < saved.size(); ++i)
        kit::WriteProfileText(lpszProfileName, Numbered(L"Shortcut", i).c_str(),
                              saved[i].toStdWString());
}

void CXTPCommandBars::LoadShortcuts(LPCTSTR lpszProfileName) {
    const int count = kit::GetProfileNumber(lpszProfileName, kShortcutCount, kMissing);
    // A missing count returns before Load, so the manager keeps its current shortcuts, while a
    // stored 0 loads an empty list.
    if (count < 0)
        return;
    QStringList saved;
    for (int i = 0; i < count; ++i)
        saved << QString::fromStdWString(
            kit::GetProfileText(lpszProfileName, Numbered(L"Shortcut", i).c_str()));
    m_shortcuts.Load(saved);
}
