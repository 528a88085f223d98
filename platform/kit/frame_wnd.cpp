/*
 * A frame that owns one command-bars object, created on demand once its window exists, and routes
 * the saving and loading of their options, bar layout and shortcuts through it. Saving and loading
 * silently do nothing until InitCommandBars has succeeded.
 */
#include "platform/kit/frame_wnd.hpp"

#include "platform/win/win_app.hpp"

IMPLEMENT_DYNCREATE(CXTPFrameWnd, CFrameWnd)

CXTPFrameWnd::CXTPFrameWnd() = default;
CXTPFrameWnd::~CXTPFrameWnd() = default;

BOOL CXTPFrameWnd::InitCommandBars() {
    if (!GetWidget())
        return FALSE;
    // Creation happens at most once; later calls keep the existing bars and still return TRUE.
    if (!m_pCommandBars)
        m_pCommandBars = std::make_unique<CXTPCommandBars>(this);
    return TRUE;
}

void CXTPFrameWnd::LoadMenuAndAccelerators(UINT) {}

void CXTPFrameWnd::SaveCommandBars(LPCTSTR lpszProfileName) const {
    if (!m_pCommandBars)
        return;
    CProfileBatch batch;  // the whole state reaches the disk in one write
    m_pCommandBars->SaveOptions(lpszProfileName);
    m_pCommandBars->SaveBarState(lpszProfileName);
    m_pCommandBars->SaveShortcuts(lpszProfileName);
}

void CXTPFrameWnd::LoadCommandBars(LPCTSTR lpszProfileName) {
    if (!m_pCommandBars)
        return;
    m_pCommandBars->LoadOptions(lpszProfileName);
    m_pCommandBars->LoadBarState(lpszProfileName);
    m_pCommandBars->LoadShortcuts(lpszProfileName);
}
