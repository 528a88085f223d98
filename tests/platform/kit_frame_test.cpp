/*
 * Drives a themed frame window end to end. CTestFrame builds its status bar, command bars, hidden
 * commands, accelerators and docking panes in OnCreate, then restores saved command-bar state over
 * them. On close it saves the command bars and the pane layout to the profile. Its command
 * handlers only append IDs to g_commands, which the tests read to see which commands reached the
 * frame. The KitFrame fixture registers resources and empties both profile sections before each
 * test, so a test's first frame starts from the built state and later frames in that test load
 * what earlier ones saved.
 */
#include "platform/kit/frame_wnd.hpp"

#include "platform/kit/customize.hpp"
#include "platform/kit/docking_pane.hpp"
#include "platform/kit/menu_bar_view.hpp"
#include "platform/kit/paint_manager.hpp"
#include "platform/kit/status_bar.hpp"
#include "platform/kit/status_bar_view.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/win_app.hpp"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One ID ties the string, menu and accelerator resources together: LoadFrame, SetMenu,
// SetAccelerators and the customize pages' AddCategories all look them up by it.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT ID_SYSTEM_SETUP = 32771;
// The first status-bar pane takes this ID; the test checks that pane 0 carries it.
constexpr UINT ID_INDICATOR_BANNER = 1010;
constexpr UINT ID_INDICATOR_SPARE = 1011;

// Markup for the first status-bar pane. It is only parsed because OnCreate calls EnableMarkup
// before SetText, and the markup test parses the same text.
const wchar_t kBanner[] =
    L"<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#FF1700'>\u3000Z</Run>"
    L"<Run Foreground='#0065FF'>e</Run><Run Foreground='Black'>mbrik</Run></Bold></TextBlock>";

// Runs in every SetUp. The accelerator table has 13 entries, the count the empty-profile test
// expects back after loading.
void AddResources() {
    AfxAddStrings(
        {{IDR_MAINFRAME, L"Quorvane\n\nQuorvane\n\n\nQuorvane.Document\nQuorvane.Document"}});
    // The viewer's menu, with Print added to see hidden commands at work.
    AfxAddMenu({IDR_MAINFRAME,
                {rc::Popup(L"&System", {rc::MenuItem(L"Setup", ID_SYSTEM_SETUP),
                                        rc::MenuItem(L"&Print...", ID_FILE_PRINT), rc::Separator(),
                                        rc::MenuItem(L"E&xit", ID_APP_EXIT)}),
                 rc::Popup(L"&Help", {rc::MenuItem(L"&About Varnoth...", ID_APP_ABOUT)})}});
    // Of these commands only ID_FILE_NEW has a handler in CTestFrame, so Ctrl+Z and F6 are used to
    // show that keys bound to unhandled commands add nothing to g_commands.
    AfxAddAccelerators({IDR_MAINFRAME,
                        {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                         {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
                         {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
                         {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
                         {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
                         {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
                         {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
                         {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
                         {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
                         {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
                         {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
                         {FVIRTKEY, VK_F6, ID_NEXT_PANE},
                         {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE}}});
}

// Each handler appends its command ID in dispatch order; tests clear it before the step they check
// and compare whole sequences.
std::vector<UINT> g_commands;

// A frame set up the way the viewer's main frame is.
class CTestFrame : public CXTPFrameWnd {
    DECLARE_DYNCREATE(CTestFrame)
public:
    CXTPStatusBar m_wndStatusBar;
    CXTPDockingPaneManager m_paneManager;
    // Hook that OnCustomize runs after logging; TearDown clears it so a capturing lambda never
    // outlives its test.
    static std::function<void(CTestFrame&)> s_onCustomize;

protected:
    // Any failed step returns -1, which makes LoadFrame in Open fail. The built state (hidden
    // commands, full menus off, accelerators) is set before LoadCommandBars, so a saved profile
    // overrides it and an empty section leaves it, as the last two tests check.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override {
        if (CXTPFrameWnd::OnCreate(lpCreateStruct) == -1)
            return -1;
        if (!m_wndStatusBar.Create(this, 0x56008200, AFX_IDW_STATUS_BAR))
            return -1;
        if (!InitCommandBars())
            return -1;
        CXTPCommandBars* bars = GetCommandBars();
        if (!bars->SetMenu(L"Menu Bar", IDR_MAINFRAME))
            return -1;
        // The theme is global to the paint manager, so TearDown switches it back for later tests.
        CXTPPaintManager::SetCustomTheme(new CXTPOffice2003Theme);
        const UINT hidden[] = {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
        // With full menus off, these stay out of popups until the expand item is used; the count
        // passed must match the array size.
        bars->HideCommands(hidden, 2);
        bars->GetCommandBarsOptions()->bAlwaysShowFullMenus = FALSE;
        bars->GetShortcutManager()->SetAccelerators(IDR_MAINFRAME);
        // Reads the CommandBars section written by an earlier frame's OnClose.
        LoadCommandBars(L"CommandBars");
        m_paneManager.InstallDockingPanes(this);
        m_paneManager.SetCustomTheme(new CXTPDockingPaneOffice2003Theme);
        m_wndStatusBar.EnableMarkup(TRUE);
        // Pane positions 0 and 1 give the banner first and the spare second, the order the test
        // asserts.
        CXTPStatusBarPane* banner = m_wndStatusBar.AddIndicator(ID_INDICATOR_BANNER, 0);
        banner->SetText(kBanner);
        banner->SetStyle(banner->GetStyle() | SBPS_POPOUT);
        // GetItemRect(0).Width() must come back as exactly this value.
        banner->SetWidth(85);
        m_wndStatusBar.AddIndicator(ID_INDICATOR_SPARE, 1);
        CenterWindow();
        return 0;
    }
    // Saves before the base OnClose destroys the window, while the command bars and panes still
    // exist; the layout lands under the DockingPaneLayouts section with the key NormalLayout.
    void OnClose() override {
        SaveCommandBars(L"CommandBars");
        CXTPDockingPaneLayout layout(&m_paneManager);
        m_paneManager.GetLayout(&layout);
        layout.Save(L"NormalLayout");
        CXTPFrameWnd::OnClose();
    }
    void OnSetup() { g_commands.push_back(ID_SYSTEM_SETUP); }
    void OnNew() { g_commands.push_back(ID_FILE_NEW); }
    void OnAbout() { g_commands.push_back(ID_APP_ABOUT); }
    // The hook runs a modal sheet synchronously, so the command handler does not return until that
    // sheet has closed.
    void OnCustomize() {
        g_commands.push_back(XTP_ID_CUSTOMIZE);
        if (s_onCustomize)
            s_onCustomize(*this);
    }
    DECLARE_MESSAGE_MAP()
};

std::function<void(CTestFrame&)> CTestFrame::s_onCustomize;

IMPLEMENT_DYNCREATE(CTestFrame, CXTPFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CXTPFrameWnd)
ON_COMMAND(ID_SYSTEM_SETUP, &CTestFrame::OnSetup)
ON_COMMAND(ID_FILE_NEW, &CTestFrame::OnNew)
ON_COMMAND(ID_APP_ABOUT, &CTestFrame::OnAbout)
ON_COMMAND(XTP_ID_CUSTOMIZE, &CTestFrame::OnCustomize)
END_MESSAGE_MAP()

class KitFrame : public ::testing::Test {
protected:
    // As in MFC, a null entry name removes the whole section, so no state saved by an earlier test
    // reaches this one.
    void SetUp() override {
        AddResources();
        AfxGetApp()->WriteProfileString(L"CommandBars", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"DockingPaneLayouts", nullptr, nullptr);
        g_commands.clear();
    }
    void TearDown() override {
        CTestFrame::s_onCustomize = nullptr;
        CXTPPaintManager::SetTheme(xtpThemeNativeWinXP);
    }

    // LoadFrame runs OnCreate; on failure a non-fatal failure is recorded and nullptr returned,
    // which each caller asserts on. Waiting for activation lets key clicks reach the window.
    static CTestFrame* Open() {
        auto* frame = new CTestFrame;
        if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW)) {
            ADD_FAILURE() << "frame not created";
            return nullptr;
        }
        frame->ShowWindow(SW_SHOW);
        QWidget* w = frame->GetWidget();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return frame;
    }
    // WM_CLOSE runs OnClose and saves state; flushing deferred deletes destroys widgets scheduled
    // with deleteLater before the next frame is opened.
    static void Close(CTestFrame* frame) {
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // QTest::keyClick takes the key and modifiers separately, so the combination is split.
    static void Press(CTestFrame* frame, QKeyCombination keys) {
        QTest::keyClick(frame->GetWidget(), keys.key(), keys.keyboardModifiers());
    }
};

TEST_F(KitFrame, MenuBarComesFromTheMenuResourceAndAcceleratorsWork) {
    CTestFrame* frame = Open();
    ASSERT_TRUE(frame);
    CXTPMenuBar* bar = frame->GetCommandBars()->GetMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetTitle(), CString(L"Menu Bar"));
    kit::MenuBarView* view = bar->GetView();
    ASSERT_TRUE(view);
    // The frame's widget is a QMainWindow; the menu bar view is its menu widget and the status-bar
    // view its status bar.
    auto* main = qobject_cast<QMainWindow*>(frame->GetWidget());
    EXPECT_EQ(main->menuWidget(), view);
    const QList<QAction*> tops = view->actions();
    ASSERT_EQ(tops.size(), 2);
    EXPECT_EQ(tops[0]->text(), "&System");
    EXPECT_EQ(tops[1]->text(), "&Help");

    // Opening System leaves the hidden Print out and offers the expand item.
    QMenu* system = view->Popup(0);
    // Emitting aboutToShow fills the popup without showing it: Setup, separator, Exit, then the
    // expand item, with Print left out while full menus are off.
    Q_EMIT system->aboutToShow();
    QStringList texts;
    for (QAction* a : system->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Setup", "-", "E&xit", kit::MenuBarView::ExpandText()}));
    Q_EMIT system->aboutToHide();
    // The expand item reopens the menu in full.
    system->popup(QPoint(20, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(system));
    // The expand item is the last action; after it the menu reopens with Setup, Print, separator
    // and Exit, four actions with no expand item, and QTRY_VERIFY polls until that holds.
    system->actions().back()->trigger();
    QTRY_VERIFY(system->isVisible() && system->actions().size() == 4);
    EXPECT_EQ(system->actions()[1]->text(), "&Print...");
    system->grab().toImage().save(QStringLiteral(QV_KIT_SHOT_DIR "/kit_menu.png"));
    system->hide();
    // With the option on, a plain show is already full and offers no expand item.
    frame->GetCommandBars()->GetCommandBarsOptions()->bAlwaysShowFullMenus = TRUE;
    Q_EMIT system->aboutToShow();
    EXPECT_EQ(system->actions().size(), 4);
    EXPECT_EQ(system->actions()[1]->text(), "&Print...");
    // Print has no handler here: grayed. Setup runs its handler.
    EXPECT_FALSE(system->actions()[1]->isEnabled());
    system->actions()[0]->trigger();
    EXPECT_EQ(g_commands, std::vector<UINT>{ID_SYSTEM_SETUP});

    // Accelerators run their commands from anywhere in the window; unhandled
    // ones (Ctrl+Z, F6) do nothing.
    g_commands.clear();
    // Only Ctrl+N has a handler, so after three presses g_commands holds just ID_FILE_NEW.
    Press(frame, QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    Press(frame, QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
    Press(frame, QKeyCombination(Qt::Key_F6));
    EXPECT_EQ(g_commands, std::vector<UINT>{ID_FILE_NEW});

    // The context menu ends with Customize, which reaches the frame.
    QMenu context;
    frame->GetCommandBars()->FillContextMenu(context);
    ASSERT_FALSE(context.actions().isEmpty());
    QAction* last = context.actions().back();
    EXPECT_EQ(last->text(), "&Customize...");
    last->trigger();
    // Gives the event loop a moment before the check, so the command can reach OnCustomize even if
    // it is not dispatched inside trigger.
    QTest::qWait(10);
    EXPECT_EQ(g_commands.back(), XTP_ID_CUSTOMIZE);

    // Status bar: banner 85 pixels wide and raised, then the empty pane.
    const CXTPStatusBar& status = frame->m_wndStatusBar;
    // Two panes: the banner with its fixed width and popout style, then the spare with no text.
    ASSERT_EQ(status.GetPaneCount(), 2);
    EXPECT_EQ(status.GetPane(0)->GetID(), ID_INDICATOR_BANNER);
    EXPECT_EQ(status.GetItemRect(0).Width(), 85);
    EXPECT_TRUE(status.GetPane(0)->GetStyle() & SBPS_POPOUT);
    EXPECT_EQ(status.GetPane(1)->GetText(), CString());
    EXPECT_EQ(main->statusBar(), status.GetView());
    EXPECT_EQ(frame->m_paneManager.GetCurrentTheme(), xtpPaneThemeOffice2003);

    // The screenshot of the whole frame.
    auto* central = new QWidget;
    central->setAutoFillBackground(true);
    central->setPalette(QPalette(Qt::white));
    main->setCentralWidget(central);
    main->resize(640, 400);
    QTest::qWait(20);
    const QImage shot = main->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(QV_KIT_SHOT_DIR "/kit_frame.png")));
    Close(frame);
}

TEST_F(KitFrame, ReassignedShortcutIsSavedAndInForceInANewFrame) {
    CTestFrame* frame = Open();
    ASSERT_TRUE(frame);
    // Customize, as the viewer's frame runs it: F2 given to Setup on the keyboard page.
    bool sawSheet = false;
    // Builds the sheet: keyboard and options pages are added, while the commands page comes from
    // the sheet itself, which is why four tabs are expected.
    CTestFrame::s_onCustomize = [&](CTestFrame& f) {
        CXTPCustomizeSheet sheet(f.GetCommandBars());
        CXTPCustomizeKeyboardPage keyboard(&sheet);
        sheet.AddPage(&keyboard);
        keyboard.AddCategories(IDR_MAINFRAME);
        CXTPCustomizeOptionsPage options(&sheet);
        sheet.AddPage(&options);
        CXTPCustomizeCommandsPage* commands = sheet.GetCommandsPage();
        commands->AddCategories(IDR_MAINFRAME);
        commands->InsertAllCommandsCategory();
        commands->InsertBuiltInMenus(IDR_MAINFRAME);
        commands->InsertNewMenuCategory();
        // The first two categories come from the menu popups with their ampersands dropped; the
        // other three follow in insertion order.
        QStringList categories;
        for (const auto& c : commands->GetCategories())
            categories << c.name;
        EXPECT_EQ(categories,
                  (QStringList{"System", "Help", "All Commands", "Built-in Menus", "New Menu"}));

        // Queued before DoModal, so it runs inside the modal loop once the sheet is open. ASSERT_*
        // returns early from this lambda, and Closer's destructor still ends the dialog so DoModal
        // returns instead of blocking the test.
        QTimer::singleShot(0, [&] {
            // Whatever happens below, the sheet closes.
            struct Closer {
                CXTPCustomizeSheet& s;
                ~Closer() { s.EndDialog(IDCANCEL); }
            } closer{sheet};
            QWidget* w = sheet.GetWidget();
            ASSERT_TRUE(w);
            sawSheet = true;
            EXPECT_EQ(w->windowTitle(), "Customize");
            auto* tabs = w->findChild<QTabBar*>("navigatorTabs");
            ASSERT_TRUE(tabs);
            ASSERT_EQ(tabs->count(), 4);
            EXPECT_EQ(tabs->tabText(0), "Toolbars");
            EXPECT_EQ(tabs->tabText(1), "Commands");
            EXPECT_EQ(tabs->tabText(2), "Keyboard");
            EXPECT_EQ(tabs->tabText(3), "Options");
            tabs->setCurrentIndex(2);
            QWidget* page = keyboard.GetWidget();
            ASSERT_TRUE(page && page->isVisible());
            auto* list = page->findChild<QListWidget*>("commands");
            ASSERT_TRUE(list);
            ASSERT_GE(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), "Setup");
            // Select Setup, enter F2 and assign it; the current-keys list then holds that one
            // binding.
            list->setCurrentRow(0);
            page->findChild<QKeySequenceEdit*>("newKey")->setKeySequence(QKeySequence(Qt::Key_F2));
            page->findChild<QPushButton*>("assign")->click();
            auto* keys = page->findChild<QListWidget*>("currentKeys");
            ASSERT_EQ(keys->count(), 1);
            w->grab().toImage().save(QStringLiteral(QV_KIT_SHOT_DIR "/kit_customize_keyboard.png"));
            // Full menus switched on from the options page.
            tabs->setCurrentIndex(3);
            auto* full = options.GetWidget()->findChild<QAbstractButton*>("alwaysShowFullMenus");
            ASSERT_TRUE(full);
            full->click();
            QImage shot = w->grab().toImage();
            shot.save(QStringLiteral(QV_KIT_SHOT_DIR "/kit_customize.png"));
            // The sheet ends with Cancel, yet the shortcut and option are checked as kept
            // afterwards: these pages apply their changes at once rather than on OK.
            sheet.GetButton(IDCANCEL)->click();
        });
        sheet.DoModal();
    };
    // SendMessage dispatches to OnCustomize synchronously, so the whole sheet has run by the next
    // line.
    frame->SendMessage(WM_COMMAND, XTP_ID_CUSTOMIZE);
    EXPECT_TRUE(sawSheet);
    EXPECT_EQ(
        frame->GetCommandBars()->GetShortcutManager()->FindCommand(QKeyCombination(Qt::Key_F2)),
        ID_SYSTEM_SETUP);
    EXPECT_TRUE(frame->GetCommandBars()->GetCommandBarsOptions()->bAlwaysShowFullMenus);
    Close(frame);

    // The profile holds both sections after the close.
    EXPECT_NE(AfxGetApp()->GetProfileInt(L"CommandBars", L"ShortcutCount", -1), UINT(-1));
    EXPECT_FALSE(AfxGetApp()->GetProfileString(L"DockingPaneLayouts", L"NormalLayout").IsEmpty());
    // XDG_CONFIG_HOME points at the test run's temporary directory; concatenating every .ini there
    // checks that both sections reached the files, not only memory.
    QString ini;
    QDirIterator files(qEnvironmentVariable("XDG_CONFIG_HOME"), {"*.ini"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ini += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(ini.contains("[CommandBars]"));
    EXPECT_TRUE(ini.contains("[DockingPaneLayouts]"));
    EXPECT_TRUE(ini.contains("NormalLayout"));

    // A new frame loads the state: F2 runs Setup, the options came back.
    g_commands.clear();
    // OnCreate's LoadCommandBars restores the saved options and shortcuts into the new frame.
    frame = Open();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->GetCommandBars()->GetCommandBarsOptions()->bAlwaysShowFullMenus);
    // F2 now runs Setup while Ctrl+N from the accelerator table still runs New, so both IDs are
    // logged in press order.
    Press(frame, QKeyCombination(Qt::Key_F2));
    Press(frame, QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    EXPECT_EQ(g_commands, (std::vector<UINT>{ID_SYSTEM_SETUP, ID_FILE_NEW}));
    // The menu shows the new shortcut beside Setup.
    QMenu* system = frame->GetCommandBars()->GetMenuBar()->GetView()->Popup(0);
    Q_EMIT system->aboutToShow();
    // The shortcut text follows a tab after the item text.
    EXPECT_EQ(system->actions()[0]->text(), "Setup\tF2");
    Close(frame);
}

TEST_F(KitFrame, EmptyOrMissingProfileKeepsTheBuiltState) {
    // The section exists but holds no saved state, so loading must leave full menus off, all 13
    // accelerators and Print Preview hidden.
    AfxGetApp()->WriteProfileString(L"CommandBars", L"Unrelated", L"x");
    CTestFrame* frame = Open();
    ASSERT_TRUE(frame);
    CXTPCommandBars* bars = frame->GetCommandBars();
    EXPECT_FALSE(bars->GetCommandBarsOptions()->bAlwaysShowFullMenus);
    EXPECT_EQ(bars->GetShortcutManager()->GetAccelerators().size(), 13u);
    EXPECT_TRUE(bars->IsCommandHidden(ID_FILE_PRINT_PREVIEW));
    Close(frame);
}

}  // namespace
