/*
 * Shows a row of indicator panes, kept as owned CXTPStatusBarPane objects in m_panes and drawn by
 * a kit::StatusBarView. Each pane setter stores its value and calls Sync, which rebuilds the
 * view's pane list from m_panes. Sync does nothing until the widget exists, and OnCreate calls it
 * so that panes added earlier appear. Pane positions and widths are read back from the view.
 */
#include "platform/kit/status_bar.hpp"

#include "platform/kit/status_bar_view.hpp"

#include <QMainWindow>
#include <QString>

#include <algorithm>

IMPLEMENT_DYNAMIC(CXTPStatusBar, CWnd)

namespace {
QString ToQ(const CString& s) {
    return QString::fromStdWString(s);
}
}  // namespace

// Looked up by id on every call, so the index follows inserts and removals.
int CXTPStatusBarPane::GetIndex() const {
    return m_bar->CommandToIndex(m_id);
}

void CXTPStatusBarPane::SetText(LPCTSTR lpszText) {
    m_text = CString(lpszText);
    m_bar->Sync();
}

void CXTPStatusBarPane::SetStyle(UINT nStyle) {
    m_style = nStyle;
    m_bar->Sync();
}

void CXTPStatusBarPane::SetWidth(int nWidth) {
    // A negative width is stored as 0.
    m_width = std::max(0, nWidth);
    m_bar->Sync();
}

// Reads the drawn rectangle, not the stored m_width. Before the view exists, this is an empty
// rectangle.
int CXTPStatusBarPane::GetWidth() const {
    return m_bar->GetItemRect(GetIndex()).Width();
}

CXTPStatusBar::CXTPStatusBar() = default;
CXTPStatusBar::~CXTPStatusBar() = default;

BOOL CXTPStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(0, nullptr, nullptr, dwStyle | WS_CHILD, CRect(), pParentWnd, nID);
}

QWidget* CXTPStatusBar::CreateWidget(const CREATESTRUCT&, QWidget* pParent) {
    auto* view = new kit::StatusBarView(pParent);
    view->setObjectName(QStringLiteral("statusBar"));
    return view;
}

int CXTPStatusBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    kit::StatusBarView* view = GetView();
    // In a frame the bar takes the frame's status-bar place, below the view.
    if (auto* main = qobject_cast<QMainWindow*>(view->parentWidget()))
        main->setStatusBar(view);
    // Pushes panes and markup set before the window existed.
    Sync();
    return 0;
}

kit::StatusBarView* CXTPStatusBar::GetView() const {
    return qobject_cast<kit::StatusBarView*>(GetWidget());
}

void CXTPStatusBar::EnableMarkup(BOOL bEnable) {
    m_markup = bEnable;
    Sync();
}

CXTPStatusBarPane* CXTPStatusBar::AddIndicator(UINT nID, int nIndex) {
    // Pane ids are unique. A duplicate id returns null and adds nothing.
    if (FindPane(nID))
        return nullptr;
    std::unique_ptr<CXTPStatusBarPane> pane(new CXTPStatusBarPane(this, nID));
    CString text;
    // The pane's text starts as the string resource with the same id, if there is one.
    if (text.LoadString(nID))
        pane->m_text = text;
    CXTPStatusBarPane* raw = pane.get();
    // An out-of-range index appends. With 3 panes, -1 or 7 becomes 3.
    if (nIndex < 0 || nIndex > GetPaneCount())
        nIndex = GetPaneCount();
    m_panes.insert(m_panes.begin() + nIndex, std::move(pane));
    Sync();
    return raw;
}

BOOL CXTPStatusBar::RemoveIndicator(UINT nID) {
    const int index = CommandToIndex(nID);
    if (index < 0)
        return FALSE;
    // Deletes the pane object, so pointers to it handed out earlier must not be used.
    m_panes.erase(m_panes.begin() + index);
    Sync();
    return TRUE;
}

CXTPStatusBarPane* CXTPStatusBar::GetPane(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetPaneCount())
        return nullptr;
    return m_panes[static_cast<size_t>(nIndex)].get();
}

CXTPStatusBarPane* CXTPStatusBar::FindPane(UINT nID) const {
    return GetPane(CommandToIndex(nID));
}

// Linear search by id. -1 for an unknown id, which GetPane turns into null.
int CXTPStatusBar::CommandToIndex(UINT nID) const {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i]->m_id == nID)
            return static_cast<int>(i);
    }
    return -1;
}

CRect CXTPStatusBar::GetItemRect(int nIndex) const {
    const kit::StatusBarView* view = GetView();
    if (!view)
        return CRect();
    const QRect r = view->PaneRect(nIndex);
    // Right is left+width, one past QRect::right(). For a 40-wide pane at x=10, right is 50.
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void CXTPStatusBar::Sync() {
    kit::StatusBarView* view = GetView();
    if (!view)
        return;
    // Cleared and refilled in full, so the view lists the panes in m_panes order.
    auto& panes = view->Panes();
    panes.clear();
    for (const auto& p : m_panes)
        panes.push_back({p->m_id, ToQ(p->m_text), p->m_style, p->m_width, {}});
    view->SetMarkupEnabled(m_markup != FALSE);
}
