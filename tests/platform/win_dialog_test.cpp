// Dialogs from templates: layout in dialog units, the results of DoModal for
// keys, buttons and the close box, bound controls, and the thread timer
// inside modal loops (dialogs, message boxes, file dialogs); the Save As
// dialog asks before it replaces a file.
#include "platform/win/dialog.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/win/button.hpp"
#include "platform/win/combo_box.hpp"
#include "platform/win/message_box.hpp"
#include "platform/win/property_page.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/timer.hpp"
#include "tests/platform/win_demo.hpp"

using namespace demo;

namespace {

/// Runs `act` on the modal window once one is open (polled from the loop).
void OnModal(std::function<void(QWidget*)> act) {
    // The poll is parented to qApp and checks every 10 ms, because DoModal blocks its caller: the
    // action has to be armed before the dialog opens and then found from inside the modal loop. It
    // stops and schedules its own deletion before running `act`, so it runs only once. That
    // matters because `act` may pump events itself through WaitFor or key presses, and a running
    // timer would fire again on the same modal window.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget* w = ActiveModal()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start(10);
}

/// Runs `act` on the first modal window of type T once one is open; returns
/// the poll, which the caller deletes if T may never come.
template <class T>
QPointer<QTimer> OnModalOf(std::function<void(T*)> act) {
    // Works like OnModal but matches only a modal window that casts to T. It returns a QPointer,
    // which becomes null once the poll has fired and been deleted, so a caller can always delete
    // what it points to safely.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (T* w = qobject_cast<T*>(ActiveModal())) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start(10);
    return poll;
}

// Maps both corners of a dialog-unit rectangle through AfxMapDialogRect and takes the size from
// the mapped corners. Width and height therefore come from the rounded edges, not from rounding cx
// and cy on their own.
QRect Mapped(const DialogTemplate& t, int x, int y, int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    AfxMapDialogRect(t, r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/// A dialog on IDD_BUTTONS whose "More" button ends it with its own id.
class CButtonsDlg : public CDialog {
public:
    CButtonsDlg() : CDialog(IDD_BUTTONS) {}

protected:
    // A command from the "More" button reaches this handler through the message map, so DoModal
    // returns IDC_MORE (1005) rather than IDOK or IDCANCEL.
    void OnMore() { EndDialog(IDC_MORE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CButtonsDlg, CDialog)
ON_COMMAND(IDC_MORE, &CButtonsDlg::OnMore)
END_MESSAGE_MAP()

/// An About box with a default button added in code, without a control id.
class CCodeButtonDlg : public CDialog {
public:
    CCodeButtonDlg() : CDialog(IDD_ABOUTBOX) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The button belongs to the dialog's widget but has no control id, so nothing in the
        // message map can reach it. Only Qt's default-button handling of Enter clicks it. The
        // connection's context is the button, so the lambda is dropped together with it.
        auto* b = new QPushButton(QStringLiteral("Go"), GetWidget());
        b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, b, [this] { EndDialog(42); });
        return TRUE;
    }
};

/// A dialog on IDD_CONTROLS that binds its controls and checks them in
/// OnInitDialog, then ends itself before the loop starts.
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}
    CButton m_radioA, m_radioB;
    CComboBox m_list;
    std::function<void(CControlsDlg&)> check;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_RADIO_A, m_radioA);
        DDX_Control(pDX, IDC_RADIO_B, m_radioB);
        DDX_Control(pDX, IDC_LIST, m_list);
    }
    // The base OnInitDialog runs first, so DDX_Control has already bound the members that `check`
    // inspects.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (check) {
            check(*this);
        }
        // Ending the dialog here, before its loop starts, makes DoModal return IDOK without anyone
        // touching the window.
        EndDialog(IDOK);
        return TRUE;
    }
};

}  // namespace

TEST(WinDialog, DialogUnitsFollowTheTemplateFont) {
    const CSize base = AfxGetDialogBaseUnits(L"MS Shell Dlg", 8);
    QFont f = QApplication::font();
    f.setPointSize(8);
    const QFontMetrics fm(f);
    EXPECT_EQ(base.cy, fm.height());
    // The 52 letters' total advance divided by 26 gives twice the average character width. Then
    // (avg2 + 1) / 2 rounds half up: a total of 312 gives avg2 = 12 and cx = 6.
    const int avg2 = fm.horizontalAdvance(
                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                     26;
    EXPECT_EQ(base.cx, (avg2 + 1) / 2);
    EXPECT_GE(base.cx, 3);
    EXPECT_GE(base.cy, 8);
    // A bigger font makes bigger units.
    const CSize big = AfxGetDialogBaseUnits(L"MS Shell Dlg", 16);
    EXPECT_GT(big.cx, base.cx);
    EXPECT_GT(big.cy, base.cy);

    // x in quarters, y in eighths of the base units, rounded to nearest.
    const DialogTemplate* t = AfxFindDialog(IDD_ABOUTBOX);
    ASSERT_NE(t, nullptr);
    // The cases include odd and negative values, so rounding is covered. With base units of 6 and
    // 13, for example, x = 2 maps to lround(3.0) = 3 and y = 3 maps to lround(4.875) = 5.
    const struct { int x, y; } cases[] = {{0, 0}, {4, 8}, {1, 1}, {2, 3}, {235, 56}, {-4, -8}};
    for (const auto& c : cases) {
        RECT r{0, 0, c.x, c.y};
        AfxMapDialogRect(*t, r);
        // The left and top edges stay at 0, so the mapped right and bottom edges are the pixel
        // width and height.
        EXPECT_EQ(r.right, static_cast<LONG>(std::lround(c.x * base.cx / 4.0))) << c.x;
        EXPECT_EQ(r.bottom, static_cast<LONG>(std::lround(c.y * base.cy / 8.0))) << c.y;
    }
}

TEST(WinDialog, AboutBoxIsLaidOutAsItsTemplateAndSavedAsPng) {
    CDemoApp app;
    CDialog about(IDD_ABOUTBOX);
    const DialogTemplate* t = AfxFindDialog(IDD_ABOUTBOX);
    bool looked = false;
    OnModal([&](QWidget* w) {
        looked = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("About Demo"));
        const QRect client = Mapped(*t, 0, 0, 235, 56);
        EXPECT_EQ(w->size(), client.size());
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        // A label that has a pixmap counts as the icon and any other label counts as the text. If
        // there are more than two labels, the last one of each kind wins.
        for (QLabel* l : w->findChildren<QLabel*>()) {
            (l->pixmap().isNull() ? text : icon) = l;
        }
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(text, nullptr);
        // Only the icon's position is compared with the template. Its size is checked on the
        // pixmap, which is 32 by 32 pixels.
        EXPECT_EQ(icon->geometry().topLeft(), Mapped(*t, 11, 17, 21, 20).topLeft());
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
        EXPECT_EQ(text->geometry(), Mapped(*t, 55, 14, 173, 17));
        EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(text->text(), QStringLiteral("Demo Version 0.1\nA test of the window layer"));
        const QImage shot = w->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral(WIN_TEST_OUTPUT_DIR "/win_about_dialog.png")));
        // Escape ends the modal loop, so the DoModal call below returns IDCANCEL.
        PressKey(w, Qt::Key_Escape);
    });
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    EXPECT_TRUE(looked);
}

TEST(WinDialog, DoModalResultsForKeysButtonsAndTheCloseBox) {
    CDemoApp app;
    struct Case {
        const char* what;
        UINT tmpl;
        std::function<void(QWidget*)> act;
        INT_PTR result;
    };
    // Clicks every push button whose text matches exactly, which is why the "More" button is
    // looked up as "&More", with its mnemonic marker.
    auto button = [](const char* text) {
        return [text](QWidget* w) {
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (b->text() == QLatin1String(text)) {
                    b->click();
                }
            }
        };
    };
    const Case cases[] = {
        {"Esc without buttons", IDD_ABOUTBOX, [](QWidget* w) { PressKey(w, Qt::Key_Escape); },
         IDCANCEL},
        {"Enter without buttons", IDD_ABOUTBOX, [](QWidget* w) { PressKey(w, Qt::Key_Return); },
         IDOK},
        {"close box", IDD_ABOUTBOX, [](QWidget* w) { w->close(); }, IDCANCEL},
        {"Enter presses the default button", IDD_BUTTONS,
         [](QWidget* w) { PressKey(w, Qt::Key_Enter); }, IDOK},
        {"Esc with buttons", IDD_BUTTONS, [](QWidget* w) { PressKey(w, Qt::Key_Escape); },
         IDCANCEL},
        {"Cancel button", IDD_BUTTONS, button("Cancel"), IDCANCEL},
        {"OK button", IDD_BUTTONS, button("OK"), IDOK},
        {"a button of the message map", IDD_BUTTONS, button("&More"), IDC_MORE},
    };
    for (const Case& c : cases) {
        // A new poll is armed before each DoModal. The check after each case that no modal is left
        // keeps the next poll from picking up a window left over from the previous case.
        OnModal(c.act);
        if (c.tmpl == IDD_BUTTONS) {
            CButtonsDlg dlg;
            EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        } else {
            CDialog dlg(c.tmpl);
            EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        }
        EXPECT_EQ(ActiveModal(), nullptr) << c.what;
    }
    // The dialog built in code has no OK button, so Enter here has to reach the Qt default button
    // that ends the dialog with 42.
    OnModal([](QWidget* w) { PressKey(w, Qt::Key_Return); });
    CCodeButtonDlg coded;
    EXPECT_EQ(coded.DoModal(), 42);  // Enter pressed the default button
    // No such template, or a control of an unknown class: -1.
    CDialog none(999);
    EXPECT_EQ(none.DoModal(), -1);
    CDialog broken(IDD_BROKEN);
    EXPECT_EQ(broken.DoModal(), -1);
}

TEST(WinDialog, BoundControlsActLikeDesktopControls) {
    CDemoApp app;
    CControlsDlg dlg;
    bool checked = false;
    // An ASSERT inside this lambda returns only from the lambda. The dialog still ends, and
    // `checked` shows that the lambda ran.
    dlg.check = [&](CControlsDlg& d) {
        checked = true;
        ASSERT_NE(d.m_list.GetSafeHwnd(), nullptr);
        EXPECT_EQ(d.m_list.GetCount(), 0);
        EXPECT_EQ(d.m_list.AddString(L"COM3"), 0);
        EXPECT_EQ(d.m_list.AddString(L"COM1"), 1);
        EXPECT_EQ(d.m_list.GetCurSel(), CB_ERR);  // adding selects nothing
        EXPECT_EQ(d.m_list.SetCurSel(1), 1);
        CString text;
        d.m_list.GetLBText(d.m_list.GetCurSel(), text);
        EXPECT_EQ(text, CString(L"COM1"));
        // Index 5 is past the two strings, so the selection fails with CB_ERR.
        EXPECT_EQ(d.m_list.SetCurSel(5), CB_ERR);
        d.m_list.ResetContent();
        EXPECT_EQ(d.m_list.GetCount(), 0);
        EXPECT_EQ(d.m_list.GetCurSel(), CB_ERR);

        // Automatic radio buttons of one group exclude each other.
        d.m_radioA.SetCheck(BST_CHECKED);
        EXPECT_EQ(d.m_radioA.GetCheck(), BST_CHECKED);
        // Both radio buttons are in one group, so checking B clears A.
        d.m_radioB.SetCheck(BST_CHECKED);
        EXPECT_EQ(d.m_radioA.GetCheck(), BST_UNCHECKED);
        d.m_radioB.SetCheck(BST_UNCHECKED);
        EXPECT_EQ(d.m_radioB.GetCheck(), BST_UNCHECKED);
        d.m_radioB.EnableWindow(FALSE);
        EXPECT_FALSE(d.m_radioB.IsWindowEnabled());

        // Group boxes, labels and the list sit where the template puts them.
        const DialogTemplate* t = d.GetTemplate();
        const auto boxes = d.GetWidget()->findChildren<QGroupBox*>();
        // There are exactly two group boxes, and boxes[0] is taken as the first in findChildren
        // order.
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0]->title(), QStringLiteral(" Interface "));
        EXPECT_EQ(boxes[0]->geometry(), Mapped(*t, 7, 7, 223, 27));
        // Only the list's position and width are compared with the template. Its height is left
        // out.
        EXPECT_EQ(d.m_list.GetWidget()->geometry().topLeft(), Mapped(*t, 15, 60, 63, 13).topLeft());
        EXPECT_EQ(d.m_list.GetWidget()->width(), Mapped(*t, 15, 60, 63, 13).width());
        EXPECT_EQ(d.m_radioA.GetWidget()->geometry(), Mapped(*t, 17, 20, 62, 10));
        // The list is filled and selected again after ResetContent emptied it, so the saved
        // picture shows a chosen entry.
        d.m_list.AddString(L"COM3");
        d.m_list.SetCurSel(0);
        d.m_radioA.SetCheck(BST_CHECKED);
        EXPECT_TRUE(d.GetWidget()->grab().save(
            QStringLiteral(WIN_TEST_OUTPUT_DIR "/win_controls_dialog.png")));
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);  // ended inside OnInitDialog
    EXPECT_TRUE(checked);
    EXPECT_EQ(dlg.m_list.GetSafeHwnd(), nullptr);  // unbound once the dialog is gone
}

TEST(WinTimer, TicksGoOnInsideModalDialogsMessageBoxesAndFileDialogs) {
    CDemoApp app;
    app.realMessageBoxes = true;
    bool ran = false;
    app.script = [&] {
        ran = true;
        // About box opened by a command.
        int start = g_ticks;
        OnModal([&](QWidget* w) {
            EXPECT_TRUE(WaitFor([&] { return g_ticks >= start + 3; }));
            PressKey(w, Qt::Key_Escape);
        });
        // SendMessage is synchronous, so the About box's whole modal loop runs inside this call
        // before the log is checked.
        AfxGetMainWnd()->SendMessage(WM_COMMAND, ID_OPEN_ABOUT);
        EXPECT_TRUE(Logged("about:" + std::to_string(IDCANCEL)));

        // The framework's message box, with the application's name.
        start = g_ticks;
        OnModal([&](QWidget* w) {
            // The framework message box takes the application's name as its title.
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Quorvane"));
            EXPECT_TRUE(WaitFor([&] { return g_ticks >= start + 3; }));
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(AfxMessageBox(L"Save?", MB_YESNOCANCEL), IDNO);

        // The framework's file dialog, cancelled.
        start = g_ticks;
        OnModal([&](QWidget* w) {
            EXPECT_NE(qobject_cast<QFileDialog*>(w), nullptr);
            EXPECT_TRUE(WaitFor([&] { return g_ticks >= start + 3; }));
            qobject_cast<QDialog*>(w)->reject();
        });
        CString name;
        // The qualified call skips CDemoApp's override, which answers from promptAnswers, so the
        // real file dialog opens. Cancelling it returns FALSE.
        EXPECT_FALSE(app.CWinApp::DoPromptFileName(name, 0, 0, TRUE, nullptr));
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_TRUE(ran);
}

TEST(WinFileDialog, SaveAsAsksBeforeReplacingAnExistingFile) {
    CDemoApp app;
    // The temporary directory and the file in it are removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("existing.qv"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // "No" is tried first because it leaves the file in place, so the "Yes" pass still finds a
    // file to replace.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        bool asked = false;
        QPointer<QTimer> question;
        // The file dialog's action arms a second poll for the question, and then accepts. The
        // question opens as a modal inside accept(), and the inner poll answers it from that
        // nested loop.
        OnModalOf<QFileDialog>([&](QFileDialog* fd) {
            question = OnModalOf<QMessageBox>([&](QMessageBox* box) {
                asked = true;
                EXPECT_TRUE(box->text().contains(QStringLiteral("existing.qv")))
                    << box->text().toStdString();
                box->button(answer)->click();
            });
            // The proposed name; the question runs inside. (QDialog's accept
            // is the public one; the dialog's own override runs.)
            static_cast<QDialog*>(fd)->accept();
            // After "No" the file dialog is still open, so it is rejected here. After "Yes",
            // accept() has already closed it.
            if (fd->isVisible()) {
                fd->reject();  // No keeps the file dialog open
            }
        });
        CString name(existing.toStdWString());
        const BOOL chosen = app.CWinApp::DoPromptFileName(name, 0, 0, FALSE, nullptr);
        // If the question never came, this deletes the poll that is still waiting. If the poll
        // already fired and was deleted, the QPointer is null and the delete does nothing.
        delete question.data();
        EXPECT_TRUE(asked) << answer;
        // Only the "Yes" answer chooses the name. With either answer the proposed name comes back
        // unchanged.
        EXPECT_EQ(chosen != FALSE, answer == QMessageBox::Yes) << answer;
        EXPECT_EQ(QString::fromStdWString(name), existing) << answer;
    }
}

TEST(WinTimer, AProcedureThatOpensADialogIsReenteredInsideIt) {
    CDemoApp app;
    int nestedTicks = 0;
    app.script = [&] {
        bool opened = false;
        // The timer procedure calls g_onTick with g_tickDepth set to its nesting level. The first
        // tick at level 1 opens a modal dialog inside the procedure. Ticks that arrive inside that
        // dialog come in at level 2 and are counted. The `opened` flag keeps later level-1 ticks
        // from opening another dialog.
        g_onTick = [&] {
            if (g_tickDepth == 1 && !opened) {
                opened = true;
                OnModal([&](QWidget* w) {
                    EXPECT_TRUE(WaitFor([&] { return nestedTicks >= 3; }));
                    PressKey(w, Qt::Key_Escape);
                });
                CDialog about(IDD_ABOUTBOX);
                about.DoModal();
            } else if (g_tickDepth == 2) {
                ++nestedTicks;
            }
        };
        // The wait lasts until the dialog has been opened and closed again and at least three
        // nested ticks have been seen.
        EXPECT_TRUE(
            WaitFor([&] { return opened && ActiveModal() == nullptr && nestedTicks >= 3; }));
        // The hook is cleared before the script's stack frame ends, because it captures `opened`
        // and `nestedTicks` by reference.
        g_onTick = nullptr;
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_GE(nestedTicks, 3);
    // The level-2 branch opens nothing, so no tick goes deeper than two levels.
    EXPECT_EQ(g_maxTickDepth, 2);
}

TEST(WinTimer, KilledTimersStopAndStartFailsWithoutAProcedure) {
    // The timer procedure is a lambda without captures, which is how it converts to a function
    // pointer. So it counts through a static and not through a local.
    static int fired = 0;
    fired = 0;
    const UINT_PTR id = ::SetTimer(nullptr, 0, 10, [](HWND, UINT msg, UINT_PTR, DWORD) {
        EXPECT_EQ(msg, WM_TIMER);
        ++fired;
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitFor([] { return fired >= 2; }));
    EXPECT_TRUE(::KillTimer(nullptr, id));
    const int after = fired;
    // Events are pumped once more after the kill, and the count must not move.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, after);
    // The id is gone after the first kill, so a second kill fails.
    EXPECT_FALSE(::KillTimer(nullptr, id));
    // With no window and no procedure there is nothing to deliver ticks to, so SetTimer returns 0.
    EXPECT_EQ(::SetTimer(nullptr, 0, 10, nullptr), 0u);
}

TEST(WinResources, AppIconHasFourSizesInFullColour) {
    CDemoApp app;
    const QIcon icon = AfxLoadIconQt(IDR_MAINFRAME);
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    // Each drawn size is 32-bit ARGB with a transparent corner and an opaque centre.
    for (int px : {16, 32, 48, 64}) {
        const QImage img = AfxDrawArtwork(L"quorvane", px);
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);              // transparent corner
        EXPECT_EQ(qAlpha(img.pixel(px / 2, px / 2)), 255);  // opaque middle
    }
    EXPECT_TRUE(AfxDrawArtwork(L"quorvane", 64)
                    .save(QStringLiteral(WIN_TEST_OUTPUT_DIR "/win_app_icon_64.png")));
    // Field 5 of the main resource string is the document type name. An empty field (index 1) and
    // an index past the last field (9) both give an empty string.
    EXPECT_EQ(AfxExtractSubString(AfxLoadString(IDR_MAINFRAME), 5), CString(L"Quorvane.Document"));
    EXPECT_EQ(AfxExtractSubString(AfxLoadString(IDR_MAINFRAME), 1), CString());
    EXPECT_EQ(AfxExtractSubString(AfxLoadString(IDR_MAINFRAME), 9), CString());
    CString s;
    // A string id that is not present makes LoadString return false.
    EXPECT_FALSE(s.LoadString(4242));
    // Accelerator flags become Qt modifiers: FSHIFT becomes Shift and FALT becomes Alt. A virtual
    // key with no flags maps to the key alone.
    EXPECT_EQ(AfxAccelToKeySequence({FVIRTKEY | FSHIFT, VK_DELETE, 0}),
              QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    EXPECT_EQ(AfxAccelToKeySequence({FVIRTKEY | FALT, VK_BACK, 0}),
              QKeySequence(Qt::ALT | Qt::Key_Backspace));
    EXPECT_EQ(AfxAccelToKeySequence({FVIRTKEY, VK_F6, 0}), QKeySequence(Qt::Key_F6));
}

namespace {

/// A page on IDD_CONTROLS that binds its list and counts its steps.
class CDemoPage : public CPropertyPage {
public:
    CDemoPage() : CPropertyPage(IDD_CONTROLS) {}
    CComboBox m_list;
    int oks = 0;
    // Counts calls, so the host can check that OnApply reached OnOK exactly once.
    void OnOK() override { ++oks; }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CPropertyPage::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_LIST, m_list);
    }
};

/// A dialog without a resource template that puts a page into itself.
class CHostDlg : public CDialog {
public:
    CDemoPage page;
    bool checked = false;

protected:
    // The page's caption comes from its IDD_CONTROLS template. CreatePage builds the page as a
    // child widget of the host, not as a window of its own, and binds the page's list on the way.
    // The title checked here is the caption of the template built in code.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        checked = true;
        EXPECT_EQ(page.GetCaption(), CString(L"Communication"));
        EXPECT_TRUE(page.CreatePage(this));
        EXPECT_EQ(page.GetWidget()->parentWidget(), GetWidget());
        EXPECT_FALSE(page.GetWidget()->isWindow());
        EXPECT_NE(page.m_list.GetSafeHwnd(), nullptr);  // bound by its OnInitDialog
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_TRUE(page.OnApply());
        EXPECT_EQ(page.oks, 1);
        EXPECT_EQ(GetWidget()->windowTitle(), QStringLiteral("Sheet"));
        // Ending inside OnInitDialog returns IDOK before the modal loop runs.
        EndDialog(IDOK);
        return TRUE;
    }
};

}  // namespace

TEST(WinDialog, APageIsBuiltAsAChildOfADialogWithoutResourceTemplate) {
    CDemoApp app;
    CHostDlg host;
    // This template exists only in code. Its caption and size are in dialog units, and
    // InitModalIndirect hands it to the dialog before DoModal, in place of a resource id.
    DialogTemplate sheet;
    sheet.caption = L"Sheet";
    sheet.cx = 300;
    sheet.cy = 200;
    host.InitModalIndirect(sheet);
    EXPECT_EQ(host.DoModal(), IDOK);
    EXPECT_TRUE(host.checked);
    // The page's window was a child of the host, so it is gone once the host's DoModal returns.
    EXPECT_EQ(host.page.GetSafeHwnd(), nullptr);  // went with its sheet
}
