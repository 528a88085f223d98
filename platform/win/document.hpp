// CDocument: the data of a document/view application and the framework's
// file commands on it.
//
// New: OnNewDocument (clears the contents, the path and the modified flag).
// Open: OnOpenDocument(path) reads the file into an archive and runs
// Serialize; on success the document takes the path and the file's name as
// its title, the file goes to the top of the recent-file list and the views
// get their initial update again.
// Save (ID_FILE_SAVE): writes Serialize's archive to the document's path
// when the document wrote that file itself; otherwise (no path yet, or a
// path that came from Open, the recent-file list or the command line) it
// asks for a path first, like Save As, whose dialog asks before replacing a
// file. A file the document only opened may hold what Serialize never writes
// back, so it is not overwritten unasked. Save As (ID_FILE_SAVE_AS) always
// asks. A saved document takes the path and title and goes to the top of the
// recent-file list. Failures are reported in a message box and leave the
// document as it was.
//
// UpdateAllViews calls OnUpdate of every view but the sender, at once and in
// the order the views were added.
#pragma once

#include <vector>

#include "platform/win/archive.hpp"
#include "platform/win/cmd_target.hpp"
#include "platform/win/string.hpp"

class CView;
class CDocTemplate;
class CFrameWnd;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    /// Takes `lpszPathName` (made absolute) as the path and its file name as
    /// the title; `bAddToMRU` puts it at the top of the recent-file list.
    /// The path counts as a file the document did not write, so the next
    /// Save asks first.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // --- Views ----------------------------------------------------------
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    /// Calls OnUpdate(pSender, lHint, pHint) on every view except pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // --- Framework steps (override to extend) ---------------------------
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    /// Destroys the views and their frames, then deletes the document.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    /// Asks to save a modified document: TRUE to go on, FALSE to stop.
    virtual BOOL SaveModified();
    /// Save (bReplace TRUE, or no path) / Save As: asks for a path when
    /// `lpszPathName` is null, then saves. FALSE when cancelled or failed.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    /// Save: writes the document's own file, else asks as Save As does.
    BOOL DoFileSave();

    void Serialize(CArchive& ar) override;

    // --- Command handlers (the document's message map) -------------------
    void OnFileSave();
    void OnFileSaveAs();

    /// Deleted by OnCloseDocument (and when its last view goes).
    BOOL m_bAutoDelete = TRUE;

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    friend class CDocTemplate;
    friend class CSingleDocTemplate;
    friend class CFormView;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    bool m_closing = false;
    // The path this document wrote itself while it is still its path; empty
    // after New and whenever the path came from elsewhere.
    CString m_strWrittenPathName;
};
