#pragma once
// CXTPDockingPaneManager: the docking-pane manager of a frame. The viewer
// installs it and creates no pane, so it holds only its theme and can take
// and save its (empty) layout; a layout is saved under its name in the
// profile section "DockingPaneLayouts". Used on the user-interface thread only.

#include "platform/win/wnd.hpp"

#include <memory>

enum XTPDockingPanePaintTheme {
    xtpPaneThemeDefault = 0,
    xtpPaneThemeOffice2003 = 1,
};

class CXTPDockingPanePaintManager {
public:
    virtual ~CXTPDockingPanePaintManager() = default;
    virtual XTPDockingPanePaintTheme GetCurrentTheme() const { return xtpPaneThemeDefault; }
};

class CXTPDockingPaneOffice2003Theme : public CXTPDockingPanePaintManager {
public:
    XTPDockingPanePaintTheme GetCurrentTheme() const override { return xtpPaneThemeOffice2003; }
};

class CXTPDockingPaneManager;

// A snapshot of the panes' arrangement.
class CXTPDockingPaneLayout {
public:
    explicit CXTPDockingPaneLayout(CXTPDockingPaneManager* pManager);

    // Writes the layout to the profile: section "DockingPaneLayouts", entry `lpszSection`.
    void Save(LPCTSTR lpszSection) const;
    // Reads it back; FALSE when the profile has no such layout or it does not parse.
    BOOL Load(LPCTSTR lpszSection);
    int GetPaneCount() const { return m_paneCount; }

private:
    friend class CXTPDockingPaneManager;
    CXTPDockingPaneManager* m_pManager;
    int m_paneCount = 0;
};

class CXTPDockingPaneManager {
public:
    CXTPDockingPaneManager();
    ~CXTPDockingPaneManager();
    CXTPDockingPaneManager(const CXTPDockingPaneManager&) = delete;
    CXTPDockingPaneManager& operator=(const CXTPDockingPaneManager&) = delete;

    // Binds the manager to the frame whose client area would hold the panes.
    BOOL InstallDockingPanes(CWnd* pSite);
    CWnd* GetSite() const { return m_pSite; }

    void SetTheme(XTPDockingPanePaintTheme theme);
    // Takes ownership of `pTheme`.
    void SetCustomTheme(CXTPDockingPanePaintManager* pTheme);
    CXTPDockingPanePaintManager* GetPaintManager() const { return m_theme.get(); }
    XTPDockingPanePaintTheme GetCurrentTheme() const { return m_theme->GetCurrentTheme(); }

    int GetPaneCount() const { return 0; }

    void GetLayout(CXTPDockingPaneLayout* pLayout) const;
    void SetLayout(const CXTPDockingPaneLayout* pLayout);

private:
    CWnd* m_pSite = nullptr;
    std::unique_ptr<CXTPDockingPanePaintManager> m_theme;
};
