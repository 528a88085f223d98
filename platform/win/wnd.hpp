// CWnd: a C++ object bound to one window of the layer (a Qt widget).
//
// A CWnd either creates its window (CreateEx; the object then owns it) or is
// attached to a window that already exists, such as a control that a dialog
// template made (SubclassWindow, DDX_Control); an attached object never
// deletes its window. When the window goes away first, the object simply
// becomes unattached (GetSafeHwnd() returns null).
//
// Coordinates are pixels; a child's position is relative to its parent's
// client area. Everything here runs on the user-interface thread.
//
// Window notifications are virtual handlers (OnCreate, OnSize, OnClose,
// OnDestroy); commands go through the message map (see cmd_target.hpp).
#pragma once

#include <memory>
#include <vector>

#include "platform/win/cmd_target.hpp"
#include "platform/win/string.hpp"

class QWidget;
class CFrameWnd;

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;  // the CCreateContext of a frame or view
    UINT hMenu = 0;                  // child id for child windows
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    LPCTSTR lpszName = nullptr;
    LPCTSTR lpszClass = nullptr;  // a registered window class, or null
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // --- Handles --------------------------------------------------------
    /// The window this object is bound to, or null.
    HWND GetSafeHwnd() const;
    /// The permanent object bound to `hWnd`, or else a temporary object that
    /// lives as long as the window does. Null for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    /// The permanent object bound to `hWnd`, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);
    /// Binds this object to an existing window without taking ownership and
    /// calls PreSubclassWindow. Fails when this object is already bound or
    /// the window already has a permanent object.
    BOOL SubclassWindow(HWND hWnd);
    /// SubclassWindow on the child `nID` of `pParent`.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    /// Unbinds without destroying the window; returns it.
    HWND UnsubclassWindow();

    // --- Creation and destruction ---------------------------------------
    /// Creates the window: PreCreateWindow may change the structure, then
    /// the widget is made (of the registered class `lpszClassName` when one is
    /// named), and OnCreate runs; -1 from OnCreate destroys it again and
    /// fails. A child gets `nID` as its control id.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          void* lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    /// Called before the window is made, with the creation parameters.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    /// Destroys the window and every child window: OnDestroy runs for each
    /// bound object, then PostNcDestroy once the window is gone.
    virtual BOOL DestroyWindow();

    // --- Geometry and state ---------------------------------------------
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    /// Centres a top-level window over its owner, or over the screen.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }

    // --- Family ---------------------------------------------------------
    /// The child window with control id `nID`, searched depth-first.
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int nID);
    CWnd* GetParent() const;
    /// The nearest frame window above this one, or null.
    CFrameWnd* GetParentFrame() const;
    /// The top-level window that holds this one.
    CWnd* GetTopLevelParent() const;

    // --- Messages -------------------------------------------------------
    /// WM_COMMAND (wParam: command id) goes to OnCommand; WM_CLOSE to
    /// OnClose. Other messages return 0 and do nothing.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// SendMessage later, from the message loop.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- For the layers built on this one --------------------------------
    /// The widget behind the window, or null.
    QWidget* GetWidget() const;
    /// Binds this object to a widget the caller made and hands it over, so
    /// that DestroyWindow deletes it. Fails when already bound.
    BOOL AttachWidget(QWidget* pWidget, UINT nID);
    static HWND HandleOf(QWidget* pWidget);
    static QWidget* WidgetOf(HWND hWnd);

    /// Runs DoDataExchange; FALSE when it failed. Dialogs, pages and forms
    /// use it to bind (and exchange with) their controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    /// Binds controls with DDX_Control; the default exchanges nothing.
    virtual void DoDataExchange(class CDataExchange* pDX);
    // --- Notifications (override to handle) ------------------------------
    /// After the window exists; return -1 to fail the creation.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    /// The client area's new size.
    virtual void OnSize(UINT nType, int cx, int cy);
    /// The user asks to close the window (close box, WM_CLOSE). The default
    /// destroys it.
    virtual void OnClose();
    /// The window is being destroyed; its children still exist.
    virtual void OnDestroy();
    /// After the window is gone; frames and views delete themselves here.
    virtual void PostNcDestroy();
    /// This object has just been bound to an existing window.
    virtual void PreSubclassWindow();
    /// A command from a menu, accelerator or child control: routed through
    /// OnCmdMsg. Returns TRUE when something handled it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    /// Makes the widget for CreateEx; the default makes a plain child or
    /// top-level widget, or one of the registered class the structure names.
    /// Null fails the creation.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent);

    /// The bound objects of every window below `w`, parents before children.
    void CollectBoundDescendants(QWidget* w, std::vector<CWnd*>& out) const;
    /// Binds this object to `pWidget`; `owned`: DestroyWindow deletes it.
    void Bind(QWidget* pWidget, bool owned);
    void Unbind();

    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;

private:
    friend class CWndHook;

    /// Deletes the temporary object that stands for `w`, if there is one.
    static void DropTemporary(QWidget* w);

    std::unique_ptr<class CWndHook> m_hook;
    bool m_ownsWidget = false;
    bool m_temporary = false;
};
