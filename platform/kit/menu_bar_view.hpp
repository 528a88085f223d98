#pragma once
// The widget behind CXTPMenuBar: a themed QMenuBar built from a menu
// description. Commands that the command bars hide are left out of a menu
// when it opens, unless full menus are always shown; the menu then ends in an
// expand item that reopens it in full. A right click on the bar opens the
// command bars' context menu. Used on the user-interface thread only.

#include <QMenuBar>
#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace kit {

struct MenuItem {
    QString text;  // with '&' mnemonics; a tab starts the shortcut column
    unsigned int id = 0;
    bool separator = false;
    std::vector<MenuItem> items;  // non-empty: a popup
    bool IsPopup() const { return !items.empty(); }
};

class MenuBarView : public QMenuBar {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(unsigned int)> execute;          // run a command
        std::function<bool(unsigned int)> enabled;          // may it run now?
        std::function<bool(unsigned int)> hidden;           // left out of short menus?
        std::function<bool()> fullMenus;                    // always show full menus?
        std::function<bool()> expandAfterDelay;             // short menus expand by themselves?
        std::function<QString(unsigned int)> shortcutText;  // shown beside an item
        std::function<void(QMenu&)> contextMenu;            // fill the bar's context menu
    };

    explicit MenuBarView(Hooks hooks, QWidget* parent = nullptr);

    void Build(const std::vector<MenuItem>& menu);
    // Cuts the bar off from its owner: its items then do nothing.
    void ClearHooks() { m_hooks = Hooks(); }
    const std::vector<MenuItem>& Menu() const { return m_menu; }

    // The popup for top-level item `index` (built lazily on show).
    QMenu* Popup(int index) const;

    // Text for the expand item at the end of a short menu.
    static QString ExpandText();
    // How long a short menu stays open before it expands by itself.
    static constexpr int kExpandDelayMs = 3000;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Fill(QMenu* menu, const std::vector<MenuItem>& items, bool full);
    void Expand(QMenu* menu);
    void ApplyTheme();

    Hooks m_hooks;
    std::vector<MenuItem> m_menu;
    std::vector<QMenu*> m_popups;
};

// "&File" -> "File", "Save\tCtrl+S" -> "Save", "&About Varnoth..." -> "About Varnoth..."
QString PlainMenuText(const QString& text);

}  // namespace kit
