// The application, document/view, frame, command routing, archive and
// profile of the window layer, driven through a small demo application.
#include "platform/win/win_app.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/win/archive.hpp"
#include "platform/win/message_box.hpp"
#include "platform/win/recent_file_list.hpp"
#include "tests/platform/win_demo.hpp"

using namespace demo;

// Paths print as text when an expectation fails.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

CDemoFrame* MainFrame() {
    return static_cast<CDemoFrame*>(AfxGetMainWnd());
}
CDemoDoc* ActiveDoc() {
    return MainFrame() != nullptr ? static_cast<CDemoDoc*>(MainFrame()->GetActiveDocument())
                                  : nullptr;
}
CDemoView* ActiveView() {
    return MainFrame() != nullptr ? static_cast<CDemoView*>(MainFrame()->GetActiveView()) : nullptr;
}
QString Q(const CString& s) {
    return QString::fromStdWString(s);
}
std::string Cmd(const char* who, UINT id) {
    return std::string(who) + ":" + std::to_string(id);
}

QString ProfilePath() {
    QSettings s(QSettings::IniFormat, QSettings::UserScope,
                QStringLiteral("Local AppWizard-Generated Applications"),
                QStringLiteral("Quorvane"));
    return s.fileName();
}

void ClearProfile() {
    QFile::remove(ProfilePath());
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(WinApp, StartsWithNewShowsTheFrameAndTicksUntilClosed) {
    ClearProfile();
    CDemoApp app;
    bool checked = false;
    app.script = [&] {
        ASSERT_NE(MainFrame(), nullptr);
        QWidget* w = MainFrame()->GetWidget();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Quorvane"));  // no FWS_ADDTOTITLE
        EXPECT_FALSE(w->windowIcon().isNull());
        EXPECT_EQ(MainFrame()->sizeAtCreate, QSize(800, 600));
        ASSERT_NE(ActiveDoc(), nullptr);
        EXPECT_EQ(ActiveDoc()->newCount, 1);
        ASSERT_NE(ActiveView(), nullptr);
        EXPECT_EQ(ActiveView()->initialUpdates, 1);
        EXPECT_TRUE(ActiveView()->m_chartA.subclassed);
        EXPECT_TRUE(ActiveView()->m_chartB.subclassed);
        EXPECT_TRUE(WaitFor([] { return g_ticks >= 3; }));
        checked = true;
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(app.shown);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);  // closed and destroyed
    EXPECT_STREQ(app.m_pszAppName, L"Quorvane");
    EXPECT_EQ(Q(app.m_pszRegistryKey), QStringLiteral("Local AppWizard-Generated Applications"));
    EXPECT_TRUE(app.messages.empty());
}

TEST(WinApp, CommandsRouteViewDocumentFrameApplicationAndUnhandledDoNothing) {
    CDemoApp app;
    app.script = [&] {
        CDemoFrame* frame = MainFrame();
        struct Case {
            UINT id;
            bool handled;
            std::string entry;
        };
        const Case cases[] = {
            {ID_VIEW_CMD, true, Cmd("view", ID_VIEW_CMD)},
            {ID_DOC_CMD, true, Cmd("doc", ID_DOC_CMD)},
            {ID_FRAME_CMD, true, Cmd("frame", ID_FRAME_CMD)},
            {ID_APP_CMD, true, Cmd("app", ID_APP_CMD)},
            {ID_SHARED_CMD, true, "view:shared"},  // the view comes before the app
            {ID_NOBODY_CMD, false, ""},
            {ID_EDIT_UNDO, false, ""},
        };
        for (const Case& c : cases) {
            Log().clear();
            EXPECT_EQ(frame->SendMessage(WM_COMMAND, c.id) != 0, c.handled) << c.id;
            if (c.handled) {
                EXPECT_EQ(Log(), std::vector<std::string>{c.entry}) << c.id;
            } else {
                EXPECT_TRUE(Log().empty()) << c.id;
            }
        }
        // Asking without handling: the handler is named, nothing runs.
        Log().clear();
        AFX_CMDHANDLERINFO info;
        EXPECT_TRUE(frame->OnCmdMsg(ID_DOC_CMD, CN_COMMAND, nullptr, &info));
        EXPECT_EQ(info.pTarget, ActiveDoc());
        EXPECT_FALSE(frame->OnCmdMsg(ID_NOBODY_CMD, CN_COMMAND, nullptr, &info));
        EXPECT_TRUE(Log().empty());

        // Menus and accelerators come from the resources and route the same way.
        auto* mw = qobject_cast<QMainWindow*>(frame->GetWidget());
        ASSERT_NE(mw, nullptr);
        QStringList titles;
        for (QAction* a : mw->menuBar()->actions()) {
            titles << a->text();
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("&System"), QStringLiteral("&Help")}));
        QAction* setup = mw->menuBar()->actions().front()->menu()->actions().front();
        EXPECT_EQ(setup->text(), QStringLiteral("Setup"));
        setup->trigger();
        EXPECT_TRUE(Logged(Cmd("app", ID_APP_CMD)));
        int accelerators = 0;
        for (QAction* a : mw->actions()) {
            if (a->property("win_accel_cmd").toUInt() == ID_FILE_NEW) {
                EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
                const int before = ActiveDoc()->newCount;
                a->trigger();  // Ctrl+N: New on the same document
                EXPECT_EQ(ActiveDoc()->newCount, before + 1);
                EXPECT_EQ(ActiveView()->initialUpdates, 2);
            }
            if (a->property("win_accel_cmd").isValid()) {
                ++accelerators;
            }
        }
        EXPECT_EQ(accelerators, 4);
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
}

TEST(WinApp, UpdateAllViewsReachesOnUpdateAtOnceExceptTheSender) {
    CDemoApp app;
    app.script = [&] {
        CDemoDoc* doc = ActiveDoc();
        CDemoView* view = ActiveView();
        view->updates.clear();
        doc->UpdateAllViews(nullptr, 8001, reinterpret_cast<CObject*>(std::intptr_t{-1}));
        doc->UpdateAllViews(nullptr, 8000, nullptr);
        doc->UpdateAllViews(view, 8002, reinterpret_cast<CObject*>(std::intptr_t{7}));
        const std::vector<std::pair<LPARAM, std::intptr_t>> expected = {{8001, -1}, {8000, 0}};
        EXPECT_EQ(view->updates, expected);
        POSITION pos = doc->GetFirstViewPosition();
        EXPECT_EQ(doc->GetNextView(pos), view);
        EXPECT_EQ(pos, nullptr);
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
}

TEST(WinApp, FormControlsFollowTheViewsClientArea) {
    CDemoApp app;
    app.script = [&] {
        CDemoView* view = ActiveView();
        MainFrame()->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE);
        ASSERT_TRUE(WaitFor([&] {
            CRect rc;
            view->GetClientRect(&rc);
            return rc.Width() > 800;
        }));
        EXPECT_GT(view->sizeCalls, 0);
        CRect rc;
        view->GetClientRect(&rc);
        const int a = static_cast<int>((rc.Height() - 24) * 0.7);
        const QRect upper = view->m_chartA.GetWidget()->geometry();
        const QRect lower = view->m_chartB.GetWidget()->geometry();
        EXPECT_EQ(upper, QRect(8, 8, rc.Width() - 16, a));
        EXPECT_EQ(lower, QRect(8, a + 7, rc.Width() - 16, rc.Height() - a - 16));
        EXPECT_EQ(view->GetExStyle() & WS_EX_CLIENTEDGE, 0u);  // PreCreateWindow took it off
        // Controls made from the template can be found and named.
        EXPECT_EQ(view->GetDlgItem(IDC_CHART_B), &view->m_chartB);
        EXPECT_EQ(view->m_chartA.GetDlgCtrlID(), IDC_CHART_A);
        // A size below the margins is passed on and clamped by the window.
        view->m_chartA.SetWindowPos(nullptr, 8, 8, -5, -9, SWP_NOZORDER);
        EXPECT_EQ(view->m_chartA.GetWidget()->size(), QSize(0, 0));
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
}

TEST(WinApp, SaveAndOpenGoThroughTheArchiveAndTheRecentFileList) {
    ClearProfile();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.qv"));
    const QString second = dir.filePath(QStringLiteral("second.qv"));
    CDemoApp app;
    app.script = [&] {
        CDemoDoc* doc = ActiveDoc();
        CDemoView* view = ActiveView();
        doc->m_value = 42;
        doc->m_text = L"forty-two";
        // Save without a path asks for one (Save As).
        app.promptAnswers = {first};
        EXPECT_TRUE(MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE));
        EXPECT_EQ(Q(doc->GetPathName()), first);
        EXPECT_EQ(Q(doc->GetTitle()), QStringLiteral("first.qv"));
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.size(), 4 + 4 + 2 * 9);
        f.close();
        // Save to the file the document wrote itself writes without asking.
        doc->m_value = 43;
        app.saveAsPrompts.clear();
        EXPECT_TRUE(MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE));
        EXPECT_TRUE(app.saveAsPrompts.empty());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(4), QByteArray("\x2b\0\0\0", 4));
        f.close();
        // Save As writes a second file and takes its name.
        app.promptAnswers = {second};
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
        EXPECT_EQ(Q(doc->GetTitle()), QStringLiteral("second.qv"));

        // Open reads the first file back, keeps the document and reruns the
        // view's initial update.
        doc->m_value = 0;
        doc->m_text.clear();
        const int updatesBefore = view->initialUpdates;
        app.promptAnswers = {first};
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
        EXPECT_EQ(ActiveDoc(), doc);
        EXPECT_EQ(doc->m_value, 43);
        EXPECT_EQ(Q(doc->m_text), QStringLiteral("forty-two"));
        EXPECT_EQ(Q(doc->GetTitle()), QStringLiteral("first.qv"));
        EXPECT_EQ(view->initialUpdates, updatesBefore + 1);
        EXPECT_EQ(doc->newCount, 1);  // Open is not New

        ASSERT_NE(app.m_pRecentFileList, nullptr);
        EXPECT_EQ(Q((*app.m_pRecentFileList)[0]), first);
        EXPECT_EQ(Q((*app.m_pRecentFileList)[1]), second);
        EXPECT_TRUE((*app.m_pRecentFileList)[2].empty());

        // A file that cannot be opened is reported and leaves the document
        // as it was.
        app.messages.clear();
        app.promptAnswers = {dir.filePath(QStringLiteral("missing.qv"))};
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
        EXPECT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(ActiveDoc(), doc);
        EXPECT_EQ(Q(doc->GetPathName()).toStdString(), first.toStdString());
        EXPECT_EQ(doc->m_value, 43);
        // A file that Serialize cannot read is reported; the half-read
        // contents are dropped for a new document.
        QFile bad(dir.filePath(QStringLiteral("bad.qv")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray("\x07\0\0\0\xff\xff", 6));  // a number, then a cut string
        bad.close();
        app.messages.clear();
        app.promptAnswers = {bad.fileName()};
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
        EXPECT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(ActiveDoc(), doc);
        EXPECT_TRUE(doc->GetPathName().empty());
        EXPECT_EQ(doc->newCount, 2);
        EXPECT_EQ(doc->m_value, 0);
        // Cancelling the file dialog does nothing.
        app.messages.clear();
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
        EXPECT_TRUE(app.messages.empty());
        EXPECT_EQ(Q((*app.m_pRecentFileList)[0]), first);
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    ASSERT_TRUE(QFile::exists(second));
}

// A document that, like the viewer's, writes nothing: Save of a file it only
// opened would empty that file.
TEST(WinDocument, SaveAsksBeforeReplacingAFileTheDocumentDidNotWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.qv"));
    const QByteArray bytes("\xFF\xD8\xFF\xE0 not the document's", 23);
    WriteAll(photo, bytes);
    CDemoApp app;
    CDocument doc;
    doc.m_bAutoDelete = FALSE;
    // Opened the way the document template opens a file.
    ASSERT_TRUE(doc.OnOpenDocument(photo.toStdWString().c_str()));
    doc.SetPathName(photo.toStdWString().c_str(), FALSE);

    // Save asks like Save As, proposing the opened file; cancelled, the
    // file stays whole.
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(app.saveAsPrompts, std::vector<QString>{photo});
    EXPECT_EQ(ReadAll(photo), bytes);
    EXPECT_EQ(Q(doc.GetPathName()), photo);

    // Answered with a new name, it writes the (empty) document there.
    app.saveAsPrompts.clear();
    app.promptAnswers = {fresh};
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(app.saveAsPrompts.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
    EXPECT_EQ(Q(doc.GetPathName()), fresh);
    EXPECT_EQ(ReadAll(photo), bytes);

    // That file is the document's own: Save rewrites it without asking.
    app.saveAsPrompts.clear();
    WriteAll(fresh, "changed meanwhile");
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_TRUE(app.saveAsPrompts.empty());
    EXPECT_EQ(QFileInfo(fresh).size(), 0);

    // Opened again, it is an opened file like any other.
    WriteAll(fresh, "changed meanwhile");
    ASSERT_TRUE(doc.OnOpenDocument(fresh.toStdWString().c_str()));
    doc.SetPathName(fresh.toStdWString().c_str(), FALSE);
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(app.saveAsPrompts, std::vector<QString>{fresh});
    EXPECT_EQ(ReadAll(fresh), QByteArray("changed meanwhile"));
    EXPECT_TRUE(app.messages.empty());
}

TEST(WinApp, SaveAfterOpenFromTheMenuTheRecentListOrTheCommandLineAsksFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("opened.qv"));
    // A file the demo document reads, with bytes after what it reads that a
    // silent save would drop.
    CArchive ar(CArchive::store);
    ar << std::int32_t{7} << CString(L"seven");
    QByteArray bytes(reinterpret_cast<const char*>(ar.Buffer().data()),
                     static_cast<qsizetype>(ar.Buffer().size()));
    bytes += "trailer";
    WriteAll(path, bytes);

    enum class Route { Menu, RecentList, CommandLine };
    for (Route route : {Route::Menu, Route::RecentList, Route::CommandLine}) {
        SCOPED_TRACE(static_cast<int>(route));
        ClearProfile();
        CDemoApp app;
        bool saved = false;
        app.script = [&] {
            if (route == Route::Menu) {
                app.promptAnswers = {path};
                MainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
            } else if (route == Route::RecentList) {
                app.AddToRecentFileList(path.toStdWString().c_str());
                MainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
            }
            ASSERT_EQ(Q(ActiveDoc()->GetPathName()), path);
            ASSERT_EQ(ActiveDoc()->m_value, 7);
            // Ctrl+S: the Save As prompt comes up and is cancelled.
            app.saveAsPrompts.clear();
            MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE);
            EXPECT_EQ(app.saveAsPrompts, std::vector<QString>{path});
            saved = true;
        };
        std::vector<std::string> args = {"demo"};
        if (route == Route::CommandLine) {
            args.push_back(path.toStdString());
        }
        EXPECT_EQ(RunApp(args), 0);
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

TEST(WinApp, RecentFileListSurvivesARestartAndKeepsFourEntries) {
    ClearProfile();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        files << dir.filePath(QStringLiteral("file%1.qv").arg(i));
    }
    {
        CDemoApp app;
        app.script = [&] {
            for (const QString& f : files) {
                app.promptAnswers = {f};
                MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
            }
            // Saving the second file again moves it to the top.
            app.promptAnswers = {files[1]};
            MainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
        };
        EXPECT_EQ(RunApp({"demo"}), 0);
    }
    {
        QSettings s(ProfilePath(), QSettings::IniFormat);
        EXPECT_EQ(s.value(QStringLiteral("Recent File List/File1")).toString(), files[1]);
    }
    CDemoApp app;
    QStringList seen;
    app.script = [&] {
        for (int i = 0; i < app.m_pRecentFileList->GetSize(); ++i) {
            seen << Q((*app.m_pRecentFileList)[i]);
        }
        // Opening an entry that no longer opens drops it from the list.
        QFile::remove(files[4]);
        MainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
        EXPECT_EQ(Q((*app.m_pRecentFileList)[1]), files[3]);
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_EQ(seen, (QStringList{files[1], files[4], files[3], files[2]}));
}

TEST(WinApp, CommandLineOpensAFileWithoutNewAndDdeNeedsNoWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.qv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        CArchive ar(CArchive::store);
        ar << std::int32_t{5} << CString(L"five");
        f.write(reinterpret_cast<const char*>(ar.Buffer().data()),
                static_cast<qint64>(ar.Buffer().size()));
    }
    {
        CDemoApp app;
        app.script = [&] {
            EXPECT_EQ(ActiveDoc()->newCount, 0);
            EXPECT_EQ(ActiveDoc()->m_value, 5);
            EXPECT_EQ(Q(ActiveDoc()->GetTitle()), QStringLiteral("named.qv"));
            EXPECT_EQ(ActiveView()->initialUpdates, 1);
        };
        EXPECT_EQ(RunApp({"demo", path.toStdString()}), 0);
        EXPECT_TRUE(app.shown);
    }
    {
        CDemoApp app;  // a switch that succeeds without a window
        EXPECT_EQ(RunApp({"demo", "/dde"}), 0);
        EXPECT_FALSE(app.shown);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
    }
    {
        CDemoApp app;  // a file that cannot be opened ends the start-up
        EXPECT_EQ(RunApp({"demo", dir.filePath(QStringLiteral("none.qv")).toStdString()}), 1);
        EXPECT_FALSE(app.shown);
        EXPECT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
    }
}

TEST(WinApp, AViewThatCannotBeCreatedFailsTheStartUp) {
    CDemoApp app;
    app.brokenView = true;
    EXPECT_EQ(RunApp({"demo"}), 1);
    EXPECT_FALSE(app.shown);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_TRUE(app.messages.front().contains(QStringLiteral("document")));
}

TEST(WinApp, ExitCommandClosesTheMainWindowAndEndsTheLoop) {
    CDemoApp app;
    app.script = [&] { MainFrame()->SendMessage(WM_COMMAND, ID_APP_EXIT); };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(WinApp, ExceptionsFromTheTimerProcedureReachTheApplicationAndTicksGoOn) {
    CDemoApp app;
    app.script = [&] {
        g_onTick = [] {
            if (g_ticks == 2) {
                throw std::runtime_error("io service failed");
            }
        };
        EXPECT_TRUE(WaitFor([] { return g_ticks >= 4; }));
        g_onTick = nullptr;
    };
    EXPECT_EQ(RunApp({"demo"}), 0);
    EXPECT_EQ(app.exceptions, std::vector<QString>{QStringLiteral("io service failed")});
}

TEST(WinApp, EndSignalsCloseTheApplicationAlsoOverModalWindowsAndMenus) {
    struct Case {
        const char* what;
        int sig;
        // Opens what waits for the user (and returns when it has gone);
        // null for nothing.
        std::function<void(CDemoApp&)> wait;
    };
    const Case cases[] = {
        {"nothing open, SIGTERM", SIGTERM, nullptr},
        {"nothing open, SIGINT", SIGINT, nullptr},
        {"nothing open, SIGHUP", SIGHUP, nullptr},
        {"About box", SIGTERM,
         [](CDemoApp&) {
             MainFrame()->SendMessage(WM_COMMAND, ID_OPEN_ABOUT);
             EXPECT_TRUE(Logged("about:" + std::to_string(IDCANCEL)));
         }},
        {"message box", SIGTERM,
         [](CDemoApp& app) {
             app.realMessageBoxes = true;
             EXPECT_EQ(AfxMessageBox(L"Go on?", MB_YESNO), IDNO);
         }},
        {"file dialog", SIGTERM,
         [](CDemoApp& app) {
             CString name;
             EXPECT_FALSE(app.CWinApp::DoPromptFileName(name, 0, 0, TRUE, nullptr));
         }},
        {"context menu", SIGTERM,
         [](CDemoApp&) {
             QMenu menu(MainFrame()->GetWidget());
             menu.addAction(QStringLiteral("Customize..."));
             EXPECT_EQ(menu.exec(QPoint(20, 20)), nullptr);
         }},
        {"About box opened by a tick", SIGTERM,
         [](CDemoApp&) {
             // As the document's reaction opens the Setup sheet from inside
             // the timer procedure.
             g_onTick = [] {
                 g_onTick = nullptr;
                 MainFrame()->SendMessage(WM_COMMAND, ID_OPEN_ABOUT);
             };
             EXPECT_TRUE(WaitFor([] { return Logged("about:" + std::to_string(IDCANCEL)); }));
         }},
    };
    for (const Case& c : cases) {
        struct sigaction now {};
        sigaction(c.sig, nullptr, &now);
        if (now.sa_handler == SIG_IGN) {
            continue;  // ignored by whoever started the tests, so by the program too
        }
        CDemoApp app;
        bool waited = false;
        app.script = [&] {
            // The signal arrives once the modal window or menu shows.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!c.wait || ActiveModal() != nullptr || QApplication::activePopupWidget()) {
                    poll.stop();
                    raise(c.sig);
                }
            });
            poll.start(10);
            if (c.wait) {
                c.wait(app);
            }
            waited = true;
            // The close comes from the signal, not from the end of the script.
            EXPECT_TRUE(WaitFor([] { return AfxGetMainWnd() == nullptr; })) << c.what;
        };
        EXPECT_EQ(RunApp({"demo"}), 0) << c.what;
        EXPECT_TRUE(waited) << c.what;
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << c.what;
    }
}

TEST(WinProfile, ABatchReachesTheFileOnceAtItsOutermostEndAndReadsSeeItBefore) {
    ClearProfile();
    CDemoApp app;
    app.SetRegistryKey(L"Local AppWizard-Generated Applications");
    app.m_pszProfileName = L"Quorvane";
    // The file itself. (A second QSettings on the file, made in between,
    // would write out the first one's pending changes.)
    const QString path = ProfilePath();
    auto onDisk = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    {
        CProfileBatch outer;
        {
            CProfileBatch inner;
            EXPECT_TRUE(app.WriteProfileInt(L"CommandBars", L"BarCount", 2));
        }
        app.WriteProfileString(L"Recent File List", nullptr, nullptr);
        EXPECT_TRUE(app.WriteProfileString(L"Recent File List", L"File1", L"/tmp/a.qv"));
        EXPECT_EQ(app.GetProfileInt(L"CommandBars", L"BarCount", 0), 2u);
        EXPECT_EQ(Q(app.GetProfileString(L"Recent File List", L"File1")),
                  QStringLiteral("/tmp/a.qv"));
        EXPECT_TRUE(onDisk().isEmpty()) << onDisk().toStdString();
    }
    EXPECT_TRUE(onDisk().contains(QStringLiteral("BarCount=2")));
    EXPECT_TRUE(onDisk().contains(QStringLiteral("File1=/tmp/a.qv")));
    // Outside a batch a write reaches the file at once.
    app.WriteProfileInt(L"CommandBars", L"BarCount", 3);
    EXPECT_TRUE(onDisk().contains(QStringLiteral("BarCount=3")));
}

// Each write reports its own trip to the disk: one that fails does not make
// the later ones fail, and its change reaches the file with the next one.
TEST(WinProfile, AFailedWriteFailsAloneAndItsChangeReachesTheFileWithTheNext) {
    ClearProfile();
    CDemoApp app;
    app.SetRegistryKey(L"Local AppWizard-Generated Applications");
    app.m_pszProfileName = L"Quorvane";
    const QString path = ProfilePath();
    // File permissions do not stop root; a file where the profile's
    // directory belongs does.
    const QString dir = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir(dir).removeRecursively());
    const auto unblock = qScopeGuard([&dir] { QFile::remove(dir); });
    WriteAll(dir, "in the way");

    EXPECT_FALSE(app.WriteProfileInt(L"CommandBars", L"BarCount", 2));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QFile::remove(dir));
    EXPECT_TRUE(app.WriteProfileString(L"Recent File List", L"File1", L"/tmp/a.qv"));
    const QString onDisk = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(onDisk.contains(QStringLiteral("BarCount=2"))) << onDisk.toStdString();
    EXPECT_TRUE(onDisk.contains(QStringLiteral("File1=/tmp/a.qv"))) << onDisk.toStdString();
    EXPECT_TRUE(app.WriteProfileInt(L"CommandBars", L"BarCount", 3));
    ClearProfile();
}

TEST(WinProfile, SectionsHoldStringsIntegersAndBinaryValues) {
    ClearProfile();
    CDemoApp app;
    app.SetRegistryKey(L"Local AppWizard-Generated Applications");
    // No name was given: AfxWinMain would take it from the resources.
    app.m_pszProfileName = L"Quorvane";
    EXPECT_TRUE(app.WriteProfileString(L"CommandBars", L"Layout", L"two bars"));
    EXPECT_TRUE(app.WriteProfileInt(L"CommandBars", L"Count", -3));
    const BYTE blob[] = {0, 1, 2, 0xFF, 0};
    EXPECT_TRUE(app.WriteProfileBinary(L"DockingPaneLayouts", L"NormalLayout", blob, sizeof blob));

    EXPECT_EQ(Q(app.GetProfileString(L"CommandBars", L"Layout")), QStringLiteral("two bars"));
    EXPECT_EQ(static_cast<int>(app.GetProfileInt(L"CommandBars", L"Count", 0)), -3);
    std::vector<BYTE> data;
    EXPECT_TRUE(app.GetProfileBinary(L"DockingPaneLayouts", L"NormalLayout", data));
    EXPECT_EQ(data, std::vector<BYTE>(std::begin(blob), std::end(blob)));
    // Missing values give the defaults.
    EXPECT_EQ(Q(app.GetProfileString(L"CommandBars", L"None", L"dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(app.GetProfileInt(L"Nothing", L"None", 17), 17u);
    EXPECT_FALSE(app.GetProfileBinary(L"CommandBars", L"Layout", data));
    // A null entry deletes the section.
    app.WriteProfileString(L"CommandBars", nullptr, nullptr);
    EXPECT_EQ(app.GetProfileInt(L"CommandBars", L"Count", 9), 9u);
    EXPECT_TRUE(ProfilePath().endsWith(
        QStringLiteral("Local AppWizard-Generated Applications/Quorvane.ini")));
    EXPECT_TRUE(QFile::exists(ProfilePath()));
}

TEST(WinArchive, ValuesRoundTripAndShortDataIsAnError) {
    CArchive out(CArchive::store);
    out << std::int32_t{-7} << std::uint32_t{0xDEADBEEF} << 2.5 << BYTE{9} << CString(L"héllo");
    CArchive in(CArchive::load, out.Buffer());
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double d = 0;
    BYTE b = 0;
    CString s;
    in >> i >> u >> d >> b >> s;
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(s, CString(L"héllo"));
    EXPECT_THROW(in >> i, CArchiveException);

    // A string length beyond the data is refused before anything is read.
    CArchive lying(CArchive::store);
    lying << std::uint32_t{1000000} << std::int32_t{1};
    CArchive in2(CArchive::load, lying.Buffer());
    EXPECT_THROW(in2 >> s, CArchiveException);
}
