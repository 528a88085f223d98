// CDialog: a dialog built from a template (dialog_template.hpp), run modally
// with DoModal or created modeless (as a top-level window or, for pages, as a
// child).
//
// Modal dialogs keep the thread timer running (timer.hpp). Keys and the close
// box act as on a desktop dialog: Enter presses the focused or else the
// default push button, or sends IDOK when there is none; Esc and the close
// box send IDCANCEL.
// IDOK reaches OnOK (exchange data, then EndDialog(IDOK)), IDCANCEL reaches
// OnCancel (EndDialog(IDCANCEL)), unless the message map handles them first.
// A push button sends its control id as a command.
#pragma once

#include "platform/win/data_exchange.hpp"
#include "platform/win/dialog_template.hpp"
#include "platform/win/wnd.hpp"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    /// A dialog on template `nIDTemplate` of the resources.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    /// Uses `tmpl` (copied) instead of a resource template.
    BOOL InitModalIndirect(const DialogTemplate& tmpl, CWnd* pParentWnd = nullptr);

    /// Creates the dialog, runs it modally over its owner (the parent given,
    /// else the active modal window, else the application's main window) and
    /// destroys it. Returns the code given to EndDialog (IDOK, IDCANCEL, ...),
    /// or -1 when the dialog cannot be created.
    virtual INT_PTR DoModal();

    /// Creates the dialog modeless from template `nIDTemplate`: as a child of
    /// `pParentWnd` when the template has WS_CHILD, else as a top-level
    /// window. Runs OnInitDialog.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    /// Creates the dialog modeless from `tmpl`; `bChild` makes it a child of
    /// `pParentWnd` whatever the template's style says.
    virtual BOOL CreateIndirect(const DialogTemplate& tmpl, CWnd* pParentWnd, BOOL bChild);

    /// Ends a modal dialog with `nResult` (the result of DoModal).
    void EndDialog(int nResult);

    /// Dialog units of this dialog's template to pixels.
    void MapDialogRect(LPRECT lpRect) const;

    /// The template the dialog is built on, or null.
    const DialogTemplate* GetTemplate() const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    /// After the controls exist, before the dialog shows; the default
    /// exchanges data into the controls. Return TRUE.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void OnClose() override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

    DECLARE_MESSAGE_MAP()

    UINT m_nIDHelp = 0;  // template id
    CWnd* m_pParentWnd = nullptr;

private:
    friend class CDialogWidget;
    bool BuildFromTemplate(CWnd* pParent, bool child, bool modal);
    void OnEnterKey();

    DialogTemplate m_indirect;
    bool m_useIndirect = false;
    int m_nModalResult = -1;
    bool m_inModal = false;
};
