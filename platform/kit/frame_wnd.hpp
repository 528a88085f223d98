#pragma once
// CXTPFrameWnd: a frame window with the kit's command bars in place of the
// plain menu and accelerators. The derived frame creates them in OnCreate
// (InitCommandBars, then GetCommandBars()->SetMenu(...)), and saves and loads
// their state with SaveCommandBars / LoadCommandBars. The command bars are
// owned by the frame and destroyed with it. User-interface thread only.

#include "platform/kit/command_bars.hpp"
#include "platform/win/frame_wnd.hpp"

#include <memory>

class CXTPFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CXTPFrameWnd)
public:
    CXTPFrameWnd();
    ~CXTPFrameWnd() override;

    // Creates the command bars (once); FALSE when the frame has no window yet.
    BOOL InitCommandBars();
    CXTPCommandBars* GetCommandBars() const { return m_pCommandBars.get(); }

    // State under section `lpszProfileName` of the profile: the options, the
    // bars and the keyboard shortcuts. Loading keeps what the profile lacks.
    void SaveCommandBars(LPCTSTR lpszProfileName) const;
    void LoadCommandBars(LPCTSTR lpszProfileName);

protected:
    // The command bars show the menu and own the shortcuts, so the frame's
    // plain menu bar and accelerators are not installed.
    void LoadMenuAndAccelerators(UINT nIDResource) override;

private:
    std::unique_ptr<CXTPCommandBars> m_pCommandBars;
};
