// The bridge for the layers built on this one (kit, chart): Qt forms of the
// layer's resources and strings, and the guard to put around every call from
// a Qt signal into the viewer's code. The viewer's own code does not need it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QString>
#include <functional>

#include "platform/win/resources.hpp"

QString AfxToQString(LPCTSTR s);
CString AfxFromQString(const QString& s);

/// Icon `nID` of the resources with all its sizes; a null icon when none.
QIcon AfxLoadIconQt(UINT nID);
/// The built-in artwork `lpszArtwork` drawn at `px` pixels, 32-bit ARGB.
QImage AfxDrawArtwork(LPCTSTR lpszArtwork, int px);
/// The key sequence of an accelerator entry.
QKeySequence AfxAccelToKeySequence(const ACCEL& accel);
/// Runs `fn`; an exception it lets out goes to
/// CWinApp::ProcessWndProcException instead of into Qt's event loop.
void AfxCallSafely(const std::function<void()>& fn);
