// CWinApp: the application object. The program defines exactly one, as a
// global object; main() hands control to AfxWinMain:
//
//     CMyApp theApp;                                  // built at static init
//     int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
//
// AfxWinMain makes the event loop, takes the application's name from string
// AFX_IDS_APP_TITLE when none was given to the constructor, runs InitInstance
// and, when it returns TRUE, Run (the message loop, until the main window is
// closed), then ExitInstance (which writes the recent-file list back). With
// no main window after InitInstance, Run does not wait and the program ends.
//
// Profile: after SetRegistryKey(key), the profile of the current user is the
// settings file of organisation `key` and application m_pszProfileName (the
// application's name) in the user's configuration directory. It holds named
// sections of string, integer and binary values. The application keeps one
// settings object for it, so a read sees every earlier write. Each flush of
// the file to disk can cost tens of milliseconds on a slow disk, so writes
// are grouped: a write is written to the file at once, except inside a
// CProfileBatch, whose writes go to the file together when the outermost
// batch ends. Once the main window has gone, the program is ending: every
// write waits for the exit step, which writes them all at once.
//
// Signals: while AfxWinMain runs, SIGTERM, SIGINT and SIGHUP (a `kill`,
// Ctrl+C in the terminal, the end of the session) close the application as
// its Exit command does: any modal dialog, message box or menu that is open
// is cancelled first, then the main window is closed from the message loop,
// and the program ends with exit code 0 after its exit step. A signal that
// was ignored when the program started (as under nohup) stays ignored. A
// second signal after the first ends the process at once.
//
// User-interface thread only.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "platform/win/cmd_target.hpp"
#include "platform/win/recent_file_list.hpp"
#include "platform/win/string.hpp"

class CWnd;
class CDocument;
class CDocTemplate;
class QSettings;
namespace win_detail {
class EndSignalWatch;
}

/// What the command line asks for.
class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,      // no file named: a new document
        FileOpen,     // a file named: open it
        FileDDE,      // "/dde": nothing to do here, and no window
        FileNothing,  // nothing at all
    };

    /// One argument; `bFlag` when it started with '-' or '/' (given without
    /// it), `bLast` for the last one.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    /// Registers this object as the application (AfxGetApp). Touches no
    /// window or event loop, so it is safe during static initialisation.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // --- Start-up and exit ----------------------------------------------
    /// The application's start-up; TRUE to run the message loop.
    virtual BOOL InitInstance();
    /// The message loop; returns the exit code (from ExitInstance).
    virtual int Run();
    /// The exit step: writes the recent-file list and whatever else the
    /// profile holds; returns the exit code.
    virtual int ExitInstance();

    // --- Profile --------------------------------------------------------
    /// The profile becomes organisation `lpszRegistryKey`, application
    /// m_pszProfileName.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    /// Reads the recent-file list of `nMaxMRU` entries (section "Recent File
    /// List") and the section "Settings".
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    /// Writes a string; a null value deletes the entry, and a null entry
    /// deletes the whole section. The Write functions return FALSE when the
    /// profile cannot be written (as far as its last write to disk showed).
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    /// FALSE (and `data` empty) when there is no such binary value.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, std::vector<BYTE>& data);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE* pData, UINT nBytes);

    // --- Documents ------------------------------------------------------
    /// The application owns `pTemplate` from now on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    /// Parses the arguments AfxWinMain was given.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    /// Carries out the command: New, Open of the named file, or nothing.
    /// FALSE when it fails (the document or its window could not be made, or
    /// the file could not be opened). After FileDDE or FileNothing there is
    /// no main window.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    /// Opens `lpszFileName` in the first template; null on failure.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // --- Hooks ----------------------------------------------------------
    /// Shows a framework message box; returns the button chosen.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    /// Asks for a file name (a file dialog): for Open when `bOpenFileDialog`,
    /// else for Save As, proposing `fileName`. FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                  BOOL bOpenFileDialog, CDocTemplate* pTemplate);
    /// An exception left a handler, a command or the timer procedure. The
    /// default shows it in a message box (one at a time; while one is shown
    /// further ones are dropped) and the program goes on.
    virtual void ProcessWndProcException(std::exception_ptr e);

    // --- Command handlers (chain them in the application's message map) --
    /// New: the first template's OpenDocumentFile(null).
    void OnFileNew();
    /// Open: a file dialog, then OpenDocumentFile.
    void OnFileOpen();
    /// Exit: closes the main window.
    void OnAppExit();
    /// An entry of the recent-file list (ID_FILE_MRU_FILE1 + n).
    void OnOpenRecentFile(UINT nID);

    // --- Public state ---------------------------------------------------
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    CWnd* m_pMainWnd = nullptr;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(int argc, char** argv);
    friend class CProfileBatch;
    friend class win_detail::EndSignalWatch;
    void SetArguments(int argc, char** argv);
    void TakeNameFromResources();

    /// The profile's settings object, (re)opened for the current key and name.
    QSettings& Profile();
    /// After a write: writes the file now, or leaves it to the end of the
    /// batch or to the exit step. TRUE unless the last write of the file to
    /// disk failed.
    BOOL ProfileWritten();
    /// Writes the held changes to the file (one flush to disk).
    void SyncProfile();
    /// The main window has gone after the message loop ran: the exit step
    /// writes the profile.
    bool Ending() const;

    CString m_strAppName, m_strRegistryKey, m_strProfileName;
    std::vector<CString> m_args;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    bool m_showingException = false;
    bool m_bLoopEntered = false;  // Run has entered the message loop
    std::unique_ptr<QSettings> m_profile;
    CString m_strProfileOrg, m_strProfileApp;  // what m_profile was opened for
    int m_nProfileBatches = 0;
    bool m_bProfileHeld = false;  // m_profile has changes not yet written
};

/// One save of the application profile: the writes made while it lives are
/// written to the file together, with one flush to disk, when the outermost
/// batch ends (or, once the program is ending, by the exit step). Does
/// nothing without an application object.
class CProfileBatch {
public:
    CProfileBatch();
    ~CProfileBatch();
    CProfileBatch(const CProfileBatch&) = delete;
    CProfileBatch& operator=(const CProfileBatch&) = delete;

private:
    CWinApp* m_pApp;
};

/// The application object, or null.
CWinApp* AfxGetApp();
/// The application's main window, or null.
CWnd* AfxGetMainWnd();
/// The application's name.
LPCTSTR AfxGetAppName();

/// The program's entry: runs the application object from start-up to exit
/// and returns the process's exit code (non-zero when InitInstance failed).
/// Uses the running QApplication when one exists, else makes one.
int AfxWinMain(int argc, char** argv);
