#include "platform/win/timer.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/win/constants.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"

// A QTimer does not fire again while its own timeout is still being handled,
// not even inside a nested event loop. So the timeout only posts a tick
// event, and the procedure runs from that event: the timeout is over by
// then, and the timer keeps firing inside any modal loop the procedure opens.

namespace {

struct ThreadTimer {
    HWND hWnd = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    std::unique_ptr<QTimer> qtimer;
    bool pending = false;  // a tick event waits to be delivered
};

class TickEvent : public QEvent {
public:
    static QEvent::Type Kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit TickEvent(ThreadTimer* t) : QEvent(Kind()), timer(t) {}
    ThreadTimer* timer;
};

class TimerHost : public QObject {
public:
    std::map<std::pair<HWND, UINT_PTR>, std::unique_ptr<ThreadTimer>> timers;
    UINT_PTR nextId = 1;
    QElapsedTimer clock;

    bool Alive(ThreadTimer* t) const {
        for (const auto& kv : timers) {
            if (kv.second.get() == t) {
                return true;
            }
        }
        return false;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != TickEvent::Kind()) {
            return QObject::event(e);
        }
        ThreadTimer* t = static_cast<TickEvent*>(e)->timer;
        if (!Alive(t)) {
            return true;  // killed while the tick waited
        }
        t->pending = false;
        const HWND hWnd = t->hWnd;
        const UINT_PTR id = t->id;
        const TIMERPROC proc = t->proc;
        const auto now = static_cast<DWORD>(clock.elapsed());
        AfxCallSafely([=] { proc(hWnd, WM_TIMER, id, now); });
        return true;
    }
};

std::unique_ptr<TimerHost>& Host() {
    static std::unique_ptr<TimerHost> host;
    return host;
}

}  // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (lpTimerFunc == nullptr || QCoreApplication::instance() == nullptr) {
        return 0;
    }
    auto& host = Host();
    if (host == nullptr) {
        host = std::make_unique<TimerHost>();
        host->clock.start();
    }
    UINT_PTR id = nIDEvent;
    if (hWnd == nullptr) {
        while (host->timers.count({nullptr, host->nextId}) != 0) {
            ++host->nextId;
        }
        id = host->nextId++;
    }
    auto timer = std::make_unique<ThreadTimer>();
    timer->hWnd = hWnd;
    timer->id = id;
    timer->proc = lpTimerFunc;
    timer->qtimer = std::make_unique<QTimer>();
    timer->qtimer->setTimerType(Qt::PreciseTimer);
    ThreadTimer* raw = timer.get();
    TimerHost* h = host.get();
    QObject::connect(raw->qtimer.get(), &QTimer::timeout, h, [h, raw] {
        if (!raw->pending) {
            raw->pending = true;
            QCoreApplication::postEvent(h, new TickEvent(raw));
        }
    });
    raw->qtimer->start(static_cast<int>(uElapse));
    host->timers[{hWnd, id}] = std::move(timer);
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& host = Host();
    return host != nullptr && host->timers.erase({hWnd, uIDEvent}) != 0 ? TRUE : FALSE;
}

void win_detail::KillAllTimers() {
    auto& host = Host();
    if (host != nullptr) {
        host->timers.clear();
        QCoreApplication::removePostedEvents(host.get());
        host.reset();
    }
}
