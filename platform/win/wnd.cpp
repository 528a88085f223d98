/*
 * Maps window objects onto Qt widgets, where a window handle is simply the widget pointer cast to
 * HWND. Binding a widget gives it a CWndHook, which forwards resize and close events to OnSize and
 * OnClose and unbinds the object when the widget is destroyed. Two maps turn a widget back into
 * its object: permanent entries made by Bind, and temporary objects made on demand by FromHandle.
 * CreateEx runs PreCreateWindow, CreateWidget, Bind and then OnCreate. DestroyWindow runs
 * OnDestroy, unbinds the window and its descendants, defers the widget's deletion, and then calls
 * PostNcDestroy. SendMessage dispatches at once, while PostMessage defers the call to a later turn
 * of the event loop.
 */
#include "platform/win/wnd.hpp"

#include "platform/win/data_exchange.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <unordered_map>

#include "platform/win/frame_wnd.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/win_app.hpp"
#include "platform/win/wnd_class.hpp"

using win_detail::FromQ;
using win_detail::ToQ;

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Windows that have a C++ object: permanent ones are bound by their owners;
// temporary ones are made by FromHandle and live as long as their widget.
std::unordered_map<QWidget*, CWnd*>& Permanent() {
    // A function-local static, so the map is built on its first use rather than in the order of
    // static initialisation.
    static std::unordered_map<QWidget*, CWnd*> m;
    return m;
}
// Each entry holds a CWnd made with new by FromHandle; only DropTemporary erases an entry and
// deletes its object.
std::unordered_map<QWidget*, CWnd*>& Temporary() {
    static std::unordered_map<QWidget*, CWnd*> m;
    return m;
}

}  // namespace

/// Watches one bound widget: its size, close requests and destruction.
class CWndHook : public QObject {
public:
    // `filter` is true for permanent binds made by Bind and false for temporaries made by
    // FromHandle. Because the destroyed connection uses this hook as its context, it is cut once
    // the hook is deleted.
    CWndHook(CWnd* wnd, QWidget* widget, bool filter) : m_wnd(wnd), m_widget(widget) {
        // Temporary objects only name a window; they handle none of its
        // events.
        if (filter) {
            widget->installEventFilter(this);
        }
        // m_wnd is read inside the lambda because Release may already have cleared it, and then a
        // late destroyed signal does nothing. For a temporary, Unbind returns early; its entry is
        // removed by the connection made in FromHandle instead.
        QObject::connect(widget, &QObject::destroyed, this, [this] {
            CWnd* wnd = m_wnd;
            if (wnd != nullptr) {
                wnd->Unbind();  // deletes this hook later
            }
        });
    }

    // The hook deletes itself through the event loop, so the caller must give up its unique_ptr
    // without deleting it, as Unbind and DropTemporary do.
    void Release() {
        m_wnd = nullptr;
        if (m_widget != nullptr) {
            m_widget->removeEventFilter(this);
        }
        deleteLater();
    }

    QWidget* Widget() const { return m_widget.data(); }
    CWnd* Owner() const { return m_wnd; }

protected:
    // Only events of the bound widget reach handlers, and only while an owner is still attached;
    // every other event passes on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_widget || m_wnd == nullptr) {
            return false;
        }
        switch (event->type()) {
            case QEvent::Resize: {
                CWnd* wnd = m_wnd;
                QWidget* w = m_widget;
                // A child widget always reports SIZE_RESTORED. A maximised top-level window
                // reports SIZE_MAXIMIZED. The sizes passed are those of the contents rect, the
                // same area that GetClientRect reports.
                UINT type = SIZE_RESTORED;
                if (w->isWindow() && (w->windowState() & Qt::WindowMaximized)) {
                    type = SIZE_MAXIMIZED;
                } else if (w->isWindow() && (w->windowState() & Qt::WindowMinimized)) {
                    type = SIZE_MINIMIZED;
                }
                const QRect cr = w->contentsRect();
                // wnd, type and cr are captured by value, so the call never reads the hook's
                // members. Returning false lets the widget still handle its own resize.
                AfxCallSafely([wnd, type, cr] { wnd->OnSize(type, cr.width(), cr.height()); });
                return false;
            }
            case QEvent::Close: {
                // The window stays until OnClose decides; destruction is
                // deferred, so handling it here is safe.
                event->ignore();
                CWnd* wnd = m_wnd;
                AfxCallSafely([wnd] { wnd->OnClose(); });
                return true;
            }
            default:
                return false;
        }
    }

private:
    // m_wnd is a raw pointer that Release clears. m_widget is a QPointer, so it reads as null once
    // the widget is destroyed.
    CWnd* m_wnd;
    QPointer<QWidget> m_widget;
};

CWnd::CWnd() = default;

// The widget and the ownership flag are read before Unbind clears them. A widget is deleted only
// when this object created or attached it, never when it was subclassed.
CWnd::~CWnd() {
    QWidget* w = GetWidget();
    const bool owned = m_ownsWidget;
    Unbind();
    if (w != nullptr && owned) {
        w->hide();
        w->deleteLater();
    }
}

// The conversion in both directions is a cast, so a null widget gives a null handle and the
// reverse holds too.
HWND CWnd::HandleOf(QWidget* pWidget) {
    return reinterpret_cast<HWND>(pWidget);
}
QWidget* CWnd::WidgetOf(HWND hWnd) {
    return reinterpret_cast<QWidget*>(hWnd);
}

QWidget* CWnd::GetWidget() const {
    return m_hook != nullptr ? m_hook->Widget() : nullptr;
}

HWND CWnd::GetSafeHwnd() const {
    return HandleOf(GetWidget());
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto it = Permanent().find(WidgetOf(hWnd));
    return it == Permanent().end() ? nullptr : it->second;
}

// Looks in the permanent map first, then for an existing temporary, and otherwise makes a new
// temporary. A temporary handles no events and is deleted when its widget is destroyed, so its
// pointer must not be kept beyond the widget's life.
CWnd* CWnd::FromHandle(HWND hWnd) {
    QWidget* w = WidgetOf(hWnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (CWnd* p = FromHandlePermanent(hWnd)) {
        return p;
    }
    auto it = Temporary().find(w);
    if (it != Temporary().end()) {
        return it->second;
    }
    auto* temp = new CWnd;
    temp->m_temporary = true;
    temp->m_hook = std::make_unique<CWndHook>(temp, w, false);
    Temporary()[w] = temp;
    // This connection has no context object and so lasts as long as the widget. If Bind has
    // already dropped the temporary, DropTemporary finds no entry and does nothing.
    QObject::connect(w, &QObject::destroyed, [w] { DropTemporary(w); });
    return temp;
}

void CWnd::DropTemporary(QWidget* w) {
    auto t = Temporary().find(w);
    if (t != Temporary().end()) {
        CWnd* obj = t->second;
        Temporary().erase(t);
        // Release schedules the hook's deletion, and release() stops the unique_ptr from deleting
        // it a second time. With m_hook now null, the object's destructor finds no widget and
        // leaves the widget alone.
        obj->m_hook->Release();
        obj->m_hook.release();
        delete obj;
    }
}

// Callers check beforehand that this object is unbound. Any permanent entry already stored for the
// widget is overwritten.
void CWnd::Bind(QWidget* pWidget, bool owned) {
    // A temporary object for this widget gives way to the permanent one.
    DropTemporary(pWidget);
    m_hook = std::make_unique<CWndHook>(this, pWidget, true);
    m_ownsWidget = owned;
    Permanent()[pWidget] = this;
}

void CWnd::Unbind() {
    if (m_hook == nullptr) {
        return;
    }
    // A temporary keeps its hook until the widget's destroyed signal reaches DropTemporary.
    if (m_temporary) {
        return;  // temporaries go with their widget
    }
    QWidget* w = m_hook->Widget();
    if (w != nullptr) {
        Permanent().erase(w);
    } else {
        // Once the widget is gone the QPointer is null, so the entry can only be found by its
        // value, through a linear scan.
        for (auto it = Permanent().begin(); it != Permanent().end(); ++it) {
            if (it->second == this) {
                Permanent().erase(it);
                break;
            }
        }
    }
    m_hook->Release();
    // After this, m_hook is null, so GetWidget returns null and a second Unbind does nothing.
    m_hook.release();  // deletes itself later
    m_ownsWidget = false;
}

// Fails on a null handle, when this object is already bound, or when another object is already
// bound permanently to the widget. The widget stays unowned, and a "win_style" property on it,
// when present, supplies m_dwStyle.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    QWidget* w = WidgetOf(hWnd);
    if (w == nullptr || GetWidget() != nullptr || FromHandlePermanent(hWnd) != nullptr) {
        return FALSE;
    }
    Bind(w, false);
    const QVariant style = w->property("win_style");
    if (style.isValid()) {
        m_dwStyle = static_cast<DWORD>(style.toULongLong());
    }
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr) {
        return FALSE;
    }
    CWnd* item = pParent->GetDlgItem(static_cast<int>(nID));
    return item != nullptr ? SubclassWindow(item->GetSafeHwnd()) : FALSE;
}

// The widget survives this call and is no longer bound; its handle is returned even when the
// widget is null.
HWND CWnd::UnsubclassWindow() {
    QWidget* w = GetWidget();
    Unbind();
    return HandleOf(w);
}

// The attached widget is owned and is deleted along with this object. An nID of 0 leaves the
// widget's ID as it was.
BOOL CWnd::AttachWidget(QWidget* pWidget, UINT nID) {
    if (pWidget == nullptr || GetWidget() != nullptr ||
        FromHandlePermanent(HandleOf(pWidget)) != nullptr) {
        return FALSE;
    }
    if (nID != 0) {
        win_detail::SetWidgetId(pWidget, static_cast<int>(nID));
    }
    Bind(pWidget, true);
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

// A non-empty class name selects a registered widget. Otherwise a QFrame is made, and
// WS_EX_CLIENTEDGE takes precedence over WS_BORDER.
QWidget* CWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) {
    if (cs.lpszClass != nullptr && *cs.lpszClass != 0) {
        return AfxCreateRegisteredWidget(cs.lpszClass, pParent);
    }
    auto* frame = new QFrame(pParent);
    if ((cs.dwExStyle & WS_EX_CLIENTEDGE) != 0) {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else if ((cs.style & WS_BORDER) != 0) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    return frame;
}

// Create always adds WS_CHILD, so it only ever makes child windows.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    pContext);
}

// Fails when this object is already bound. cs.hMenu carries the control ID, and any changes
// PreCreateWindow makes to cs are the values used from then on.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam) {
    if (GetWidget() != nullptr) {
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = lpParam;
    cs.hMenu = nID;
    cs.hwndParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = dwStyle;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    if (!PreCreateWindow(cs)) {
        return FALSE;
    }
    QWidget* parent = WidgetOf(cs.hwndParent);
    QWidget* w = CreateWidget(cs, parent);
    if (w == nullptr) {
        return FALSE;
    }
    m_dwStyle = cs.style;
    m_dwExStyle = cs.dwExStyle;
    // Only child windows receive a control ID.
    if ((cs.style & WS_CHILD) != 0) {
        win_detail::SetWidgetId(w, static_cast<int>(cs.hMenu));
    }
    if (cs.lpszName != nullptr) {
        w->setWindowTitle(ToQ(cs.lpszName));
    }
    // Example: a rect of {10,20,110,70} gives cx 100 and cy 50. A child is placed at (10,20) in
    // its parent, while a top-level window is only resized to 100x50. A width or height of zero or
    // less leaves the widget's default geometry.
    if (cs.cx > 0 && cs.cy > 0) {
        if ((cs.style & WS_CHILD) != 0) {
            w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
        } else {
            w->resize(cs.cx, cs.cy);
        }
    }
    // Binding before OnCreate means OnCreate can already use GetWidget, and any children it
    // creates become widget descendants that the failure path can find.
    Bind(w, true);
    // Descendants are collected in preorder and unbound in reverse, so deeper windows go first.
    // Deleting the widget takes the child widgets with it. PostNcDestroy runs for the children but
    // not for this object.
    if (OnCreate(&cs) == -1) {
        // Children made so far go with the window; this object stays to its
        // creator, who learns of the failure from the result.
        std::vector<CWnd*> children;
        CollectBoundDescendants(w, children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            (*it)->Unbind();
        }
        Unbind();
        w->hide();
        w->deleteLater();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            (*it)->PostNcDestroy();
        }
        return FALSE;
    }
    // A child window is hidden explicitly when it lacks WS_VISIBLE. A top-level window is only
    // shown when it has WS_VISIBLE and is otherwise left as it is.
    if ((cs.style & WS_CHILD) != 0) {
        w->setVisible((cs.style & WS_VISIBLE) != 0);
    } else if ((cs.style & WS_VISIBLE) != 0) {
        w->show();
    }
    if ((cs.style & WS_DISABLED) != 0) {
        w->setEnabled(false);
    }
    return TRUE;
}

// Walks depth-first in preorder. It passes through widgets that have no object but records only
// those with a permanent object.
void CWnd::CollectBoundDescendants(QWidget* w, std::vector<CWnd*>& out) const {
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child == nullptr) {
            continue;
        }
        if (CWnd* c = FromHandlePermanent(HandleOf(child))) {
            out.push_back(c);
        }
        CollectBoundDescendants(child, out);
    }
}

// Returns FALSE when the object is unbound, which is the case on a second call. OnDestroy reaches
// this window first and then its descendants in preorder. Whether this is the main window is
// worked out before any PostNcDestroy runs, which may delete objects. If it is, the message loop
// is told to exit with code 0 before this object's own PostNcDestroy.
BOOL CWnd::DestroyWindow() {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return FALSE;
    }
    std::vector<CWnd*> children;
    CollectBoundDescendants(w, children);
    AfxCallSafely([this] { OnDestroy(); });
    for (CWnd* c : children) {
        AfxCallSafely([c] { c->OnDestroy(); });
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->Unbind();
    }
    Unbind();
    // Deferred: the widget may be in the middle of delivering the event that
    // led here (a menu item, a button, the close box).
    w->hide();
    // Clearing the ID means lookups by a nonzero ID no longer match the widget while it waits for
    // deletion.
    win_detail::SetWidgetId(w, 0);
    w->deleteLater();
    CWinApp* app = AfxGetApp();
    const bool wasMain = app != nullptr && app->m_pMainWnd == this;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->PostNcDestroy();
    }
    if (wasMain) {
        app->m_pMainWnd = nullptr;
        QCoreApplication::exit(0);
    }
    PostNcDestroy();
    return TRUE;
}

// The origin is always (0,0), and an unbound window yields an empty rect.
void CWnd::GetClientRect(LPRECT lpRect) const {
    QWidget* w = GetWidget();
    *lpRect = RECT{};
    if (w != nullptr) {
        const QRect r = w->contentsRect();
        lpRect->right = r.width();
        lpRect->bottom = r.height();
    }
}

// The result is in screen coordinates. A top-level window uses its frame geometry, including
// decorations; a child uses its size at its origin mapped to the screen.
void CWnd::GetWindowRect(LPRECT lpRect) const {
    QWidget* w = GetWidget();
    *lpRect = RECT{};
    if (w != nullptr) {
        const QRect g =
            w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        *lpRect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
}

// For a child, x and y are relative to the parent's contents rect: with contents starting at
// (2,2), x=10 puts the widget at 12. Another widget with the same parent stacks this one under it;
// anything else raises it. Show is applied before hide, so setting both flags leaves the window
// hidden.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return FALSE;
    }
    // Negative sizes (a very small parent) become empty windows.
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    QPoint origin(0, 0);
    if (!w->isWindow() && w->parentWidget() != nullptr) {
        origin = w->parentWidget()->contentsRect().topLeft();
    }
    if ((nFlags & SWP_NOMOVE) == 0) {
        w->move(origin + QPoint(x, y));
    }
    if ((nFlags & SWP_NOSIZE) == 0) {
        w->resize(cx, cy);
    }
    if ((nFlags & SWP_NOZORDER) == 0) {
        QWidget* after = pWndInsertAfter != nullptr ? pWndInsertAfter->GetWidget() : nullptr;
        if (after != nullptr && after->parentWidget() == w->parentWidget()) {
            w->stackUnder(after);
        } else {
            w->raise();
        }
    }
    if ((nFlags & SWP_SHOWWINDOW) != 0) {
        w->show();
    }
    if ((nFlags & SWP_HIDEWINDOW) != 0) {
        w->hide();
    }
    return TRUE;
}

// The repaint flag is ignored, and the Z order is left unchanged.
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL) {
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER);
}

// Acts only on top-level windows. It centres over the owner's top-level frame when the owner is
// visible, and otherwise over the screen's available area. Example: a 400x300 frame is moved to
// the area's centre minus (200,150).
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    QWidget* w = GetWidget();
    if (w == nullptr || !w->isWindow()) {
        return;
    }
    QWidget* owner = pAlternateOwner != nullptr ? pAlternateOwner->GetWidget() : w->parentWidget();
    QRect area;
    if (owner != nullptr && owner->isVisible()) {
        area = owner->window()->frameGeometry();
    } else if (QScreen* s = w->screen()) {
        area = s->availableGeometry();
    }
    if (!area.isValid()) {
        return;
    }
    const QSize size = w->frameGeometry().size();
    w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// Returns the visibility the window had before the call. Any command not listed simply shows the
// window.
BOOL CWnd::ShowWindow(int nCmdShow) {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_SHOWMAXIMIZED:
            w->showMaximized();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            w->showMinimized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            w->showNormal();
            break;
        default:
            w->show();
            break;
    }
    return wasVisible;
}

// Paints synchronously, and only when the window is visible.
void CWnd::UpdateWindow() {
    QWidget* w = GetWidget();
    if (w != nullptr && w->isVisible()) {
        w->repaint();
    }
}

// The erase flag is ignored; update() schedules a repaint for later.
void CWnd::Invalidate(BOOL) {
    if (QWidget* w = GetWidget()) {
        w->update();
    }
}

// Returns TRUE when the window was disabled before the call.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
    w->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    QWidget* w = GetWidget();
    return w != nullptr && w->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    QWidget* w = GetWidget();
    return w != nullptr && w->isVisible() ? TRUE : FALSE;
}

// A top-level window sets its title. A control sets its "text" property, falling back to "title"
// and then to its window title.
void CWnd::SetWindowText(LPCTSTR lpszString) {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return;
    }
    const QString text = ToQ(lpszString);
    if (w->isWindow()) {
        w->setWindowTitle(text);
        return;
    }
    // Controls show their text in their "text" (labels, buttons) or "title"
    // (group boxes) property.
    if (w->metaObject()->indexOfProperty("text") >= 0) {
        w->setProperty("text", text);
    } else if (w->metaObject()->indexOfProperty("title") >= 0) {
        w->setProperty("title", text);
    } else {
        w->setWindowTitle(text);
    }
}

// Also reads "currentText", which covers editable selection widgets such as QComboBox, and then
// "title". Top-level windows, and controls with none of these properties, give their window title.
void CWnd::GetWindowText(CString& rString) const {
    QWidget* w = GetWidget();
    rString.clear();
    if (w == nullptr) {
        return;
    }
    if (!w->isWindow()) {
        for (const char* prop : {"text", "currentText", "title"}) {
            if (w->metaObject()->indexOfProperty(prop) >= 0) {
                rString = FromQ(w->property(prop).toString());
                return;
            }
        }
    }
    rString = FromQ(w->windowTitle());
}

// Direct children are searched first, so a direct child wins over a deeper widget with the same
// ID. The second pass covers every descendant, the direct ones included. The result is a permanent
// object or a temporary one.
CWnd* CWnd::GetDlgItem(int nID) const {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return nullptr;
    }
    // Direct children first, then further down.
    const auto direct = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : direct) {
        if (win_detail::WidgetId(c) == nID) {
            return FromHandle(HandleOf(c));
        }
    }
    const auto all = w->findChildren<QWidget*>();
    for (QWidget* c : all) {
        if (win_detail::WidgetId(c) == nID) {
            return FromHandle(HandleOf(c));
        }
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return win_detail::WidgetId(GetWidget());
}

void CWnd::SetDlgCtrlID(int nID) {
    if (QWidget* w = GetWidget()) {
        win_detail::SetWidgetId(w, nID);
    }
}

// A widget without a parent gives a null handle, and FromHandle returns null for it.
CWnd* CWnd::GetParent() const {
    QWidget* w = GetWidget();
    return w != nullptr ? FromHandle(HandleOf(w->parentWidget())) : nullptr;
}

// Starts at the parent, so this window never returns itself, and only permanent objects are
// considered.
CFrameWnd* CWnd::GetParentFrame() const {
    QWidget* w = GetWidget();
    for (QWidget* p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr;
         p = p->parentWidget()) {
        CWnd* c = FromHandlePermanent(HandleOf(p));
        if (c != nullptr && c->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            return static_cast<CFrameWnd*>(c);
        }
    }
    return nullptr;
}

// For a top-level window this returns the object for its own widget.
CWnd* CWnd::GetTopLevelParent() const {
    QWidget* w = GetWidget();
    return w != nullptr ? FromHandle(HandleOf(w->window())) : nullptr;
}

// Only WM_COMMAND and WM_CLOSE are handled; every other message returns 0 without doing anything.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return 0;
    }
}

// The timer uses the hook as its context, so deleting the hook cancels the call. Owner() covers
// the time between Release and the hook's deletion. Returns FALSE when the window is unbound.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hook == nullptr) {
        return FALSE;
    }
    CWndHook* hook = m_hook.get();
    QTimer::singleShot(0, hook, [hook, message, wParam, lParam] {
        CWnd* wnd = hook->Owner();  // null once the window was unbound
        if (wnd != nullptr) {
            AfxCallSafely([=] { wnd->SendMessage(message, wParam, lParam); });
        }
    });
    return TRUE;
}

int CWnd::OnCreate(LPCREATESTRUCT) {
    return 0;
}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}

// The low word of wParam is the command ID: 0x00010064 gives 100. The high word is dropped, and
// the call is always made as CN_COMMAND.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), CN_COMMAND, nullptr, nullptr);
}

// Only a CUserException thrown from DoDataExchange becomes FALSE; any other exception propagates
// to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}
