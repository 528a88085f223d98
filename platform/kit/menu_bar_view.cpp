/*
 * Builds a QMenuBar from a MenuItem tree and refills each top-level popup every time it opens, so
 * enabled states, shortcut text and the short or full form come fresh from the hooks. A
 * "kitExpanded" property on a popup records that the full form was asked for; Expand sets it and
 * the popup's hiding clears it, so each new opening starts short again unless full menus are on.
 * The hooks are the only link to the owner, and a missing hook turns its feature off.
 */
#include "platform/kit/menu_bar_view.hpp"

#include "platform/kit/paint_manager.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace kit {
namespace {

// Searches the whole tree: popups are searched recursively, separators never count, and without a
// hidden hook nothing counts as hidden.
bool ContainsHidden(const std::vector<MenuItem>& items, const MenuBarView::Hooks& hooks) {
    for (const MenuItem& it : items) {
        if (it.IsPopup() ? ContainsHidden(it.items, hooks)
                         : (!it.separator && hooks.hidden && hooks.hidden(it.id)))
            return true;
    }
    return false;
}

}  // namespace

QString PlainMenuText(const QString& text) {
    // Keeps only the text before the first tab, drops each single '&' and turns "&&" into one '&':
    // "Save &&Exit\tCtrl+Q" gives "Save &Exit".
    QString s = text.section(u'\t', 0, 0);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

QString MenuBarView::ExpandText() {
    return QString::fromUtf8("\u2304");
}

MenuBarView::MenuBarView(Hooks hooks, QWidget* parent)
    : QMenuBar(parent), m_hooks(std::move(hooks)) {
    // Keeps the bar inside the window on platforms with a global menu bar, so the style sheets
    // still apply to it.
    setNativeMenuBar(false);
    ApplyTheme();
    // The view is the connection's context, so the connection ends when the view is destroyed.
    connect(&ThemeNotifier::Instance(), &ThemeNotifier::ThemeChanged, this,
            [this] { ApplyTheme(); });
}

void MenuBarView::ApplyTheme() {
    setStyleSheet(XTPPaintManager()->MenuBarStyleSheet());
    for (QMenu* m : m_popups)
        m->setStyleSheet(XTPPaintManager()->PopupMenuStyleSheet());
}

void MenuBarView::Build(const std::vector<MenuItem>& menu) {
    clear();
    // The old popups are children of the bar; deleteLater defers their deletion to the event loop,
    // so a popup still inside one of its own signals is not destroyed mid-call.
    for (QMenu* m : m_popups)
        m->deleteLater();
    m_popups.clear();
    // A copy is kept because the aboutToShow handlers look their items up in m_menu by top-level
    // index i.
    m_menu = menu;
    for (size_t i = 0; i < m_menu.size(); ++i) {
        const MenuItem& top = m_menu[i];
        // A top-level command becomes an action directly on the bar; top-level separators are
        // dropped.
        if (!top.IsPopup()) {
            if (top.separator)
                continue;
            QAction* a = addAction(top.text);
            const unsigned int id = top.id;
            connect(a, &QAction::triggered, this, [this, id] {
                if (m_hooks.execute)
                    m_hooks.execute(id);
            });
            continue;
        }
        QMenu* popup = new QMenu(top.text, this);
        popup->setStyleSheet(XTPPaintManager()->PopupMenuStyleSheet());
        addMenu(popup);
        m_popups.push_back(popup);
        connect(popup, &QMenu::aboutToShow, this, [this, popup, i] {
            // The full form is used when there is no fullMenus hook, when the hook says so, or
            // when Expand asked for it.
            const bool full = !m_hooks.fullMenus || m_hooks.fullMenus() ||
                              popup->property("kitExpanded").toBool();
            Fill(popup, m_menu[i].items, full);
        });
        // Clearing the flag on hide makes the next opening short again.
        connect(popup, &QMenu::aboutToHide, this,
                [popup] { popup->setProperty("kitExpanded", false); });
        // Build once now so that the menu's keyboard mnemonics and size exist.
        Fill(popup, top.items, true);
    }
}

QMenu* MenuBarView::Popup(int index) const {
    if (index < 0 || index >= static_cast<int>(m_popups.size()))
        return nullptr;
    return m_popups[static_cast<size_t>(index)];
}

void MenuBarView::Fill(QMenu* menu, const std::vector<MenuItem>& items, bool full) {
    menu->clear();
    bool pendingSeparator = false;
    bool anyShown = false;
    for (const MenuItem& it : items) {
        if (it.separator) {
            // A separator is only remembered, and only after something has been shown, so leading,
            // doubled and trailing separators vanish: [separator, A, separator, separator, hidden
            // B, C] shows A, one separator, C.
            pendingSeparator = anyShown;
            continue;
        }
        // Only commands are filtered; a submenu always appears and is filtered inside.
        if (!it.IsPopup() && !full && m_hooks.hidden && m_hooks.hidden(it.id))
            continue;
        if (pendingSeparator)
            menu->addSeparator();
        pendingSeparator = false;
        anyShown = true;
        if (it.IsPopup()) {
            QMenu* sub = menu->addMenu(it.text);
            sub->setStyleSheet(XTPPaintManager()->PopupMenuStyleSheet());
            Fill(sub, it.items, full);
            continue;
        }
        QString text = it.text;
        // Text that already carries a tab keeps its own shortcut column, and the hook is asked
        // only otherwise.
        if (m_hooks.shortcutText && !text.contains(u'\t')) {
            const QString keys = m_hooks.shortcutText(it.id);
            if (!keys.isEmpty())
                text += u'\t' + keys;
        }
        QAction* a = menu->addAction(text);
        a->setData(it.id);
        // Without an enabled hook every command is enabled.
        a->setEnabled(!m_hooks.enabled || m_hooks.enabled(it.id));
        const unsigned int id = it.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (m_hooks.execute)
                m_hooks.execute(id);
        });
    }
    // The expand item appears only in the short form, and only when something was left out at any
    // depth.
    if (!full && ContainsHidden(items, m_hooks)) {
        QAction* expand = menu->addAction(ExpandText());
        expand->setObjectName(QStringLiteral("kitExpandMenu"));
        connect(expand, &QAction::triggered, this, [this, menu] { Expand(menu); });
        if (m_hooks.expandAfterDelay && m_hooks.expandAfterDelay()) {
            // The QPointer lets the timer notice a menu that was deleted meanwhile; the callback
            // also skips a menu that closed or was already expanded.
            QPointer<QMenu> guard(menu);
            QTimer::singleShot(kExpandDelayMs, this, [this, guard] {
                if (guard && guard->isVisible() && !guard->property("kitExpanded").toBool())
                    Expand(guard);
            });
        }
    }
}

void MenuBarView::Expand(QMenu* menu) {
    // Reopen in full where the short menu stood.
    const QPoint at = menu->pos();
    const bool open = menu->isVisible();
    if (open)
        menu->hide();
    QPointer<QMenu> guard(menu);
    QMetaObject::invokeMethod(
        this,
        [guard, at] {
            if (!guard)
                return;
            guard->setProperty("kitExpanded", true);
            guard->popup(at);
        },
        Qt::QueuedConnection);
}

void MenuBarView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_hooks.contextMenu)
        return;
    QMenu menu(this);
    menu.setStyleSheet(XTPPaintManager()->PopupMenuStyleSheet());
    m_hooks.contextMenu(menu);
    // A hook that adds nothing opens no menu; the event is accepted either way.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    event->accept();
}

}  // namespace kit
