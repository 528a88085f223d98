// The thread timer: SetTimer with no window and a timer procedure calls the
// procedure on the user-interface thread every `uElapse` milliseconds, in the
// main message loop and inside every modal loop (dialogs, property sheets,
// message boxes, file dialogs). The procedure may itself open a modal loop;
// the timer keeps firing inside it and the procedure is then re-entered.
// Ticks do not pile up: while one tick waits to be delivered, the next is
// dropped. An exception that leaves the procedure goes to
// CWinApp::ProcessWndProcException.
//
// User-interface thread only; needs the application's event loop to exist
// (AfxWinMain makes it before InitInstance).
#pragma once

#include "platform/win/types.hpp"

/// (window, WM_TIMER, timer id, milliseconds since start-up)
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

/// Starts a timer. With a null window a new id is chosen and returned
/// (`nIDEvent` is ignored); with a window, (window, nIDEvent) names the timer
/// and starting it again restarts it. Returns 0 on failure (no procedure, no
/// event loop yet).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
/// Stops a timer; FALSE when there is no such timer.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
