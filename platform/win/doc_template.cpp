/*
 * Makes documents and frames from the runtime classes a template holds, and reads parts of its
 * resource string. `CSingleDocTemplate` tracks its one document through `AddDocument` and
 * `RemoveDocument`; `CDocument`'s destructor also calls `RemoveDocument`. `OpenDocumentFile` runs
 * the New and Open commands in a fixed order. It asks to save first, then reuses or makes the
 * document and frame, runs `OnNewDocument` or `OnOpenDocument`, and gives the frame its initial
 * update.
 */
#include "platform/win/doc_template.hpp"

#include "platform/win/document.hpp"
#include "platform/win/frame_wnd.hpp"
#include "platform/win/message_box.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/view.hpp"
#include "platform/win/win_app.hpp"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {
// Shown both when the document and when the frame cannot be made.
constexpr const wchar_t* kFailedToCreate = L"Failed to create the document.";
}

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    // A part that is absent and a part that is empty both give FALSE.
    rString = AfxExtractSubString(AfxLoadString(m_nIDResource), static_cast<int>(index));
    return rString.empty() ? FALSE : TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
    // A null class gives null; an object of a class that is not a `CDocument` is deleted.
    CObject* obj = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (doc == nullptr) {
        delete obj;
        return nullptr;
    }
    // Virtual, so a single-document template records the new document as its only one here.
    AddDocument(doc);
    return doc;
}

// The second argument is not used; the context tells `LoadFrame` which view class to make and
// which document and template it belongs to.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*) {
    CObject* obj = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (frame == nullptr) {
        delete obj;
        return nullptr;
    }
    CCreateContext ctx;
    ctx.m_pNewViewClass = m_pViewClass;
    ctx.m_pCurrentDoc = pDoc;
    ctx.m_pNewDocTemplate = this;
    // The document must not close itself when a half-made view goes away.
    BOOL autoDelete = FALSE;
    if (pDoc != nullptr) {
        // The saved flag is put back whether or not `LoadFrame` succeeds.
        autoDelete = pDoc->m_bAutoDelete;
        pDoc->m_bAutoDelete = FALSE;
    }
    const BOOL ok =
        frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &ctx);
    if (pDoc != nullptr) {
        pDoc->m_bAutoDelete = autoDelete;
    }
    if (!ok) {
        // Only the frame is deleted on failure; the document is left for the caller.
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    // Falls back from the template's document name to the `AFX_IDS_UNTITLED` string, then to
    // "Untitled".
    CString title;
    if (!GetDocString(title, docName)) {
        title = AfxLoadString(AFX_IDS_UNTITLED);
        if (title.empty()) {
            title = L"Untitled";
        }
    }
    pDocument->SetTitle(title.c_str());
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    // The base only sets the back pointer; document counts come from the subclasses.
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Each pass either deletes the first document or removes it by hand, so the count drops and
    // the loop ends; `bEndSession` is not used.
    while (GetDocumentCount() > 0) {
        CDocument* doc = GetDocument(0);
        doc->OnCloseDocument();  // deletes it, which removes it here
        if (GetDocumentCount() > 0 && GetDocument(0) == doc) {
            RemoveDocument(doc);  // one that does not delete itself
        }
    }
}

BOOL CDocTemplate::SaveAllModified() {
    // Stops at the first cancel; documents before it have already been saved or discarded.
    for (int i = 0; i < GetDocumentCount(); ++i) {
        if (!GetDocument(i)->SaveModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc != nullptr) {
        // Clears the back pointer so the document's destructor does not call `RemoveDocument` on
        // this template once it is gone.
        m_pOnlyDoc->m_pDocTemplate = nullptr;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    // Replaces any previous document pointer without touching that document.
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    // Leaves the pointer alone when some other document is removed.
    if (m_pOnlyDoc == pDoc) {
        m_pOnlyDoc = nullptr;
    }
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        // A modified document is offered for saving first; cancelling aborts the command and
        // leaves everything as it was.
        if (!doc->SaveModified()) {
            return nullptr;
        }
        POSITION pos = doc->GetFirstViewPosition();
        // The frame is taken from the first view; a document without views gets a new frame below.
        if (CView* v = doc->GetNextView(pos)) {
            frame = v->GetParentFrame();
        }
    } else {
        doc = CreateNewDocument();
        if (doc == nullptr) {
            AfxMessageBox(kFailedToCreate, MB_OK | MB_ICONERROR);
            return nullptr;
        }
        created = true;
    }
    if (frame == nullptr) {
        frame = CreateNewFrame(doc, nullptr);
        if (frame == nullptr) {
            AfxMessageBox(kFailedToCreate, MB_OK | MB_ICONERROR);
            if (created) {
                // Only a document made by this call is deleted, and its destructor unregisters it
                // from this template.
                delete doc;
            }
            return nullptr;
        }
    }
    // A null path means File New.
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created) {
                frame->DestroyWindow();  // its view goes, and with it the document
            }
            return nullptr;
        }
    } else {
        const BOOL wasModified = doc->IsModified();
        // Cleared so that `IsModified` after a failed open tells whether `OnOpenDocument` reached
        // its `DeleteContents` and set the flag.
        doc->SetModifiedFlag(FALSE);
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (created) {
                frame->DestroyWindow();
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified);  // the old contents are untouched
            } else {
                // The old contents are gone: start a new document instead.
                SetDefaultTitle(doc);
                if (!doc->OnNewDocument()) {
                    frame->DestroyWindow();
                }
            }
            return nullptr;
        }
        // Also adds the path to the recent-file list.
        doc->SetPathName(lpszPathName, TRUE);
    }
    CWinApp* app = AfxGetApp();
    // The first frame made while the application has no main window becomes it.
    if (created && app != nullptr && app->m_pMainWnd == nullptr) {
        app->m_pMainWnd = frame;
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
