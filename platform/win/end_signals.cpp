// SIGTERM, SIGINT and SIGHUP close the application as its Exit command does.
//
// A signal handler may do almost nothing safely, so it only writes a byte
// to a pipe; a socket notifier on the other end runs the close on the
// user-interface thread, inside whatever event loop is running then. The
// close itself must run from the message loop, not from inside a modal loop
// whose dialog and caller are still on the stack: so open menus and modal
// windows are cancelled first, as Esc or their close box would, and the
// close waits until their loops have returned.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>

#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/win_app.hpp"

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How often the close looks again while modal loops unwind.
constexpr int kRetryMs = 20;

// Made once and never closed: the handlers stay installed for the rest of
// the process, and a late signal must never write into a reused descriptor.
int g_pipe[2] = {-1, -1};

// Signals since the watch began. A lock-free atomic is safe in a handler.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnEndSignal(int sig) {
    if (g_received.fetch_add(1) > 0) {
        // The close is already under way and the user insists: end now, as
        // the signal would have without this handler. The signal is blocked
        // while its handler runs, so it takes effect when this returns.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const int saved = errno;
    const char byte = 1;
    if (::write(g_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up; nothing else can be done here.
    }
    errno = saved;
}

void DrainPipe() {
    char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void InstallHandlers() {
    for (int sig : kEndSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) {
            continue;
        }
        if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
            continue;  // ignored when the program started (nohup, a background job)
        }
        struct sigaction sa {};
        sa.sa_handler = &OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

// Cancels what waits for the user: open menus, then modal windows (dialogs,
// property sheets, message boxes, file dialogs). A window that refuses is
// tried again at the next step.
void CancelModalLoops() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            break;
        }
    }
    QList<QPointer<QWidget>> modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal()) {
            modal.append(w);
        }
    }
    for (const QPointer<QWidget>& w : modal) {
        if (w == nullptr || !w->isVisible()) {
            continue;  // went with an earlier one
        }
        w->close();
        // A message box without a Cancel-like button ignores its close box.
        if (auto* dialog = qobject_cast<QDialog*>(w.data()); dialog != nullptr && w->isVisible()) {
            dialog->reject();
        }
    }
}

}  // namespace

namespace win_detail {

EndSignalWatch::EndSignalWatch(CWinApp& app) : m_app(app), m_context(std::make_unique<QObject>()) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;  // without the pipe the signals keep their default action
    }
    DrainPipe();
    g_received = 0;
    m_retry = new QTimer(m_context.get());
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    QObject::connect(m_retry, &QTimer::timeout, m_context.get(), [this] { Step(); });
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, m_context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, m_context.get(), [this] {
        DrainPipe();
        Step();
    });
    InstallHandlers();
}

EndSignalWatch::~EndSignalWatch() = default;

void EndSignalWatch::Step() {
    CancelModalLoops();
    if (m_app.Ending()) {
        m_retry->stop();
        return;  // the program is already ending
    }
    // Until the close has run, keep cancelling: dialogs may open while the
    // modal loops unwind, or during the close itself (a question about
    // unsaved changes), and nobody is there to answer them.
    m_retry->start();
    const bool inMessageLoop = m_app.m_bLoopEntered && !m_closing &&
                               QThread::currentThread()->loopLevel() == 1 &&
                               QApplication::activeModalWidget() == nullptr &&
                               QApplication::activePopupWidget() == nullptr;
    if (!inMessageLoop) {
        return;
    }
    m_closing = true;
    AfxCallSafely([this] { m_app.OnAppExit(); });
    m_closing = false;
    m_retry->stop();
    if (m_app.m_pMainWnd != nullptr) {
        // The close was refused (a cancelled question): end the message loop
        // all the same; Run closes the documents without asking, and the
        // exit step runs as usual.
        QCoreApplication::exit(0);
    }
}

}  // namespace win_detail
