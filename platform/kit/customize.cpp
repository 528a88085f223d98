/*
 * Builds the Customize sheet and its four pages. The sheet constructor registers the kit's default
 * strings and page templates before its first page is built. Each page's OnInitDialog reads the
 * command bars through the sheet, builds a kit view and hands it to Install, which fills the
 * page's window with it. The commands page collects its categories through Add and Insert calls
 * made before OnInitDialog, because the view receives a copy. The keyboard page subscribes to
 * shortcut-manager changes and unsubscribes in its destructor.
 */
#include "platform/kit/customize.hpp"

#include "platform/kit/command_bars.hpp"
#include "platform/kit/menu_bar_view.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace kit {

// A string or template is added only when lookup finds nothing under its id, so a program that
// defines any of these ids keeps its own.
void EnsureKitResources() {
    const StringResource strings[] = {
        {XTP_IDS_NEWMENU, L"New Menu"},
        {XTP_IDS_ALLCOMMANDS, L"All Commands"},
        {XTP_IDS_BUILTINMENUS, L"Built-in Menus"},
        {XTP_ID_CUSTOMIZE, L"Customize application appearance, toolbars, and menus\n&Customize..."},
    };
    for (const StringResource& s : strings) {
        if (!AfxFindString(s.id))
            AfxAddStrings({s});
    }
    const std::pair<UINT, LPCTSTR> pages[] = {
        {XTP_IDD_PAGE_TOOLBARS, L"Toolbars"},
        {XTP_IDD_PAGE_COMMANDS, L"Commands"},
        {XTP_IDD_PAGE_KEYBOARD, L"Keyboard"},
        {XTP_IDD_PAGE_OPTIONS, L"Options"},
    };
    for (const auto& [id, caption] : pages) {
        if (AfxFindDialog(id))
            continue;
        DialogTemplate tmpl;
        tmpl.id = id;
        tmpl.caption = caption;
        tmpl.style = WS_CHILD | WS_CAPTION | DS_SHELLFONT;
        tmpl.cx = 250;
        tmpl.cy = 150;
        AfxAddDialog(tmpl);
    }
}

}  // namespace kit

namespace {

// Puts `view` into the page's window, filling it.
void Install(CWnd& page, QWidget* view) {
    // Ownership of `view` passes in here in every case, so when the page has no widget to host it,
    // the view is deleted rather than left without a parent.
    QWidget* host = page.GetWidget();
    if (!host) {
        delete view;
        return;
    }
    // Parenting to the host makes Qt delete the view together with the page's widget; the layout
    // with 6-pixel margins keeps the view sized to the page.
    view->setParent(host);
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(6, 6, 6, 6);
    box->addWidget(view);
    view->show();
}

}  // namespace

CXTPCustomizeToolbarsPage::CXTPCustomizeToolbarsPage(CXTPCustomizeSheet* pSheet)
    : CXTPPropertyPage(XTP_IDD_PAGE_TOOLBARS), m_pCustomize(pSheet) {}

// One entry per bar, in the command bars' order. Each callback captures the raw bar pointer, so
// the view must not outlive the bars. With no command bars, the list is empty.
BOOL CXTPCustomizeToolbarsPage::OnInitDialog() {
    CXTPPropertyPage::OnInitDialog();
    std::vector<kit::ToolbarsPageView::Bar> bars;
    CXTPCommandBars* commandBars = m_pCustomize->GetCommandBars();
    for (int i = 0; commandBars && i < commandBars->GetCount(); ++i) {
        CXTPCommandBar* bar = commandBars->GetAt(i);
        bars.push_back({AfxToQString(bar->GetTitle().c_str()), bar->IsVisible() != FALSE,
                        bar->IsCloseable() != FALSE,
                        [bar](bool on) { bar->SetVisible(on ? TRUE : FALSE); }});
    }
    Install(*this, new kit::ToolbarsPageView(std::move(bars)));
    return TRUE;
}

CXTPCustomizeCommandsPage::CXTPCustomizeCommandsPage(CXTPCustomizeSheet* pSheet)
    : CXTPPropertyPage(XTP_IDD_PAGE_COMMANDS), m_pCustomize(pSheet) {}

// Any index below zero or past the end appends; for example, with 3 categories both -1 and 7
// become 3.
void CXTPCustomizeCommandsPage::Insert(kit::CommandCategory category, int nIndex) {
    if (nIndex < 0 || nIndex > static_cast<int>(m_categories.size()))
        nIndex = static_cast<int>(m_categories.size());
    m_categories.insert(m_categories.begin() + nIndex, std::move(category));
}

BOOL CXTPCustomizeCommandsPage::AddCategories(UINT nIDMenu) {
    const MenuResource* menu = AfxFindMenu(nIDMenu);
    if (!menu)
        return FALSE;
    // A missing menu resource returns FALSE and adds nothing; otherwise each popup of the menu
    // becomes one category at the end.
    for (kit::CommandCategory& c : kit::CategoriesFromMenu(kit::MenuItemsFromResource(*menu)))
        Insert(std::move(c), -1);
    return TRUE;
}

// Reads only the categories inserted so far, so it must follow AddCategories. Id-0 entries, such
// as built-in menus and New Menu, are skipped, and the first occurrence of a repeated id wins. The
// sort is stable, so names that compare equal keep their collection order.
BOOL CXTPCustomizeCommandsPage::InsertAllCommandsCategory(UINT nIDCategory, int nIndex) {
    kit::CommandCategory all{AfxToQString(AfxLoadString(nIDCategory).c_str()), {}};
    for (const kit::CommandCategory& c : m_categories) {
        for (const kit::CommandInfo& cmd : c.commands) {
            if (cmd.id == 0)
                continue;
            const bool seen =
                std::any_of(all.commands.begin(), all.commands.end(),
                            [&](const kit::CommandInfo& x) { return x.id == cmd.id; });
            if (!seen)
                all.commands.push_back(cmd);
        }
    }
    std::stable_sort(all.commands.begin(), all.commands.end(),
                     [](const kit::CommandInfo& a, const kit::CommandInfo& b) {
                         return QString::localeAwareCompare(a.name, b.name) < 0;
                     });
    Insert(std::move(all), nIndex);
    return TRUE;
}

// Only top-level entries that have sub-items are listed, each as an id-0 command named by its text
// without mnemonics.
BOOL CXTPCustomizeCommandsPage::InsertBuiltInMenus(UINT nIDMenu, UINT nIDCategory, int nIndex) {
    const MenuResource* menu = AfxFindMenu(nIDMenu);
    if (!menu)
        return FALSE;
    kit::CommandCategory builtIn{AfxToQString(AfxLoadString(nIDCategory).c_str()), {}};
    for (const MenuEntry& e : menu->items) {
        if (!e.items.empty())
            builtIn.commands.push_back({0, kit::PlainMenuText(AfxToQString(e.text))});
    }
    Insert(std::move(builtIn), nIndex);
    return TRUE;
}

// The category holds a single id-0 command that carries the category's own name; with the default
// string, a New Menu category lists New Menu.
BOOL CXTPCustomizeCommandsPage::InsertNewMenuCategory(UINT nIDCategory, int nIndex) {
    const QString name = AfxToQString(AfxLoadString(nIDCategory).c_str());
    Insert({name, {{0, name}}}, nIndex);
    return TRUE;
}

// SetCategories receives a copy, so categories added after this point do not reach the open page.
BOOL CXTPCustomizeCommandsPage::OnInitDialog() {
    CXTPPropertyPage::OnInitDialog();
    auto* view = new kit::CommandsPageView;
    view->SetCategories(m_categories);
    Install(*this, view);
    return TRUE;
}

CXTPCustomizeKeyboardPage::CXTPCustomizeKeyboardPage(CXTPCustomizeSheet* pSheet)
    : CXTPPropertyPage(XTP_IDD_PAGE_KEYBOARD), m_pCustomize(pSheet) {}

BOOL CXTPCustomizeKeyboardPage::AddCategories(UINT nIDMenu) {
    const MenuResource* menu = AfxFindMenu(nIDMenu);
    if (!menu)
        return FALSE;
    for (kit::CommandCategory& c : kit::CategoriesFromMenu(kit::MenuItemsFromResource(*menu)))
        m_categories.push_back(std::move(c));
    return TRUE;
}

// The sheet's command bars must still exist here. A listener id of 0 means OnInitDialog never
// subscribed.
CXTPCustomizeKeyboardPage::~CXTPCustomizeKeyboardPage() {
    if (m_listener)
        m_pCustomize->GetCommandBars()->GetShortcutManager()->RemoveListener(m_listener);
}

BOOL CXTPCustomizeKeyboardPage::OnInitDialog() {
    CXTPPropertyPage::OnInitDialog();
    CXTPCommandBars* bars = m_pCustomize->GetCommandBars();
    if (!bars)
        return TRUE;
    // The view edits the shortcut manager directly and keeps its own copy of the categories.
    m_view = new kit::KeyboardPageView(*bars->GetShortcutManager(), m_categories);
    Install(*this, m_view);
    // The id guard keeps a single subscription if the page is initialized again; the QPointer
    // check skips Refresh once the view has been destroyed.
    if (!m_listener) {
        m_listener = bars->GetShortcutManager()->AddListener([this] {
            if (m_view)
                m_view->Refresh();
        });
    }
    return TRUE;
}

CXTPCustomizeOptionsPage::CXTPCustomizeOptionsPage(CXTPCustomizeSheet* pSheet)
    : CXTPPropertyPage(XTP_IDD_PAGE_OPTIONS), m_pCustomize(pSheet) {}

// The view binds both option flags by reference, so toggling a box changes the command bars'
// options immediately.
BOOL CXTPCustomizeOptionsPage::OnInitDialog() {
    CXTPPropertyPage::OnInitDialog();
    CXTPCommandBars* bars = m_pCustomize->GetCommandBars();
    if (!bars)
        return TRUE;
    CXTPCommandBarsOptions* options = bars->GetCommandBarsOptions();
    Install(*this,
            new kit::OptionsPageView(options->bAlwaysShowFullMenus, options->bShowFullAfterDelay));
    return TRUE;
}

// The comma expression runs EnsureKitResources before the first page member is constructed, so the
// page templates exist by the time any page is built.
CXTPCustomizeSheet::CXTPCustomizeSheet(CXTPCommandBars* pCommandBars)
    : CXTPPropertySheet(L"Customize"),
      m_pCommandBars(pCommandBars),
      m_pageToolbars((kit::EnsureKitResources(), this)),
      m_pageCommands(this) {
    // Without command bars the sheet keeps its default parent, and the keyboard and options pages
    // install no view.
    if (pCommandBars)
        m_pParentWnd = pCommandBars->GetSite();
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_pageToolbars);
    AddPage(&m_pageCommands);
}

CXTPCustomizeSheet::~CXTPCustomizeSheet() = default;

// Close, sent with the cancel id, is the only button, because every change has already been
// applied to the command bars.
std::vector<std::pair<int, CString>> CXTPCustomizeSheet::GetButtons() const {
    return {{IDCANCEL, L"Close"}};
}
