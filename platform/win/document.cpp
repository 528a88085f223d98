/*
 * Holds a document's views, title, path and modified flag, and moves its contents to and from
 * files through `Serialize` and a `CArchive`. Views attach with `AddView` and leave with
 * `RemoveView`; when the last one leaves, an auto-deleting document closes itself.
 * `OnCloseDocument` destroys the frames, and the `m_closing` flag stops the `RemoveView` calls
 * this triggers from closing it again. Saving records in `m_strWrittenPathName` the file it wrote,
 * so that Save rewrites only that file without asking.
 */
#include "platform/win/document.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/win/doc_template.hpp"
#include "platform/win/frame_wnd.hpp"
#include "platform/win/internal.hpp"
#include "platform/win/message_box.hpp"
#include "platform/win/view.hpp"
#include "platform/win/win_app.hpp"

using win_detail::FromQ;
using win_detail::ToQ;

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// Detaches the remaining views so they do not point at a deleted document.
CDocument::~CDocument() {
    for (CView* v : m_viewList) {
        v->m_pDocument = nullptr;
    }
    if (m_pDocTemplate != nullptr) {
        m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = CString(lpszTitle);
    // Each view retitles its frame, so a frame holding two views is updated twice.
    for (CView* v : m_viewList) {
        if (CFrameWnd* f = v->GetParentFrame()) {
            f->OnUpdateFrameTitle(TRUE);
        }
    }
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    const QFileInfo info(ToQ(lpszPathName));
    // Stores the absolute path but takes only the file name as title: "C:/a/b.txt" gives the title
    // "b.txt".
    m_strPathName = FromQ(info.absoluteFilePath());
    m_strWrittenPathName.clear();  // DoSave marks its own write afterwards
    SetTitle(FromQ(info.fileName()).c_str());
    if (bAddToMRU) {
        if (CWinApp* app = AfxGetApp()) {
            app->AddToRecentFileList(m_strPathName.c_str());
        }
    }
}

void CDocument::AddView(CView* pView) {
    // Null and already attached views are ignored, so a view never appears twice.
    if (pView == nullptr || pView->m_pDocument == this) {
        return;
    }
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    for (auto it = m_viewList.begin(); it != m_viewList.end(); ++it) {
        if (*it == pView) {
            m_viewList.erase(it);
            pView->m_pDocument = nullptr;
            // A document whose last view has gone is closed.
            if (m_viewList.empty() && m_bAutoDelete && !m_closing) {
                OnCloseDocument();
            }
            return;
        }
    }
}

POSITION CDocument::GetFirstViewPosition() const {
    // A position is the 1-based index of the next view, held in a pointer; null means no more
    // views.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    const auto index = reinterpret_cast<std::uintptr_t>(rPosition);
    // With two views: position 1 gives view 0 and position 2, then position 2 gives view 1 and
    // null.
    if (index == 0 || index > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* v = m_viewList[index - 1];
    rPosition = index < m_viewList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // Reads the size again on each pass, so a view that leaves during an update does not run past
    // the end.
    for (std::size_t i = 0; i < m_viewList.size(); ++i) {
        CView* v = m_viewList[i];
        if (v != pSender) {
            v->OnUpdate(pSender, lHint, pHint);
        }
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_strWrittenPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    QFile file(ToQ(lpszPathName));
    // The whole file is read before the contents are touched, so a file that cannot be opened or
    // read leaves the document as it was.
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox((L"Cannot open the file " + std::wstring(lpszPathName) + L".").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        AfxMessageBox((L"Cannot read the file " + std::wstring(lpszPathName) + L".").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteContents();
    // `CSingleDocTemplate::OpenDocumentFile` uses this flag to tell that the old contents are gone
    // when loading fails.
    SetModifiedFlag(TRUE);  // dirty while loading
    CArchive ar(CArchive::load, std::vector<BYTE>(bytes.begin(), bytes.end()));
    try {
        Serialize(ar);
    } catch (const std::exception&) {
        DeleteContents();
        AfxMessageBox(
            (L"The file " + std::wstring(lpszPathName) + L" has an unexpected format.").c_str(),
            MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    // Serialized to memory first, so a failing `Serialize` writes nothing to disk.
    CArchive ar(CArchive::store);
    try {
        Serialize(ar);
    } catch (const std::exception&) {
        AfxMessageBox(L"The document could not be saved.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Written to a temporary file and renamed over the old one, so a failed
    // save leaves the old file whole.
    QSaveFile file(ToQ(lpszPathName));
    const auto& data = ar.Buffer();
    // A short write counts as failure, and nothing replaces the old file unless `commit` succeeds.
    const bool ok =
        file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size())) ==
            static_cast<qint64>(data.size()) &&
        file.commit();
    if (!ok) {
        AfxMessageBox((L"Cannot save the file " + std::wstring(lpszPathName) + L".").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Guards against re-entry from `RemoveView` while frames and views are destroyed.
    if (m_closing) {
        return;
    }
    m_closing = true;
    // Destroying a frame destroys its views, which leave the list.
    while (!m_viewList.empty()) {
        CView* v = m_viewList.front();
        CFrameWnd* frame = v->GetParentFrame();
        if (frame != nullptr) {
            frame->DestroyWindow();
        } else {
            v->DestroyWindow();
        }
        // A view whose destruction did not take it off the list is removed here so the loop ends.
        if (!m_viewList.empty() && m_viewList.front() == v) {
            m_viewList.erase(m_viewList.begin());
            v->m_pDocument = nullptr;
        }
    }
    DeleteContents();
    m_closing = false;
    if (m_bAutoDelete) {
        // The pointer is invalid after this call when auto-delete is on.
        delete this;
    }
}

void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified() {
    if (!IsModified()) {
        return TRUE;
    }
    // Asks by path, otherwise by title, otherwise by "Untitled". Yes saves, No discards and
    // returns TRUE, Cancel returns FALSE.
    CString name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    if (name.empty()) {
        name = L"Untitled";
    }
    switch (AfxMessageBox((L"Save changes to " + name + L"?").c_str(),
                          MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            return FALSE;
        case IDYES:
            return DoFileSave();
        default:
            return TRUE;
    }
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    // A null or empty path prompts for a file name; a given path is written without asking.
    CString newName = lpszPathName != nullptr ? CString(lpszPathName) : CString();
    if (newName.empty()) {
        CWinApp* app = AfxGetApp();
        if (app == nullptr) {
            return FALSE;
        }
        newName = m_strPathName;
        // The proposal starts from the current path. Only with no path and `bReplace` is it built
        // from the title plus the first extension of `filterExt`: title "Notes" with ".txt;.log"
        // gives "Notes.txt".
        if (bReplace && newName.empty()) {
            // Propose the title, without characters a file name cannot hold.
            for (wchar_t c : m_strTitle) {
                // Only '/' and nul characters are dropped from the title.
                if (c != L'/' && c != 0) {
                    newName.push_back(c);
                }
            }
            CString ext;
            if (m_pDocTemplate != nullptr &&
                m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.empty() &&
                !newName.empty()) {
                const std::size_t semi = ext.find(L';');
                newName += ext.substr(0, semi);
            }
        }
        if (!app->DoPromptFileName(newName, 0, 0, FALSE, m_pDocTemplate)) {
            return FALSE;
        }
    }
    if (!OnSaveDocument(newName.c_str())) {
        return FALSE;
    }
    // Path and written marker change only when replacing, which marks the file as one this
    // document wrote itself.
    if (bReplace) {
        SetPathName(newName.c_str());
        m_strWrittenPathName = m_strPathName;
    }
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    // Only the document's own file is rewritten unasked: a file it merely
    // opened (a photo, say) would otherwise be replaced by whatever Serialize
    // writes, which may be nothing at all.
    const bool ownFile = !m_strPathName.empty() && m_strPathName == m_strWrittenPathName;
    // Prompts when the file is not its own, or when it exists but cannot be written.
    if (!ownFile || (QFileInfo::exists(ToQ(m_strPathName.c_str())) &&
                     !QFileInfo(ToQ(m_strPathName.c_str())).isWritable())) {
        return DoSave(nullptr);
    }
    return DoSave(m_strPathName.c_str());
}

// Writes nothing unless a subclass overrides it.
void CDocument::Serialize(CArchive&) {}

void CDocument::OnFileSave() {
    // The result is not used; any failure has already been reported by a message box.
    DoFileSave();
}
void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}
