/*
 * A modal property sheet: a CDialog whose Qt widget holds a navigator, a frame, the active page
 * and a row of buttons. Pages are added before DoModal; OnInitDialog picks a navigator (tabs
 * unless one was set), creates the buttons and sizes the sheet around the largest page template.
 * Page changes, whether from a navigator or from code, go through SetActivePage, which runs the
 * pages' kill-active and set-active steps and then tells the navigator. An event filter calls
 * Relayout on every resize. OK applies every page that was created, and Cancel resets them.
 */
#include "platform/kit/property_sheet.hpp"

#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CXTPPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CXTPPropertyPageTreeNavigator, CTreeCtrl)
IMPLEMENT_DYNAMIC(CXTPPropertySheet, CDialog)

namespace {
// Layout sizes in pixels, used both to size the sheet and to lay it out.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
}  // namespace

// ---------------------------------------------------------------- page

CXTPPropertyPage::CXTPPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption) {}

CXTPPropertyPage::~CXTPPropertyPage() = default;

const DialogTemplate* CXTPPropertyPage::GetPageTemplate() const {
    return GetTemplate();
}

// ---------------------------------------------------------------- navigators

CXTPPropertyPageNavigator::~CXTPPropertyPageNavigator() = default;

CXTPPropertyPageTabNavigator::CXTPPropertyPageTabNavigator() = default;

CXTPPropertyPageTabNavigator::~CXTPPropertyPageTabNavigator() {
    delete m_tabs;  // QPointer-free: the sheet's window deletes it first when it goes
}

BOOL CXTPPropertyPageTabNavigator::Create() {
    QWidget* parent = m_pSheet ? m_pSheet->GetWidget() : nullptr;
    if (!parent)
        return FALSE;
    m_tabs = new QTabBar(parent);
    m_tabs->setObjectName(QStringLiteral("navigatorTabs"));
    m_tabs->setExpanding(false);
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i)
        m_tabs->addTab(AfxToQString(m_pSheet->GetPage(i)->GetCaption().c_str()));
    // The tab bar is a child of the sheet's widget and goes with it; clearing m_tabs here makes
    // later calls return early and leaves the destructor deleting null.
    QObject::connect(m_tabs, &QObject::destroyed, [this] { m_tabs = nullptr; });
    // Tabs are added in page order, so a tab index is a page index. When the sheet refuses the
    // change, OnPageChanged moves the tab back to the page that is still active.
    QObject::connect(m_tabs, &QTabBar::currentChanged, m_tabs, [this](int index) {
        if (m_syncing)
            return;
        if (!m_pSheet->SetActivePage(index))
            OnPageChanged();
    });
    m_tabs->show();
    return TRUE;
}

void CXTPPropertyPageTabNavigator::OnPageChanged() {
    if (!m_tabs)
        return;
    // m_syncing makes the currentChanged handler ignore this change made from code, so it does not
    // call back into SetActivePage.
    m_syncing = true;
    m_tabs->setCurrentIndex(m_pSheet->GetActiveIndex());
    m_syncing = false;
}

QWidget* CXTPPropertyPageTabNavigator::GetNavigatorWidget() const {
    return m_tabs;
}

int CXTPPropertyPageTabNavigator::GetNavigatorExtent() const {
    // The tab bar sits above the pages, so its extent is a height.
    return m_tabs ? m_tabs->sizeHint().height() : 0;
}

CXTPPropertyPageTreeNavigator::CXTPPropertyPageTreeNavigator(DWORD dwStyle) : m_dwStyle(dwStyle) {}

CXTPPropertyPageTreeNavigator::~CXTPPropertyPageTreeNavigator() = default;

BOOL CXTPPropertyPageTreeNavigator::Create() {
    if (!m_pSheet || !m_pSheet->GetWidget())
        return FALSE;
    if (!CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr,
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | m_dwStyle, CRect(), m_pSheet,
                  XTP_IDC_PROPERTYSHEET_NAVIGATOR))
        return FALSE;
    // The tree takes the sheet's font, so GetNavigatorExtent measures item text in the font that
    // is shown.
    if (QWidget* w = GetWidget())
        w->setFont(m_pSheet->GetWidget()->font());
    return CreateTree();
}

BOOL CXTPPropertyPageTreeNavigator::CreateTree() {
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i) {
        CXTPPropertyPage* page = m_pSheet->GetPage(i);
        const CString caption = page->GetCaption();
        // One root item per page, in page order. Item data points to the page and the page's
        // m_dwData holds the item, so each side can find the other.
        HTREEITEM item = InsertItem(caption.c_str(), TVI_ROOT, TVI_LAST);
        SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
        page->m_dwData = reinterpret_cast<DWORD_PTR>(item);
    }
    return TRUE;
}

CXTPPropertyPage* CXTPPropertyPageTreeNavigator::GetItemPage(HTREEITEM hItem) const {
    if (!hItem)
        return nullptr;
    DWORD_PTR data = GetItemData(hItem);
    // An item without data falls back to its first child's page; the result is then checked
    // against the sheet's pages, so data that names no page of this sheet gives null.
    if (!data) {
        HTREEITEM child = GetChildItem(hItem);
        data = child ? GetItemData(child) : 0;
    }
    // Only pages of this sheet count.
    auto* page = reinterpret_cast<CXTPPropertyPage*>(data);
    return m_pSheet && m_pSheet->GetPageIndex(page) >= 0 ? page : nullptr;
}

BOOL CXTPPropertyPageTreeNavigator::OnSelChanging(HTREEITEM, HTREEITEM hNew) {
    // A selection made by OnPageChanged passes through without asking the sheet again.
    if (m_selecting)
        return TRUE;
    CXTPPropertyPage* page = GetItemPage(hNew);
    if (!page)
        return FALSE;
    // m_activating stops the OnPageChanged callback that SetActivePage triggers from selecting the
    // tree item again during the user's own change. The result follows SetActivePage, and is FALSE
    // when no page stands behind the item.
    m_activating = true;
    const BOOL ok = m_pSheet->SetActivePage(page);
    m_activating = false;
    return ok;
}

void CXTPPropertyPageTreeNavigator::OnPageChanged() {
    if (m_activating || !m_pSheet)
        return;
    CXTPPropertyPage* page = m_pSheet->GetActivePage();
    if (!page || !page->m_dwData)
        return;
    const auto item = reinterpret_cast<HTREEITEM>(page->m_dwData);
    // An item that is already selected is not selected again, and m_selecting lets the selection
    // change that SelectItem causes through OnSelChanging.
    if (GetSelectedItem() == item)
        return;
    m_selecting = true;
    SelectItem(item);
    m_selecting = false;
}

int CXTPPropertyPageTreeNavigator::GetNavigatorExtent() const {
    QTreeWidget* tree = GetTreeWidget();
    if (!tree)
        return 0;
    // Expands every item as a side effect, so all levels count. Example: widest text 90,
    // indentation 20, depth 0 and frame 2 give 90 + 20 + 4 + 12 = 126, which is inside the 100 to
    // 260 clamp.
    tree->expandAll();
    int depth = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int d = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++d;
        depth = std::max(depth, d);
    }
    int text = 0;
    const QFontMetrics fm(tree->font());
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        text = std::max(text, fm.horizontalAdvance((*it)->text(0)));
    const int want = text + tree->indentation() * (depth + 1) + 2 * tree->frameWidth() + 12;
    return std::clamp(want, 100, 260);
}

// ---------------------------------------------------------------- sheet

class CXTPPropertySheet::Layout : public QObject {
public:
    explicit Layout(CXTPPropertySheet* sheet) : m_sheet(sheet) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only resizes of the sheet's own widget relayout; returning false lets the widget still
        // handle the event normally.
        if (event->type() == QEvent::Resize && watched == m_sheet->GetWidget())
            m_sheet->Relayout();
        return false;
    }

private:
    CXTPPropertySheet* m_sheet;
};

CXTPPropertySheet::CXTPPropertySheet() = default;

CXTPPropertySheet::CXTPPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(AfxLoadString(nIDCaption)), m_nStartPage(static_cast<int>(iSelectPage)) {
    m_pParentWnd = pParentWnd;
}

CXTPPropertySheet::CXTPPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_nStartPage(static_cast<int>(iSelectPage)) {
    m_pParentWnd = pParentWnd;
}

CXTPPropertySheet::~CXTPPropertySheet() {
    // The filter object is owned by the sheet and dies with it, so it is removed from the widget
    // first.
    if (GetWidget() && m_layout)
        GetWidget()->removeEventFilter(m_layout.get());
}

void CXTPPropertySheet::SetNavigator(CXTPPropertyPageNavigator* pNavigator) {
    // While the sheet is open the navigator cannot change. The sheet takes ownership, and reset()
    // deletes any previous navigator.
    if (m_open)
        return;
    m_pNavigator.reset(pNavigator);
    if (m_pNavigator)
        m_pNavigator->m_pSheet = this;
}

void CXTPPropertySheet::AddPage(CXTPPropertyPage* pPage) {
    // Null pages and pages already in the sheet are ignored.
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (m_open && m_pNavigator) {
        // Navigators are filled when the sheet opens; later pages appear only
        // through SetActivePage.
    }
}

CXTPPropertyPage* CXTPPropertySheet::GetPage(int nPage) const {
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)];
}

int CXTPPropertySheet::GetPageIndex(const CXTPPropertyPage* pPage) const {
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    // -1 for a null page or for a page that is not in this sheet.
    return it == m_pages.end() || !pPage ? -1 : static_cast<int>(it - m_pages.begin());
}

CXTPPropertyPage* CXTPPropertySheet::GetActivePage() const {
    return GetPage(GetActiveIndex());
}

int CXTPPropertySheet::GetActiveIndex() const {
    // Before the sheet opens, and after it closes, the start page counts as active.
    return m_open ? m_nActive : m_nStartPage;
}

BOOL CXTPPropertySheet::SetActivePage(CXTPPropertyPage* pPage) {
    return SetActivePage(GetPageIndex(pPage));
}

BOOL CXTPPropertySheet::SetActivePage(int nPage) {
    CXTPPropertyPage* next = GetPage(nPage);
    if (!next)
        return FALSE;
    // While the sheet is closed, choosing a page only records where it will start.
    if (!m_open) {
        m_nStartPage = nPage;
        return TRUE;
    }
    if (nPage == m_nActive)
        return TRUE;
    // Either page can refuse the change: the current one in OnKillActive, the next one in
    // OnSetActive. The next page is created only on its first activation.
    CXTPPropertyPage* current = GetPage(m_nActive);
    if (current && !current->OnKillActive())
        return FALSE;
    if (!next->GetSafeHwnd() && !next->CreatePage(this))
        return FALSE;
    if (!next->OnSetActive())
        return FALSE;
    if (current && current->GetWidget())
        current->GetWidget()->hide();
    m_nActive = nPage;
    // Laying out before show() makes the page appear at its final place.
    Relayout();
    if (QWidget* w = next->GetWidget())
        w->show();
    if (m_pNavigator)
        m_pNavigator->OnPageChanged();
    return TRUE;
}

QSize CXTPPropertySheet::PageSize() const {
    QSize size(0, 0);
    for (CXTPPropertyPage* page : m_pages) {
        // Templates are in dialog units and are turned into pixels. Pages without a template are
        // skipped, and the result is at least 120 by 60.
        if (const DialogTemplate* tmpl = page->GetPageTemplate()) {
            RECT r{0, 0, tmpl->cx, tmpl->cy};
            AfxMapDialogRect(*tmpl, r);
            size = size.expandedTo(QSize(r.right - r.left, r.bottom - r.top));
        }
    }
    return size.expandedTo(QSize(120, 60));
}

std::vector<std::pair<int, CString>> CXTPPropertySheet::GetButtons() const {
    // Buttons are listed left to right: OK, Cancel and then, unless PSH_NOAPPLYNOW is set, Apply
    // as the rightmost button.
    std::vector<std::pair<int, CString>> buttons{{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.emplace_back(static_cast<int>(ID_APPLY_NOW), L"&Apply");
    return buttons;
}

INT_PTR CXTPPropertySheet::DoModal() {
    // A sheet without pages does not open and returns -1.
    if (m_pages.empty())
        return -1;
    DialogTemplate tmpl;
    tmpl.caption = m_strCaption.c_str();
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SHELLFONT;
    // A first size in dialog units; OnInitDialog sets the real one in pixels.
    tmpl.cx = 100;
    tmpl.cy = 60;
    InitModalIndirect(tmpl, m_pParentWnd);
    // -1 keeps the first SetActivePage in OnInitDialog from being skipped as "already active".
    m_nActive = -1;
    const INT_PTR result = CDialog::DoModal();
    // Resetting the state after the modal loop makes GetActiveIndex report the start page again
    // and lets a later DoModal start fresh.
    m_open = false;
    m_buttons.clear();
    m_pageFrame = nullptr;
    return result;
}

BOOL CXTPPropertySheet::OnInitDialog() {
    CDialog::OnInitDialog();
    QWidget* self = GetWidget();
    // The default navigator is set before m_open becomes true, since SetNavigator ignores calls
    // while the sheet is open.
    if (!m_pNavigator)
        SetNavigator(new CXTPPropertyPageTabNavigator);
    m_open = true;
    if (!m_layout)
        m_layout = std::make_unique<Layout>(this);
    m_pageFrame = new QFrame(self);
    m_pageFrame->setObjectName(QStringLiteral("pageFrame"));
    if (m_border == xtpPageBorderFrame)
        m_pageFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else if (m_border == xtpPageBorderBottomLine)
        m_pageFrame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The frame is kept below the page widgets, which Relayout also raises.
    m_pageFrame->lower();
    m_pageFrame->show();

    if (!m_pNavigator->Create()) {
        // A navigator that cannot be created ends the dialog with -1.
        EndDialog(-1);
        return TRUE;
    }

    m_buttons.clear();
    for (const auto& [id, text] : GetButtons()) {
        auto* button = new QPushButton(AfxToQString(text.c_str()), self);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setAutoDefault(false);
        button->setDefault(id == IDOK);
        const int command = id;
        // Clicks arrive as WM_COMMAND messages, so OK, Cancel and Apply go through the same
        // command routing as keyboard commands.
        QObject::connect(button, &QPushButton::clicked, button, [this, command] {
            AfxCallSafely([this, command] { SendMessage(WM_COMMAND, command); });
        });
        button->show();
        m_buttons.emplace_back(id, button);
    }

    // Size the sheet around the largest page.
    const QSize page = PageSize();
    const int nav = m_pNavigator->GetNavigatorExtent();
    const bool vertical = m_pNavigator->IsVertical();
    const int inset = m_border == xtpPageBorderFrame ? 4 : 0;
    // Example with a tab navigator 24 high, a page of 300 by 200 and a frame border (inset 4):
    // width 8 + 300 + 8 + 8 = 324, height 8 + 24 + 200 + 8 + 8 + 25 + 8 = 281, minimum size 243 by
    // 210.
    const int width = kMargin + (vertical ? nav + kMargin : 0) + page.width() + 2 * inset + kMargin;
    const int height = kMargin + (vertical ? 0 : nav) + page.height() + 2 * inset + kMargin +
                       kButtonHeight + kMargin;
    self->setMinimumSize(width * 3 / 4, height * 3 / 4);
    self->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    self->resize(width, height);
    // The filter is installed after resize(), and the Relayout at the end covers that first size.
    self->installEventFilter(m_layout.get());

    m_nActive = -1;
    // DoModal refused an empty sheet, so the upper bound is at least 0. If the start page refuses,
    // page 0 is tried instead.
    const int start = std::clamp(m_nStartPage, 0, GetPageCount() - 1);
    if (!SetActivePage(start))
        SetActivePage(0);
    Relayout();
    return TRUE;
}

CRect CXTPPropertySheet::GetPageRect() const {
    QWidget* self = GetWidget();
    if (!self || !m_pNavigator)
        return CRect();
    const int nav = m_pNavigator->GetNavigatorExtent();
    const bool vertical = m_pNavigator->IsVertical();
    const int left = kMargin + (vertical ? nav + kMargin : 0);
    const int top = kMargin + (vertical ? 0 : nav);
    const int right = self->width() - kMargin;
    const int bottom = self->height() - kMargin - kButtonHeight - kMargin;
    // std::max keeps the area from having a negative size when the sheet is smaller than its
    // margins.
    return CRect(left, top, std::max(left, right), std::max(top, bottom));
}

QPushButton* CXTPPropertySheet::GetButton(int nID) const {
    for (const auto& [id, button] : m_buttons) {
        if (id == nID)
            return button;
    }
    return nullptr;
}

void CXTPPropertySheet::Relayout() {
    QWidget* self = GetWidget();
    if (!self || !m_open || !m_pNavigator)
        return;
    const CRect area = GetPageRect();
    const QRect pageArea(area.left, area.top, area.Width(), area.Height());
    if (QWidget* nav = m_pNavigator->GetNavigatorWidget()) {
        if (m_pNavigator->IsVertical())
            nav->setGeometry(kMargin, pageArea.top(), m_pNavigator->GetNavigatorExtent(),
                             pageArea.height());
        else
            nav->setGeometry(pageArea.left(), kMargin, pageArea.width(),
                             m_pNavigator->GetNavigatorExtent());
    }
    const int inset = m_border == xtpPageBorderFrame ? 4 : 0;
    if (m_pageFrame) {
        // A bottom-line border is a 2-pixel line just below the page area; otherwise the frame
        // covers the page area.
        if (m_border == xtpPageBorderBottomLine)
            m_pageFrame->setGeometry(pageArea.left(), pageArea.bottom() + 1, pageArea.width(), 2);
        else
            m_pageFrame->setGeometry(pageArea);
    }
    if (CXTPPropertyPage* page = GetActivePage()) {
        if (QWidget* w = page->GetWidget()) {
            // Constraints left on the page widget are cleared so setGeometry is not held back by
            // them; raise() keeps the page above the frame.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            w->setGeometry(pageArea.adjusted(inset, inset, -inset, -inset));
            w->raise();
        }
    }
    int x = self->width() - kMargin;
    const int y = self->height() - kMargin - kButtonHeight;
    // Buttons are placed from the right edge leftward in reverse list order: with width 324, Apply
    // lands at x 236, Cancel at 150 and OK at 64.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        x -= kButtonWidth;
        it->second->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x -= kButtonGap;
    }
}

BOOL CXTPPropertySheet::Apply() {
    CXTPPropertyPage* active = GetActivePage();
    // The active page validates first through OnKillActive; then every page that was ever created
    // applies, in order.
    if (active && !active->OnKillActive())
        return FALSE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CXTPPropertyPage* page = GetPage(i);
        if (!page->GetSafeHwnd())
            continue;
        if (!page->OnApply()) {
            // The first page that fails is shown and stops the rest; pages after it are not
            // applied.
            SetActivePage(i);
            return FALSE;
        }
    }
    return TRUE;
}

void CXTPPropertySheet::OnOK() {
    if (Apply())
        EndDialog(IDOK);
}

void CXTPPropertySheet::OnCancel() {
    // Every created page is reset, not only the active one.
    for (int i = 0; i < GetPageCount(); ++i) {
        CXTPPropertyPage* page = GetPage(i);
        if (page->GetSafeHwnd())
            page->OnReset();
    }
    EndDialog(IDCANCEL);
}

BOOL CXTPPropertySheet::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                 AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == ID_APPLY_NOW && nCode == CN_COMMAND && !(m_psh.dwFlags & PSH_NOAPPLYNOW)) {
        // A non-null pHandlerInfo only asks whether a handler exists, so it is answered TRUE
        // without applying.
        if (!pHandlerInfo)
            Apply();
        return TRUE;
    }
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
