#pragma once
// CXTPStatusBar: the frame's status bar, a row of panes added by id and
// index, each with a pixel width, a border style and a text that is drawn as
// markup when the bar has markup enabled (see markup.hpp). Drawn with the
// global paint theme. Used on the user-interface thread only.

#include "platform/win/wnd.hpp"

#include <memory>
#include <vector>

namespace kit {
class StatusBarView;
}

// Control-bar styles of the status bar's Create.
#ifndef CBRS_ALIGN_BOTTOM
#define CBRS_ALIGN_BOTTOM 0x8000L
#endif
#ifndef CBRS_BORDER_TOP
#define CBRS_BORDER_TOP 0x0200L
#endif
#ifndef CBRS_BOTTOM
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | 0x0800L)
#endif

// Pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_STRETCH = 0x0800;

class CXTPStatusBar;

class CXTPStatusBarPane {
public:
    UINT GetID() const { return m_id; }
    int GetIndex() const;
    void SetText(LPCTSTR lpszText);
    CString GetText() const { return m_text; }
    void SetStyle(UINT nStyle);
    UINT GetStyle() const { return m_style; }
    // Width in pixels, borders included.
    void SetWidth(int nWidth);
    int GetWidth() const;

private:
    friend class CXTPStatusBar;
    CXTPStatusBarPane(CXTPStatusBar* bar, UINT id) : m_bar(bar), m_id(id) {}

    CXTPStatusBar* m_bar;
    UINT m_id;
    CString m_text;
    UINT m_style = SBPS_NORMAL;
    int m_width = -1;
};

class CXTPStatusBar : public CWnd {
    DECLARE_DYNAMIC(CXTPStatusBar)
public:
    CXTPStatusBar();
    ~CXTPStatusBar() override;

    // A child of `pParentWnd` with control id `nID`; a frame keeps it below its view.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);

    void EnableMarkup(BOOL bEnable = TRUE);
    BOOL IsMarkupEnabled() const { return m_markup; }

    // A new pane with id `nID` at `nIndex` (-1 or past the end: appended). Its text
    // is the string `nID` of the string table, if there is one. Null when a pane
    // with that id exists already.
    CXTPStatusBarPane* AddIndicator(UINT nID, int nIndex = -1);
    BOOL RemoveIndicator(UINT nID);
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    CXTPStatusBarPane* GetPane(int nIndex) const;
    CXTPStatusBarPane* FindPane(UINT nID) const;
    int CommandToIndex(UINT nID) const;

    // Where pane `nIndex` is drawn, in the bar's client coordinates.
    CRect GetItemRect(int nIndex) const;

    kit::StatusBarView* GetView() const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;

private:
    friend class CXTPStatusBarPane;
    void Sync();

    std::vector<std::unique_ptr<CXTPStatusBarPane>> m_panes;
    BOOL m_markup = FALSE;
};
