/*
 * Saves and loads a docking-pane layout as one profile text entry that holds only a pane count,
 * and keeps the manager's site and paint theme. GetLayout copies the manager's pane count into a
 * layout; SetLayout accepts a layout but changes nothing.
 */
#include "platform/kit/docking_pane.hpp"

#include "platform/kit/profile.hpp"

namespace {
constexpr const wchar_t* kSection = L"DockingPaneLayouts";
}

CXTPDockingPaneLayout::CXTPDockingPaneLayout(CXTPDockingPaneManager* pManager)
    : m_pManager(pManager) {}

void CXTPDockingPaneLayout::Save(LPCTSTR lpszSection) const {
    kit::WriteProfileText(kSection, lpszSection,
                          L"<DockingPaneLayout Panes='" + std::to_wstring(m_paneCount) + L"'/>");
}

// Loading needs text that starts with the exact header Save writes; stoi then reads the leading
// digits and stops at the closing quote, so "<DockingPaneLayout Panes='3'/>" yields 3. A
// non-numeric or out-of-range count throws, and Load returns FALSE with the old count kept.
BOOL CXTPDockingPaneLayout::Load(LPCTSTR lpszSection) {
    const std::wstring text = kit::GetProfileText(kSection, lpszSection);
    const std::wstring head = L"<DockingPaneLayout Panes='";
    if (text.rfind(head, 0) != 0)
        return FALSE;
    try {
        m_paneCount = std::stoi(text.substr(head.size()));
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

CXTPDockingPaneManager::CXTPDockingPaneManager()
    : m_theme(std::make_unique<CXTPDockingPanePaintManager>()) {}

CXTPDockingPaneManager::~CXTPDockingPaneManager() = default;

BOOL CXTPDockingPaneManager::InstallDockingPanes(CWnd* pSite) {
    if (!pSite)
        return FALSE;
    m_pSite = pSite;
    return TRUE;
}

void CXTPDockingPaneManager::SetTheme(XTPDockingPanePaintTheme theme) {
    if (theme == xtpPaneThemeOffice2003)
        SetCustomTheme(new CXTPDockingPaneOffice2003Theme);
    else
        SetCustomTheme(new CXTPDockingPanePaintManager);
}

void CXTPDockingPaneManager::SetCustomTheme(CXTPDockingPanePaintManager* pTheme) {
    // A null theme is replaced by the default paint manager, so m_theme is never left empty.
    m_theme.reset(pTheme ? pTheme : new CXTPDockingPanePaintManager);
}

void CXTPDockingPaneManager::GetLayout(CXTPDockingPaneLayout* pLayout) const {
    if (pLayout)
        pLayout->m_paneCount = GetPaneCount();
}

void CXTPDockingPaneManager::SetLayout(const CXTPDockingPaneLayout*) {
    // No panes to arrange.
}
