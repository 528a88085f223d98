/*
 * Runs a two-page property sheet with a tree navigator modally and checks navigation, the buttons
 * shown and the order in which pages are asked to leave, apply or cancel. CLoggingPage records
 * every kill-active, OK and cancel into g_log; CFirstPage fills its controls in OnInitDialog and
 * copies the chosen list entry on OK; CTestTreeNavigator builds the tree and counts its creations
 * and deletions. The fixture's Run builds the sheet, queues a drive callback that runs once
 * DoModal's loop has started, and ends the sheet itself if the callback leaves it open.
 */
#include "platform/kit/property_sheet.hpp"

#include "platform/kit/controls.hpp"
#include "platform/win/resources.hpp"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT IDD_FIRST = 7132;
constexpr UINT IDD_SECOND = 7133;
constexpr UINT IDS_BASIC = 7001;
constexpr int IDC_USE = 1002;
constexpr int IDC_LIST = 1004;

std::vector<std::string> g_log;

void AddResources() {
    // String 7000 becomes the sheet caption in Run, and IDS_BASIC labels the tree's root.
    AfxAddStrings({{IDS_BASIC, L"Basic"}, {7000, L"Setup"}});
    // The dialog caption becomes the page caption, which the navigator uses as the tree item text.
    AfxAddDialog(
        {IDD_FIRST,
         L"Communication",
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
         0,
         0,
         237,
         114,
         L"MS Shell Dlg",
         8,
         {rc::GroupBox(L" Interface ", IDC_STATIC, 7, 7, 223, 27),
          rc::AutoRadioButton(L"Use serial port", IDC_USE, 17, 20, 62, 10),
          rc::LText(L"Device:", IDC_STATIC, 15, 51, 25, 8),
          rc::ComboBox(IDC_LIST, 15, 60, 63, 13, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)}});
    AfxAddDialog({IDD_SECOND,
                  L"Second",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
                  0,
                  0,
                  200,
                  80,
                  L"MS Shell Dlg",
                  8,
                  {rc::LText(L"Nothing here", IDC_STATIC, 7, 7, 100, 8)}});
}

class CLoggingPage : public CXTPPropertyPage {
public:
    CLoggingPage(UINT id, std::string name) : CXTPPropertyPage(id), m_name(std::move(name)) {}
    BOOL m_allowKill = TRUE;

protected:
    // Logs every request, including refused ones; when m_allowKill is FALSE the base is not called
    // and the page stays active.
    BOOL OnKillActive() override {
        g_log.push_back("kill:" + m_name);
        return m_allowKill && CXTPPropertyPage::OnKillActive();
    }
    // Neither override calls the base; they only record the call.
    void OnOK() override { g_log.push_back("ok:" + m_name); }
    void OnCancel() override { g_log.push_back("cancel:" + m_name); }

    std::string m_name;
};

// The Communication page: a themed radio button and drop-down list.
class CFirstPage : public CLoggingPage {
public:
    CFirstPage() : CLoggingPage(IDD_FIRST, "first") {}
    CXTPButton m_btnUse;
    CXTPComboBox m_cmbList;
    CString m_chosen;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CLoggingPage::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_USE, m_btnUse);
        DDX_Control(pDX, IDC_LIST, m_cmbList);
    }
    BOOL OnInitDialog() override {
        // The base call runs the data exchange that attaches m_btnUse and m_cmbList, so it must
        // come before they are used.
        CLoggingPage::OnInitDialog();
        m_btnUse.SetCheck(BST_CHECKED);
        m_cmbList.ResetContent();
        // Added unsorted in this order, so index 1 holds COM3, which the test reads back.
        for (const wchar_t* name : {L"COM1", L"COM3", L"COM2"})
            m_cmbList.AddString(name);
        return TRUE;
    }
    // With no selection (CB_ERR), m_chosen stays empty.
    void OnOK() override {
        CLoggingPage::OnOK();
        if (m_cmbList.GetCurSel() != CB_ERR)
            m_cmbList.GetLBText(m_cmbList.GetCurSel(), m_chosen);
    }
};

// The category tree as the viewer builds it: "Basic" over one item per page.
class CTestTreeNavigator : public CXTPPropertyPageTreeNavigator {
public:
    CTestTreeNavigator() : CXTPPropertyPageTreeNavigator(0x27) {}
    // The test expects the sheet to delete the navigator it was given exactly once.
    ~CTestTreeNavigator() override { ++s_deleted; }
    static int s_deleted;
    static int s_created;

protected:
    // One root with a child per page; item data points to the page and the page's m_dwData to its
    // item, linking them both ways. The window must already exist when this runs.
    BOOL CreateTree() override {
        ++s_created;
        EXPECT_TRUE(GetSafeHwnd());
        HTREEITEM root = InsertItem(AfxLoadString(IDS_BASIC).c_str(), TVI_ROOT, TVI_LAST);
        for (int i = 0; i < m_pSheet->GetPageCount(); ++i) {
            CXTPPropertyPage* page = m_pSheet->GetPage(i);
            HTREEITEM item = InsertItem(page->GetCaption().c_str(), -1, -1, root, TVI_LAST);
            SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
            page->m_dwData = reinterpret_cast<DWORD_PTR>(item);
        }
        Expand(root, TVE_EXPAND);
        return TRUE;
    }
};
int CTestTreeNavigator::s_deleted = 0;
int CTestTreeNavigator::s_created = 0;

class KitSheet : public ::testing::Test {
protected:
    void SetUp() override {
        AddResources();
        g_log.clear();
        // Counters are static and shared, so each test starts them from zero.
        CTestTreeNavigator::s_created = CTestTreeNavigator::s_deleted = 0;
    }

    // Runs a Setup-like sheet; `drive` acts on it once it is open.
    INT_PTR Run(const std::function<void(CXTPPropertySheet&, CFirstPage&, CLoggingPage&)>& drive) {
        CXTPPropertySheet sheet(7000, nullptr, 0);
        sheet.SetNavigator(new CTestTreeNavigator);
        sheet.SetPageBorderStyle(xtpPageBorderFrame);
        // No Apply button, leaving OK and Cancel as the only buttons.
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        CFirstPage first;
        CLoggingPage second(IDD_SECOND, "second");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        sheet.SetActivePage(0);
        // Queued before DoModal, so it runs inside the modal loop. If the drive leaves the sheet
        // open, ending it with -2 lets DoModal return, and the result checks then fail.
        QTimer::singleShot(0, [&] {
            drive(sheet, first, second);
            // A drive that left the sheet open is closed here.
            if (sheet.GetWidget() && sheet.GetWidget()->isVisible())
                sheet.EndDialog(-2);
        });
        const INT_PTR result = sheet.DoModal();
        // Copied before first goes out of scope at the end of Run.
        m_chosen = first.m_chosen;
        return result;
    }

    // Returns null when the sheet has no navigator control.
    static QTreeWidget* Tree(CXTPPropertySheet& sheet) {
        CWnd* nav = sheet.GetDlgItem(XTP_IDC_PROPERTYSHEET_NAVIGATOR);
        return nav ? qobject_cast<QTreeWidget*>(nav->GetWidget()) : nullptr;
    }

    CString m_chosen;
};

TEST_F(KitSheet, TreeSelectsPagesAndOkAppliesEveryCreatedPageInOrder) {
    const INT_PTR result = Run([](CXTPPropertySheet& sheet, CFirstPage& first, CLoggingPage&) {
        QWidget* w = sheet.GetWidget();
        EXPECT_EQ(w->windowTitle(), "Setup");
        QTreeWidget* tree = Tree(sheet);
        ASSERT_TRUE(tree);
        EXPECT_EQ(CTestTreeNavigator::s_created, 1);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* basic = tree->topLevelItem(0);
        EXPECT_EQ(basic->text(0), "Basic");
        ASSERT_EQ(basic->childCount(), 2);
        EXPECT_TRUE(basic->isExpanded());
        EXPECT_EQ(basic->child(0)->text(0), "Communication");
        EXPECT_EQ(basic->child(1)->text(0), "Second");
        // The first page is shown and its item selected; OK and Cancel only.
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(tree->currentItem(), basic->child(0));
        EXPECT_TRUE(sheet.GetButton(IDOK));
        EXPECT_TRUE(sheet.GetButton(IDCANCEL));
        EXPECT_FALSE(sheet.GetButton(ID_APPLY_NOW));
        EXPECT_EQ(w->findChildren<QPushButton*>().size(), 2);

        // The page's themed controls: checked radio, unsorted list without selection.
        EXPECT_EQ(first.m_btnUse.GetCheck(), BST_CHECKED);
        ASSERT_EQ(first.m_cmbList.GetCount(), 3);
        EXPECT_EQ(first.m_cmbList.GetCurSel(), CB_ERR);
        CString text;
        first.m_cmbList.GetLBText(1, text);
        EXPECT_EQ(text, CString(L"COM3"));
        EXPECT_FALSE(qobject_cast<QComboBox*>(first.m_cmbList.GetWidget())->isEditable());
        // Choosing COM3 here is what OnOK later copies into m_chosen.
        first.m_cmbList.SetCurSel(1);

        tree->setCurrentItem(basic->child(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        // "Basic" carries no page: its first child's page is shown.
        tree->setCurrentItem(basic);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(first.GetWidget()->isVisible());

        w->resize(w->width() + 80, w->height() + 40);
        QTest::qWait(10);
        QImage shot = w->grab().toImage();
        shot.save(QStringLiteral(QV_KIT_SHOT_DIR "/kit_sheet.png"));
        // Cleared so only the OK sequence is recorded: kill-active on the active page, then OK to
        // each page that was created, in order.
        g_log.clear();
        sheet.GetButton(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"kill:first", "ok:first", "ok:second"}));
    EXPECT_EQ(m_chosen, CString(L"COM3"));
    // Destroying the sheet deleted its navigator.
    EXPECT_EQ(CTestTreeNavigator::s_deleted, 1);
}

// Cancel, Escape and the close box all end with IDCANCEL; the second page is never shown, so only
// the first page gets a cancel.
TEST_F(KitSheet, CancelEscAndCloseBoxEndWithCancelAndApplyNothing) {
    const std::function<void(CXTPPropertySheet&)> ways[] = {
        [](CXTPPropertySheet& s) { s.GetButton(IDCANCEL)->click(); },
        [](CXTPPropertySheet& s) { QTest::keyClick(s.GetWidget(), Qt::Key_Escape); },
        [](CXTPPropertySheet& s) { s.GetWidget()->close(); },
    };
    for (const auto& way : ways) {
        g_log.clear();
        const INT_PTR result =
            Run([&](CXTPPropertySheet& sheet, CFirstPage&, CLoggingPage&) { way(sheet); });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(g_log, std::vector<std::string>{"cancel:first"});
    }
}

// A page that refuses to be left keeps the sheet open on it, for the tree and for OK.
TEST_F(KitSheet, RefusedKillActiveKeepsThePage) {
    // The refused tree change puts the selection back on the first page's item. The first OK is
    // refused too and the sheet stays open. Three kill-active calls are logged before the second
    // OK succeeds, and only the first page, the one created, gets OK.
    const INT_PTR result = Run([](CXTPPropertySheet& sheet, CFirstPage& first, CLoggingPage&) {
        QTreeWidget* tree = Tree(sheet);
        ASSERT_TRUE(tree);
        first.m_allowKill = FALSE;
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
        sheet.GetButton(IDOK)->click();
        EXPECT_TRUE(sheet.GetWidget()->isVisible());
        first.m_allowKill = TRUE;
        sheet.GetButton(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"kill:first", "kill:first", "kill:first", "ok:first"}));
}

}  // namespace
