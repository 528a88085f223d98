/*
 * Builds a dialog's Qt window and controls from its template, and runs the dialog modal or
 * modeless. BuildFromTemplate creates the widget through CreateWidget, binds it, and routes each
 * control's command to SendMessage(WM_COMMAND), so buttons reach the message map the way menu
 * commands do. While its owner lives, CDialogWidget turns Enter, Esc and Qt's reject into
 * OnEnterKey or IDCANCEL. DoModal and EndDialog share m_inModal and m_nModalResult: EndDialog
 * during OnInitDialog ends the dialog before exec starts, and during exec it ends it through done.
 */
#include "platform/win/dialog.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/resources.hpp"
#include "platform/win/win_app.hpp"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

/// The top-level window of a dialog: turns Enter and Esc into the commands
/// a desktop dialog sends.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Forget() { m_owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        CDialog* owner = m_owner;
        // Keys held with Ctrl, Alt or Meta go to Qt untouched; only Shift and the keypad flag are
        // allowed.
        if (owner == nullptr || e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QDialog::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                e->accept();
                AfxCallSafely([owner] { owner->OnEnterKey(); });
                return;
            case Qt::Key_Escape:
                e->accept();
                AfxCallSafely([owner] { owner->SendMessage(WM_COMMAND, IDCANCEL); });
                return;
            default:
                QDialog::keyPressEvent(e);
        }
    }
    // Reached through Qt's own paths (a window manager's close, accessibility):
    // treat as Cancel.
    void reject() override {
        CDialog* owner = m_owner;
        if (owner != nullptr) {
            AfxCallSafely([owner] { owner->SendMessage(WM_COMMAND, IDCANCEL); });
        } else {
            QDialog::reject();
        }
    }

private:
    CDialog* m_owner;
};

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    // The widget can outlive this object, so it is told to stop calling back into it.
    if (auto* dw = dynamic_cast<CDialogWidget*>(GetWidget())) {
        dw->Forget();
    }
}

BOOL CDialog::InitModalIndirect(const DialogTemplate& tmpl, CWnd* pParentWnd) {
    m_indirect = tmpl;
    m_useIndirect = true;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

const DialogTemplate* CDialog::GetTemplate() const {
    return m_useIndirect ? &m_indirect : AfxFindDialog(m_nIDHelp);
}

QWidget* CDialog::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) {
    if ((cs.style & WS_CHILD) != 0) {
        return new QWidget(pParent);
    }
    auto* dw = new CDialogWidget(this, pParent);
    return dw;
}

bool CDialog::BuildFromTemplate(CWnd* pParent, bool child, bool modal) {
    const DialogTemplate* tmpl = GetTemplate();
    if (tmpl == nullptr || GetWidget() != nullptr) {
        return false;
    }
    DWORD style = tmpl->style;
    QWidget* parentWidget = pParent != nullptr ? pParent->GetWidget() : nullptr;
    if (child) {
        // A child drops its frame and caption bits, so it sits inside its parent like a page.
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD;
    } else {
        style &= ~WS_CHILD;
        if (parentWidget == nullptr) {
            // A top-level dialog without a parent still gets the window DefaultOwner returns as
            // its parent.
            parentWidget = win_detail::DefaultOwner();
        }
    }
    CREATESTRUCT cs;
    cs.style = style;
    QWidget* w = CreateWidget(cs, parentWidget);
    if (w == nullptr) {
        return false;
    }
    if (!child) {
        w->setWindowTitle(win_detail::ToQ(tmpl->caption));
        w->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((style & WS_SYSMENU) != 0) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        w->setWindowFlags(flags);
    }
    w->setFont(win_detail::TemplateFont(tmpl->fontName, tmpl->pointSize));
    int cx = 0;
    int cy = 0;
    win_detail::TemplateClientSize(*tmpl, cx, cy);
    // Only a child, or a template with WS_THICKFRAME, can be resized; other dialogs are fixed at
    // the template's size.
    if (child || (style & WS_THICKFRAME) != 0) {
        w->resize(cx, cy);
    } else {
        w->setFixedSize(cx, cy);
    }
    m_dwStyle = style;
    Bind(w, true);
    if (child) {
        win_detail::SetWidgetId(w, static_cast<int>(tmpl->id));
    }
    const bool built = win_detail::BuildControls(*tmpl, w, [this](int id) {
        // Only the low 16 bits of the id are sent, as in a command's WPARAM, so IDC_STATIC (-1)
        // arrives as 0xFFFF.
        SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(id) & 0xFFFF));
    });
    if (!built) {
        // On a failed build the binding is undone and the widget is deleted later, so GetWidget is
        // null again and a later build can start over.
        Unbind();
        w->deleteLater();
        return false;
    }
    return true;
}

INT_PTR CDialog::DoModal() {
    if (!BuildFromTemplate(m_pParentWnd, false, true)) {
        return -1;
    }
    auto* dw = static_cast<CDialogWidget*>(GetWidget());
    // Cancel stands as the result when nothing calls EndDialog.
    m_nModalResult = IDCANCEL;
    m_inModal = true;
    bool ended = false;
    try {
        OnInitDialog();
    } catch (...) {
        // If OnInitDialog throws, the half-built dialog is destroyed before the exception goes on.
        m_inModal = false;
        DestroyWindow();
        throw;
    }
    // EndDialog called from OnInitDialog has already cleared m_inModal, so exec is skipped and the
    // result given there is returned.
    ended = !m_inModal;
    if (!ended) {
        CenterWindow();
        dw->exec();
    }
    m_inModal = false;
    DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    m_useIndirect = false;
    const DialogTemplate* tmpl = GetTemplate();
    if (tmpl == nullptr) {
        return FALSE;
    }
    return CreateIndirect(*tmpl, pParentWnd, (tmpl->style & WS_CHILD) != 0 ? TRUE : FALSE);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& tmpl, CWnd* pParentWnd, BOOL bChild) {
    // The resource template that Create found is the same object GetTemplate returns, so it is
    // used in place. Any other template is copied and used from then on.
    if (&tmpl != GetTemplate()) {
        m_indirect = tmpl;
        m_useIndirect = true;
    }
    m_pParentWnd = pParentWnd;
    if (!BuildFromTemplate(pParentWnd, bChild != FALSE, false)) {
        return FALSE;
    }
    OnInitDialog();
    if (GetWidget() != nullptr && (GetTemplate()->style & WS_VISIBLE) != 0) {
        GetWidget()->show();
    } else if (GetWidget() != nullptr && bChild) {
        GetWidget()->hide();
    }
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (m_inModal) {
        m_inModal = false;
        if (auto* dw = dynamic_cast<CDialogWidget*>(GetWidget())) {
            dw->done(nResult);
        }
    } else if (QWidget* w = GetWidget()) {
        // A modeless dialog is only hidden, not destroyed, and its result is kept in
        // m_nModalResult.
        w->hide();
    }
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    if (const DialogTemplate* t = GetTemplate()) {
        AfxMapDialogRect(*t, *lpRect);
    }
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnClose() {
    SendMessage(WM_COMMAND, IDCANCEL);
}

void CDialog::OnEnterKey() {
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return;
    }
    // Enter on a focused push button presses it; otherwise it presses the
    // default push button, or sends IDOK when there is none.
    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget())) {
        // Only an enabled push button inside this dialog is pressed. Focus anywhere else falls
        // through to the default button.
        if (w->isAncestorOf(focused) && focused->isEnabled()) {
            focused->click();
            return;
        }
    }
    // The default push button is pressed, whoever made it (a template or a
    // layer that adds its own buttons).
    const auto buttons = w->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->isDefault()) {
            if (b->isEnabled() && b->isVisible()) {
                b->click();
            }
            // The first default button found ends the search even when it is disabled or hidden,
            // so Enter then does nothing and IDOK is not sent.
            return;
        }
    }
    const int id = IDOK;
    SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(id) & 0xFFFF));
}
