/*
 * Builds the frame as a QMainWindow whose caption, icon, menu bar and accelerators all come from
 * one resource id, and whose view is created during OnCreate and set as its central widget.
 * LoadFrame stores that id before creating the window, because OnCreate loads the menus by it.
 * Menu and accelerator actions look the frame up from its widget when triggered and send it
 * WM_COMMAND. OnCmdMsg then tries the active view, the frame's map and the application in turn.
 * Closing asks about unsaved changes first, and PostNcDestroy deletes the object.
 */
#include "platform/win/frame_wnd.hpp"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/win/doc_template.hpp"
#include "platform/win/document.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/view.hpp"
#include "platform/win/win_app.hpp"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

namespace {
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
}  // namespace

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParent) {
    auto* w = new QMainWindow(pParent);
    return w;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    // Must be set before CreateEx, since OnCreate runs inside it and loads menus and accelerators
    // by this id.
    m_nIDHelp = nIDResource;
    // The caption is part 0 of the resource string.
    m_strTitle = AfxExtractSubString(AfxLoadString(nIDResource), 0);
    // The frame has its first size before OnCreate runs, so a frame that
    // centres itself there centres its real size.
    if (!CreateEx(0, nullptr, m_strTitle.c_str(), dwDefaultStyle & ~WS_VISIBLE,
                  CRect(0, 0, kDefaultWidth, kDefaultHeight), pParentWnd, 0, pContext)) {
        return FALSE;
    }
    // The window was created without WS_VISIBLE; it appears only through ActivateFrame.
    QWidget* w = GetWidget();
    const QIcon icon = AfxLoadIconQt(nIDResource);
    if (!icon.isNull()) {
        w->setWindowIcon(icon);
        // The frame's icon also becomes the application's when there is none yet, or no main
        // window exists yet, so the first frame sets it.
        if (QApplication::windowIcon().isNull() || AfxGetApp() == nullptr ||
            AfxGetApp()->m_pMainWnd == nullptr) {
            QApplication::setWindowIcon(icon);
        }
    }
    // Until a view is active this shows the frame title alone.
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    LoadMenuAndAccelerators(m_nIDHelp);
    // The cast assumes lpCreateParams holds the CCreateContext handed to CreateEx; returning -1
    // below makes creation, and so LoadFrame, fail.
    auto* ctx = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (ctx != nullptr && ctx->m_pNewViewClass != nullptr) {
        if (CreateView(ctx) == nullptr) {
            return -1;
        }
    }
    return 0;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* obj = pContext->m_pNewViewClass->CreateObject();
    // A class that is not a CWnd is deleted; a null from CreateObject also ends here and returns
    // null.
    auto* view = dynamic_cast<CWnd*>(obj);
    if (view == nullptr) {
        delete obj;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                      nID, pContext)) {
        delete view;
        return nullptr;
    }
    // As the central widget, the view's widget fills the frame's client area.
    if (auto* mw = qobject_cast<QMainWindow*>(GetWidget())) {
        mw->setCentralWidget(view->GetWidget());
    }
    return view;
}

void CFrameWnd::LoadMenuAndAccelerators(UINT nIDResource) {
    auto* mw = qobject_cast<QMainWindow*>(GetWidget());
    if (mw == nullptr) {
        return;
    }
    // Looks the frame up at the time of the command: a destroyed frame's
    // widget lingers until its deferred deletion.
    auto command = [mw](UINT id) {
        // Each action holds the widget and the id, never the CWnd, and sends nothing when no frame
        // is bound to the widget any more.
        return [mw, id] {
            CWnd* frame = CWnd::FromHandlePermanent(CWnd::HandleOf(mw));
            if (frame != nullptr) {
                AfxCallSafely([frame, id] { frame->SendMessage(WM_COMMAND, id); });
            }
        };
    };
    if (const MenuResource* menu = AfxFindMenu(nIDResource)) {
        // A std::function lets the lambda call itself for nested submenus.
        std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill =
            [&](QMenu* into, const std::vector<MenuEntry>& items) {
                for (const MenuEntry& e : items) {
                    if (e.separator) {
                        into->addSeparator();
                    } else if (!e.items.empty()) {
                        fill(into->addMenu(win_detail::ToQ(e.text)), e.items);
                    } else {
                        QAction* a = into->addAction(win_detail::ToQ(e.text));
                        QObject::connect(a, &QAction::triggered, mw, command(e.id));
                    }
                }
            };
        QMenuBar* bar = mw->menuBar();
        // On the bar, entries with children become menus, plain entries become actions and
        // separators are dropped.
        for (const MenuEntry& top : menu->items) {
            if (!top.items.empty()) {
                fill(bar->addMenu(win_detail::ToQ(top.text)), top.items);
            } else if (!top.separator) {
                QAction* a = bar->addAction(win_detail::ToQ(top.text));
                QObject::connect(a, &QAction::triggered, mw, command(top.id));
            }
        }
    }
    if (const AccelResource* table = AfxFindAccelerators(nIDResource)) {
        for (const ACCEL& acc : table->entries) {
            const QKeySequence keys = AfxAccelToKeySequence(acc);
            // Accelerators with no Qt key sequence are skipped.
            if (keys.isEmpty()) {
                continue;
            }
            auto* a = new QAction(mw);
            a->setShortcut(keys);
            // WindowShortcut keeps the key live only while this frame's window is active.
            a->setShortcutContext(Qt::WindowShortcut);
            a->setProperty("win_accel_cmd", static_cast<uint>(acc.cmd));
            QObject::connect(a, &QAction::triggered, mw, command(acc.cmd));
            mw->addAction(a);
        }
    }
}

void CFrameWnd::SetActiveView(CView* pViewNew) {
    m_pViewActive = pViewNew;
}

CDocument* CFrameWnd::GetActiveDocument() {
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    std::vector<CWnd*> children;
    if (QWidget* w = GetWidget()) {
        CollectBoundDescendants(w, children);
    }
    // An existing active view is kept; otherwise the first bound view among the descendants
    // becomes active.
    if (m_pViewActive == nullptr) {
        for (CWnd* c : children) {
            if (c->IsKindOf(RUNTIME_CLASS(CView))) {
                SetActiveView(static_cast<CView*>(c));
                break;
            }
        }
    }
    if (bMakeVisible) {
        for (CWnd* c : children) {
            if (c->IsKindOf(RUNTIME_CLASS(CView))) {
                // Views get OnInitialUpdate only when the frame is being shown.
                static_cast<CView*>(c)->OnInitialUpdate();
            }
        }
        ActivateFrame();
    }
    // Runs after the active view is chosen, so the document's title can join the caption.
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return;
    }
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    w->raise();
    w->activateWindow();
}

void CFrameWnd::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = CString(lpszTitle);
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CString caption = m_strTitle;
    CDocument* doc = GetActiveDocument();
    // Example: frame title "App" and document title "Notes" give "Notes - App"; an empty document
    // title, no document or no FWS_ADDTOTITLE gives "App".
    if ((m_dwStyle & FWS_ADDTOTITLE) != 0 && bAddToTitle && doc != nullptr &&
        !doc->GetTitle().empty()) {
        caption = doc->GetTitle() + L" - " + m_strTitle;
    }
    if (QWidget* w = GetWidget()) {
        w->setWindowTitle(win_detail::ToQ(caption.c_str()));
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) ? TRUE : FALSE;
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // A FALSE from SaveModified means the user cancelled, so the frame stays open.
    if (doc != nullptr && !doc->SaveModified()) {
        return;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // With no document of its own, the main frame asks about every open document instead.
        if (doc == nullptr && !app->SaveAllModified()) {
            return;
        }
        // Closing the documents destroys their frames, this one among them.
        app->CloseAllDocuments(FALSE);
        // A null main window means this frame was destroyed with the documents, and the object may
        // already be deleted, so nothing may touch it.
        if (app->m_pMainWnd == nullptr) {
            return;
        }
    } else if (doc != nullptr) {
        // OnCloseDocument destroys this frame with the document's views, so returning at once
        // avoids touching a deleted object.
        doc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // The view dies with the frame, so the pointer must not outlive it.
    m_pViewActive = nullptr;
}

void CFrameWnd::PostNcDestroy() {
    // The frame owns itself: after its window is gone the object is freed, and no caller may use
    // the pointer afterwards.
    delete this;
}
