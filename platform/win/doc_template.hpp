// Document templates: which document, frame and view classes make up a
// document type, built at run time from their CRuntimeClass, and the
// template string of resource nIDResource:
//   "window title\ndocument name\nnew-file type name\nfilter name\n
//    filter extension\nfile type id\nfile type name"
#pragma once

#include "platform/win/cmd_target.hpp"
#include "platform/win/string.hpp"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    ~CDocTemplate() override;

    /// Part `index` of the template string; FALSE when it is empty.
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }

    /// New (null path) or Open (a path) on this template's document: makes
    /// the document and frame when there are none yet, runs OnNewDocument or
    /// OnOpenDocument, and gives the frame its initial update. Returns the
    /// document, or null on failure (the user has been told).
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    /// The title of a new document: the document name, or "Untitled".
    virtual void SetDefaultTitle(CDocument* pDocument);

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    /// The documents this template has open (0 or 1 for a single-document
    /// template).
    virtual int GetDocumentCount() const = 0;
    virtual CDocument* GetDocument(int index) const = 0;
    /// Closes every document (end of the application).
    void CloseAllDocuments(BOOL bEndSession);
    /// Asks every modified document to save; FALSE when the user cancels.
    BOOL SaveAllModified();

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

/// A template for one document at a time, in one frame: New and Open reuse
/// the document and frame once they exist.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    int GetDocumentCount() const override { return m_pOnlyDoc != nullptr ? 1 : 0; }
    CDocument* GetDocument(int index) const override { return index == 0 ? m_pOnlyDoc : nullptr; }

private:
    CDocument* m_pOnlyDoc = nullptr;
};
