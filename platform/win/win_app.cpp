/*
 * Runs the application object. AfxWinMain makes the Qt application, names the program and calls
 * InitInstance; Run then enters Qt's event loop and, when the loop returns, closes the documents
 * and the main window. The CWinApp registers itself in g_app when constructed, and the Afx
 * accessor functions read that pointer. Profile access goes through one QSettings object, rebuilt
 * whenever the registry key or profile name changes. Writes are held while a CProfileBatch is open
 * or the program is shutting down, so they reach disk in few syncs. The rest opens documents
 * through the first template, parses the command line and shows message boxes and file dialogs.
 */
#include "platform/win/win_app.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "platform/win/doc_template.hpp"
#include "platform/win/document.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/message_box.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/wnd.hpp"

using win_detail::FromQ;
using win_detail::ToQ;

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CWinApp::OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName() {
    // Returns an empty string rather than null, so callers can always pass the result on.
    return g_app != nullptr && g_app->m_pszAppName != nullptr ? g_app->m_pszAppName : L"";
}

// --- Command line -----------------------------------------------------------

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL) {
    const QString p = ToQ(pszParam);
    if (bFlag) {
        if (p.compare(QLatin1String("dde"), Qt::CaseInsensitive) == 0) {
            m_nShellCommand = FileDDE;
        }
        return;  // other switches are not ours
    }
    // Only the first plain argument becomes the file; later ones are ignored. A file name turns
    // the default FileNew into FileOpen but leaves FileDDE as it is.
    if (m_strFileName.empty()) {
        m_strFileName = CString(pszParam);
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
        }
    }
}

// --- Application ------------------------------------------------------------

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName != nullptr) {
        m_strAppName = CString(lpszAppName);
        // The pointer refers to the member string, which lives as long as the object.
        m_pszAppName = m_strAppName.c_str();
    }
    // The last application object constructed is the one AfxGetApp returns.
    g_app = this;
}

CWinApp::~CWinApp() {
    // Held profile changes reach disk even when ExitInstance was never reached.
    SyncProfile();
    if (g_app == this) {
        g_app = nullptr;
    }
}

void CWinApp::TakeNameFromResources() {
    // A name given to the constructor wins. Otherwise the string table's application title is
    // used, then the executable's base name from argv[0]; "/opt/x/viewer.bin" gives "viewer".
    if (m_pszAppName == nullptr) {
        m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
        if (m_strAppName.empty() && !m_args.empty()) {
            m_strAppName = FromQ(QFileInfo(ToQ(m_args[0].c_str())).completeBaseName());
        }
        m_pszAppName = m_strAppName.c_str();
    }
    if (m_pszProfileName == nullptr) {
        // The profile takes the application's name unless a profile name was already set.
        m_strProfileName = m_strAppName;
        m_pszProfileName = m_strProfileName.c_str();
    }
}

void CWinApp::SetArguments(int argc, char** argv) {
    m_args.clear();
    for (int i = 0; i < argc; ++i) {
        // Arguments arrive in the local 8-bit encoding.
        m_args.push_back(FromQ(QString::fromLocal8Bit(argv[i])));
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    if (m_pMainWnd == nullptr) {
        // Nothing to wait for: a shell command that made no window.
        return ExitInstance();
    }
    // Marks the loop as entered, so Ending() can tell shutdown apart from start-up.
    m_bLoopEntered = true;
    QApplication::exec();
    // After the loop, documents close with bEndSession TRUE before the main window is destroyed;
    // ExitInstance comes last.
    CloseAllDocuments(TRUE);
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->DestroyWindow();
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    if (m_pRecentFileList != nullptr) {
        // When this is reached from Run after the loop, Ending() holds back the list's writes for
        // the SyncProfile below.
        m_pRecentFileList->WriteList();
    }
    // Everything held since the main window went (the frame's state among
    // it) goes to disk in this one write.
    SyncProfile();
    return 0;
}

// --- Profile ----------------------------------------------------------------

namespace {

// The profile is written when CWinApp says so. QSettings on its own also
// writes pending changes from the event loop, which would split a save that
// is held for its batch or for the exit step into several writes to disk.
class ProfileSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* e) override {
        // UpdateRequest is the event QSettings posts to itself to write later; swallowing it
        // leaves every write to sync().
        if (e->type() == QEvent::UpdateRequest) {
            return true;
        }
        return QSettings::event(e);
    }
};

QString Key(LPCTSTR section, LPCTSTR entry) {
    // Section and entry form one QSettings key: ("Settings", "PreviewPages") becomes
    // "Settings/PreviewPages".
    return ToQ(section) + QLatin1Char('/') + ToQ(entry);
}

/// A new settings object made as `s` was, on the same files.
std::unique_ptr<QSettings> Reopened(const QSettings& s) {
    return std::make_unique<ProfileSettings>(s.format(), s.scope(), s.organizationName(),
                                             s.applicationName());
}

}  // namespace

QSettings& CWinApp::Profile() {
    const CString org(m_pszRegistryKey);
    const CString name(m_pszProfileName != nullptr ? m_pszProfileName : AfxGetAppName());
    // The settings object is rebuilt on first use and whenever the registry key or the profile
    // name has changed since the last build.
    if (m_profile == nullptr || org != m_strProfileOrg || name != m_strProfileApp) {
        SyncProfile();  // held changes belong to the profile they were made for
        if (m_pszRegistryKey != nullptr) {
            // With a registry key, the file is named by organisation and application; without one,
            // by the application alone.
            m_profile = std::make_unique<ProfileSettings>(
                QSettings::IniFormat, QSettings::UserScope, ToQ(org.c_str()), ToQ(name.c_str()));
        } else {
            m_profile = std::make_unique<ProfileSettings>(QSettings::IniFormat,
                                                          QSettings::UserScope, ToQ(name.c_str()));
        }
        m_strProfileOrg = org;
        m_strProfileApp = name;
    }
    return *m_profile;
}

bool CWinApp::Ending() const {
    return m_bLoopEntered && m_pMainWnd == nullptr;
}

BOOL CWinApp::ProfileWritten() {
    // Marks changes as waiting; they are synced now unless a batch is open or the application is
    // ending.
    m_bProfileHeld = true;
    if (m_nProfileBatches == 0 && !Ending()) {
        SyncProfile();
    }
    // Reports the settings object's status, whether or not this write has been synced yet.
    return m_profile->status() == QSettings::NoError ? TRUE : FALSE;
}

void CWinApp::SyncProfile() {
    // Does nothing unless a write is held, so repeated calls cost no disk access.
    if (m_profile != nullptr && m_bProfileHeld) {
        m_bProfileHeld = false;
        if (m_profile->status() != QSettings::NoError) {
            // A settings object keeps the first error it met, so this write
            // gets a new one. The changes a failed write left unwritten live
            // in Qt's object for the file, shared by the settings objects on
            // it and dropped with the last of them: the new one is made while
            // the old one still holds them (the assignment destroys the old
            // one only once the new one is made).
            m_profile = Reopened(*m_profile);
        }
        m_profile->sync();
    }
}

CProfileBatch::CProfileBatch() : m_pApp(AfxGetApp()) {
    if (m_pApp != nullptr) {
        // Batches nest: only the destructor of the outermost batch syncs.
        ++m_pApp->m_nProfileBatches;
    }
}

CProfileBatch::~CProfileBatch() {
    // No sync while ending; the writes then wait for ExitInstance.
    if (m_pApp != nullptr && --m_pApp->m_nProfileBatches == 0 && !m_pApp->Ending()) {
        m_pApp->SyncProfile();
    }
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = CString(lpszRegistryKey);
    m_pszRegistryKey = m_strRegistryKey.c_str();
    if (m_pszProfileName == nullptr) {
        // Fixes the profile name to the current application name when none has been set.
        m_strProfileName = CString(AfxGetAppName());
        m_pszProfileName = m_strProfileName.c_str();
    }
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // Zero keeps no recent-file list, and AddToRecentFileList then does nothing.
    if (nMaxMRU != 0) {
        m_pRecentFileList = std::make_unique<CRecentFileList>(
            ID_FILE_MRU_FILE1, L"Recent File List", L"File%d", static_cast<int>(nMaxMRU));
        m_pRecentFileList->ReadList();
    }
    // The framework's other standard setting; nothing here prints.
    (void)GetProfileInt(L"Settings", L"PreviewPages", 0);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    const QVariant v = Profile().value(Key(lpszSection, lpszEntry));
    // A value stored as bytes is not a string, so it gets the default, just as a missing entry
    // does.
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) {
        return CString(lpszDefault);
    }
    return FromQ(v.toString());
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    QSettings& s = Profile();
    if (lpszEntry == nullptr) {
        // A null entry removes the whole section; a null value removes one entry.
        s.remove(ToQ(lpszSection));
    } else if (lpszValue == nullptr) {
        s.remove(Key(lpszSection, lpszEntry));
    } else {
        s.setValue(Key(lpszSection, lpszEntry), ToQ(lpszValue));
    }
    return ProfileWritten();
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    const QVariant v = Profile().value(Key(lpszSection, lpszEntry));
    bool ok = false;
    const int n = v.toInt(&ok);
    // A missing or non-numeric value gives nDefault; a negative stored value wraps to a large
    // UINT.
    return static_cast<UINT>(ok ? n : nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    Profile().setValue(Key(lpszSection, lpszEntry), nValue);
    return ProfileWritten();
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, std::vector<BYTE>& data) {
    data.clear();
    const QVariant v = Profile().value(Key(lpszSection, lpszEntry));
    // Only values written as bytes count; a string under that key gives FALSE and an empty vector.
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) {
        return FALSE;
    }
    const QByteArray bytes = v.toByteArray();
    data.assign(bytes.begin(), bytes.end());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData,
                                 UINT nBytes) {
    Profile().setValue(Key(lpszSection, lpszEntry), QByteArray(reinterpret_cast<const char*>(pData),
                                                               static_cast<qsizetype>(nBytes)));
    return ProfileWritten();
}

// --- Documents --------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate != nullptr) {
        // The application takes ownership of each template.
        m_templates.emplace_back(pTemplate);
    }
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    // Starts at 1 to skip the program path.
    for (std::size_t i = 1; i < m_args.size(); ++i) {
        const CString& a = m_args[i];
        // Switches start with '-'; "/dde" is accepted as well, since a path
        // on this system starts with '/'.
        BOOL flag = FALSE;
        CString param = a;
        // One or two leading dashes are stripped, so "--dde" and "-dde" both pass "dde" as a flag;
        // a lone "-" stays a plain parameter.
        if (a.size() > 1 && a[0] == L'-') {
            flag = TRUE;
            param = CString(a.substr(a[1] == L'-' ? 2 : 1));
        } else if (ToQ(a.c_str()).compare(QLatin1String("/dde"), Qt::CaseInsensitive) == 0) {
            flag = TRUE;
            param = CString(a.substr(1));
        }
        // bLast is TRUE only for the final argument.
        rCmdInfo.ParseParam(param.c_str(), flag, i + 1 == m_args.size() ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            // A handler for ID_FILE_NEW in the message map takes precedence over OnFileNew;
            // success means a main window exists afterwards.
            if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) {
                OnFileNew();
            }
            return m_pMainWnd != nullptr ? TRUE : FALSE;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr ? TRUE : FALSE;
        case CCommandLineInfo::FileDDE:
        // No document work is done, so these always succeed.
        case CCommandLineInfo::FileNothing:
            return TRUE;
    }
    return FALSE;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    CDocTemplate* t = GetFirstDocTemplate();
    if (t == nullptr || lpszFileName == nullptr) {
        return nullptr;
    }
    // The path is made absolute, against the current directory, before the first template sees it.
    const CString full = FromQ(QFileInfo(ToQ(lpszFileName)).absoluteFilePath());
    return t->OpenDocumentFile(full.c_str());
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    if (m_pRecentFileList != nullptr) {
        m_pRecentFileList->Add(lpszPathName);
    }
}

BOOL CWinApp::SaveAllModified() {
    for (auto& t : m_templates) {
        // Stops at the first template whose save fails or is cancelled, leaving later templates
        // untouched.
        if (!t->SaveAllModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    for (auto& t : m_templates) {
        t->CloseAllDocuments(bEndSession);
    }
}

// --- Commands ---------------------------------------------------------------

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetFirstDocTemplate()) {
        t->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnFileOpen() {
    CString name;
    if (!DoPromptFileName(name, 0, 0, TRUE, nullptr)) {
        return;
    }
    OpenDocumentFile(name.c_str());
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

void CWinApp::OnOpenRecentFile(UINT nID) {
    if (m_pRecentFileList == nullptr) {
        return;
    }
    // Command ids map to slots by offset: ID_FILE_MRU_FILE1 + 2 is index 2. Ids beyond the list's
    // size and empty slots are ignored.
    const int index = static_cast<int>(nID - m_pRecentFileList->GetStartId());
    if (index < 0 || index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].empty()) {
        return;
    }
    // A copy, so the path does not refer into the list while the document opens.
    const CString path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path.c_str()) == nullptr) {
        m_pRecentFileList->Remove(index);  // it no longer opens
    }
}

// --- Hooks ------------------------------------------------------------------

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    return win_detail::ShowMessageBox(lpszPrompt, nType);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate) {
    if (pTemplate == nullptr) {
        pTemplate = GetFirstDocTemplate();
    }
    QString filter;
    CString name;
    CString ext;
    if (pTemplate != nullptr && pTemplate->GetDocString(name, CDocTemplate::filterName) &&
        pTemplate->GetDocString(ext, CDocTemplate::filterExt)) {
        // The filter comes from the template's doc strings: name "Data files" with ext ".dat"
        // gives "Data files (*.dat);;All Files (*)".
        filter = ToQ(name.c_str()) + QLatin1String(" (*") + ToQ(ext.c_str()) + QLatin1String(");;");
    }
    filter += QLatin1String("All Files (*)");
    // Qt's own file dialog: it runs in Qt's event loop, so the thread timer
    // goes on ticking while it is open.
    QFileDialog dlg(win_detail::DefaultOwner(),
                    bOpenFileDialog ? QStringLiteral("Open") : QStringLiteral("Save As"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setNameFilter(filter);
    if (bOpenFileDialog) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // In save mode the current name is offered as the starting choice.
        if (!fileName.empty()) {
            dlg.selectFile(ToQ(fileName.c_str()));
        }
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return FALSE;
    }
    fileName = FromQ(dlg.selectedFiles().front());
    return TRUE;
}

void CWinApp::ProcessWndProcException(std::exception_ptr e) {
    if (m_showingException) {
        return;  // one message at a time; the rest are dropped
    }
    m_showingException = true;
    CString text = L"An unexpected error occurred.";
    try {
        // Rethrown to reach its what() text; an exception not derived from std::exception keeps
        // the generic message.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        text = FromQ(QString::fromLocal8Bit(ex.what()));
    } catch (...) {
    }
    // Wrapped so that an exception from the box comes back here, where the guard drops it, instead
    // of leaving this handler.
    AfxCallSafely([&] { DoMessageBox(text.c_str(), MB_OK | MB_ICONERROR, 0); });
    m_showingException = false;
}

// --- Shared helpers ---------------------------------------------------------

QWidget* win_detail::DefaultOwner() {
    // The topmost modal window owns new dialogs, so they stack over an open dialog; otherwise the
    // main window does, otherwise nothing.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetWidget() : nullptr;
}

int win_detail::ShowMessageBox(LPCTSTR text, UINT type) {
    QMessageBox box(DefaultOwner());
    box.setWindowTitle(ToQ(AfxGetAppName()));
    box.setText(ToQ(text));
    // Icon and button choices are separate bit groups of nType, masked apart here and in the
    // switch below.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    // Three slots hold the largest set, Yes/No/Cancel.
    Choice choices[3] = {};
    int count = 0;
    auto add = [&](QMessageBox::StandardButton b, int result) { choices[count++] = {b, result}; };
    switch (type & 0xF) {
        case MB_OKCANCEL:
            add(QMessageBox::Ok, IDOK);
            add(QMessageBox::Cancel, IDCANCEL);
            break;
        case MB_YESNOCANCEL:
            add(QMessageBox::Yes, IDYES);
            add(QMessageBox::No, IDNO);
            add(QMessageBox::Cancel, IDCANCEL);
            break;
        case MB_YESNO:
            add(QMessageBox::Yes, IDYES);
            add(QMessageBox::No, IDNO);
            break;
        default:
            add(QMessageBox::Ok, IDOK);
            break;
    }
    QMessageBox::StandardButtons buttons;
    for (int i = 0; i < count; ++i) {
        buttons |= choices[i].button;
    }
    box.setStandardButtons(buttons);
    const int clicked = box.exec();
    for (int i = 0; i < count; ++i) {
        // exec returns the standard button that was clicked.
        if (clicked == choices[i].button) {
            return choices[i].result;
        }
    }
    // Closed without a button: Cancel when there is one, else the only one.
    for (int i = 0; i < count; ++i) {
        if (choices[i].result == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // MB_YESNO closed from the title bar finds no Cancel and has two choices, so it returns
    // IDCANCEL; MB_OK returns IDOK.
    return count == 1 ? choices[0].result : IDCANCEL;
}

void win_detail::FlushDeferredDeletes() {
    if (QCoreApplication::instance() != nullptr) {
        // Runs every pending deleteLater now, such as the widget left by a failed
        // CFormView::Create.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- Entry --------------------------------------------------------------------

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    // Static because QApplication keeps a reference to argc for its whole life.
    static int qtArgc = 0;
    qtArgc = argc;
    std::unique_ptr<QApplication> own;
    // An existing QApplication is reused and left to its owner.
    if (QCoreApplication::instance() == nullptr) {
        own = std::make_unique<QApplication>(qtArgc, argv);
    }
    // Closing the last window does not quit Qt's loop on its own.
    QApplication::setQuitOnLastWindowClosed(false);
    app->SetArguments(argc, argv);
    // Names are fixed after the arguments are stored, since the fallback name comes from argv[0].
    app->TakeNameFromResources();
    const VersionResource& version = AfxGetVersion();
    if (version.productVersion != nullptr && *version.productVersion != 0) {
        QCoreApplication::setApplicationVersion(ToQ(version.productVersion));
    }

    // From here on the end signals close the application (the close waits
    // for the message loop when one arrives during the start-up).
    win_detail::EndSignalWatch endSignals(*app);

    int code = 0;
    bool started = false;
    // An exception from InitInstance counts as failure, because started then stays false.
    AfxCallSafely([&] { started = app->InitInstance() != FALSE; });
    if (started) {
        code = app->Run();
    } else {
        // On failure, whatever InitInstance made is torn down in the same order as in Run, and the
        // exit code is 1.
        app->CloseAllDocuments(TRUE);
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->DestroyWindow();
        }
        app->ExitInstance();
        code = 1;
    }
    // Timers stop before deferred deletes are flushed, and both happen before an owned
    // QApplication is destroyed on return.
    win_detail::KillAllTimers();
    win_detail::FlushDeferredDeletes();
    return code;
}
