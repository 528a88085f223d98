// The main frame as the document template makes it: caption, menu bar,
// shortcuts, hidden commands, status-bar banner; and the About box.
#include "app/main_frm.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/quorvane.hpp"
#include "app/resource.h"
#include "framework/gui_io_service.hpp"
#include "platform/kit/paint_manager.hpp"
#include "platform/kit/status_bar.hpp"

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = static_cast<CMainFrame*>(RUNTIME_CLASS(CMainFrame)->CreateObject());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    }
    void TearDown() override { frame->DestroyWindow(); }  // deletes the frame

    CMainFrame* frame = nullptr;
};

TEST_F(FrameTest, CaptionIsTheApplicationTitle) {
    EXPECT_EQ(frame->GetWidget()->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_EQ(frame->GetStyle() & FWS_ADDTOTITLE, 0u);
    EXPECT_EQ(frame->GetStyle(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

TEST_F(FrameTest, StatusBarShowsTheBannerAndAnEmptyPane) {
    CXTPStatusBar& bar = frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetPaneCount(), 2);
    EXPECT_TRUE(bar.IsMarkupEnabled());
    CXTPStatusBarPane* banner = bar.GetPane(0);
    EXPECT_EQ(banner->GetID(), static_cast<UINT>(ID_INDICATOR_BANNER));
    EXPECT_EQ(banner->GetText(),
              L"<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#FF1700'>\u3000Z</Run>"
              L"<Run Foreground='#0065FF'>e</Run><Run Foreground='Black'>mbrik</Run></Bold>"
              L"</TextBlock>");
    EXPECT_EQ(banner->GetWidth(), 85);
    EXPECT_NE(banner->GetStyle() & SBPS_POPOUT, 0u);
    CXTPStatusBarPane* spare = bar.GetPane(1);
    EXPECT_EQ(spare->GetID(), static_cast<UINT>(ID_INDICATOR_SPARE));
    EXPECT_TRUE(spare->GetText().empty());
    EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(AFX_IDW_STATUS_BAR));
}

TEST_F(FrameTest, CommandBarsHoldTheMenuShortcutsAndTheme) {
    CXTPCommandBars* bars = frame->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(bars->GetMenuBar(), nullptr);
    EXPECT_EQ(bars->GetMenuBar()->GetMenuId(), static_cast<UINT>(IDR_MAINFRAME));
    EXPECT_EQ(bars->GetMenuBar()->GetTitle(), L"Menu Bar");
    EXPECT_TRUE(bars->IsCommandHidden(ID_FILE_PRINT));
    EXPECT_TRUE(bars->IsCommandHidden(ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(bars->IsCommandHidden(ID_SYSTEM_SETUP));
    EXPECT_FALSE(bars->GetCommandBarsOptions()->bAlwaysShowFullMenus);
    EXPECT_EQ(XTPPaintManager()->BaseTheme(), xtpThemeOffice2003);
    EXPECT_EQ(frame->m_paneManager.GetCurrentTheme(), xtpPaneThemeOffice2003);

    CXTPShortcutManager* keys = bars->GetShortcutManager();
    EXPECT_EQ(keys->GetAccelerators().size(), 13u);
    EXPECT_EQ(keys->FindCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_N)), ID_FILE_NEW);
    EXPECT_EQ(keys->FindCommand(QKeyCombination(Qt::AltModifier, Qt::Key_Backspace)), ID_EDIT_UNDO);
    EXPECT_EQ(keys->FindCommand(QKeyCombination(Qt::ShiftModifier, Qt::Key_F6)), ID_PREV_PANE);

    // The frame offers the kit's Customize command.
    EXPECT_TRUE(bars->IsCommandHandled(XTP_ID_CUSTOMIZE));
}

TEST(TimerProc, DropsWhatAHandlerThrowsAndRunsTheRestAtTheNextTick) {
    for (int i = 0; i < 3; ++i) {
        IoServiceTimerProc(nullptr, WM_TIMER, 0, 0);  // whatever earlier tests left
    }
    std::vector<int> ran;
    gui_io_service.post([&] { ran.push_back(1); });
    gui_io_service.post([] { throw std::runtime_error("a reaction failed"); });
    gui_io_service.post([&] { ran.push_back(3); });
    // Posted between two ticks, so due at the second: the first runs none.
    IoServiceTimerProc(nullptr, WM_TIMER, 0, 0);
    EXPECT_TRUE(ran.empty());
    // The throw ends this run early and stays inside the procedure...
    EXPECT_NO_THROW(IoServiceTimerProc(nullptr, WM_TIMER, 0, 0));
    EXPECT_EQ(ran, (std::vector<int>{1}));
    // ... and the next tick runs what is left.
    IoServiceTimerProc(nullptr, WM_TIMER, 0, 0);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(AboutBox, ShowsTheIconAndVersionAndClosesWithEscape) {
    // What the box shows is noted here and checked once the modal loop has
    // ended; the poll always ends the loop, so a box that is missing, late
    // or deaf to Escape fails the test instead of hanging it.
    struct Seen {
        bool box = false;
        QString title;
        bool text = false;
        bool icon = false;
        bool escape_closed = true;
    } seen;
    QPointer<QWidget> box;
    int polls = 0;
    QTimer poll;  // on this stack: it cannot fire into a later test
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++polls;
        if (box != nullptr) {
            if (box->isVisible()) {  // still open a poll after Escape
                seen.escape_closed = false;
                if (auto* dialog = qobject_cast<QDialog*>(box.data())) {
                    dialog->done(QDialog::Rejected);
                }
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (polls > 250) {  // five seconds without a box: end whatever is open
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
                        dialog->done(QDialog::Rejected);
                    }
                }
            }
            return;
        }
        box = modal;
        seen.box = true;
        seen.title = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            seen.text =
                seen.text || label->text().startsWith(QStringLiteral("Varnoth Version 0.1"));
            seen.icon = seen.icon || !label->pixmap().isNull();
        }
        modal->grab().save(QStringLiteral(QV_APP_OUT_DIR "/about_box.png"), "PNG");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    poll.start();
    theApp.OnAppAbout();
    poll.stop();

    ASSERT_TRUE(seen.box);
    EXPECT_EQ(seen.title, QStringLiteral("About Varnoth"));
    EXPECT_TRUE(seen.text);
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(seen.escape_closed);
}

}  // namespace
