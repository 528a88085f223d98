// Internals shared by the layer's sources; not part of its API.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/win/dialog_template.hpp"
#include "platform/win/string.hpp"

class QWidget;
class QFont;
class QTimer;
class CWinApp;

/// The artwork name of icon `nID`, or null (resources.cpp).
const CString* AfxFindIconArtwork(UINT nID);

namespace win_detail {

QString ToQ(LPCTSTR s);
CString FromQ(const QString& s);

/// The font a template names ("MS Shell Dlg" is the desktop's UI font).
QFont TemplateFont(LPCTSTR fontName, int pointSize);

/// Pixels from dialog units with rounding as MulDiv does.
int MulDiv(int number, int numerator, int denominator);

/// Creates the controls of `tmpl` as children of `parent`. Push buttons
/// report their id through `onCommand`. False when a control's window class
/// is unknown (the controls made so far stay; the caller destroys `parent`).
bool BuildControls(const DialogTemplate& tmpl, QWidget* parent,
                   const std::function<void(int)>& onCommand);

/// Client size in pixels of a template.
void TemplateClientSize(const DialogTemplate& tmpl, int& cx, int& cy);

/// The control id stored on a widget, or 0.
int WidgetId(const QWidget* w);
void SetWidgetId(QWidget* w, int id);

/// The window over which a new modal window opens: the active modal window,
/// else the main window's widget, else null.
QWidget* DefaultOwner();

/// A message box with the application's name as caption, over the default
/// owner; returns the button chosen.
int ShowMessageBox(LPCTSTR text, UINT type);

/// Stops every thread timer (end of AfxWinMain).
void KillAllTimers();

/// Runs pending deferred deletions (windows destroyed by DestroyWindow).
void FlushDeferredDeletes();

/// While it lives (AfxWinMain's run), SIGTERM, SIGINT and SIGHUP close the
/// application as its Exit command does (win_app.hpp). The signal handler
/// only writes a byte to a pipe that the event loop watches; everything else
/// runs on the user-interface thread. Needs the QApplication.
class EndSignalWatch {
public:
    explicit EndSignalWatch(CWinApp& app);
    ~EndSignalWatch();
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

private:
    void Step();

    CWinApp& m_app;
    std::unique_ptr<QObject> m_context;  // owns the notifier and the retry timer
    QTimer* m_retry = nullptr;
    bool m_closing = false;  // the close runs (and may open loops of its own)
};

}  // namespace win_detail
