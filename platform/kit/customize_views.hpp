#pragma once
// The widgets inside the customize sheet's pages. They work on the command
// bars' own objects (shortcut manager, options, bars), so every change takes
// effect at once and is saved with the command bars at the next close.
// Used on the user-interface thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CXTPShortcutManager;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QListWidget;
class QPushButton;

namespace kit {

struct MenuItem;

struct CommandInfo {
    unsigned int id = 0;
    QString name;
};

struct CommandCategory {
    QString name;
    std::vector<CommandInfo> commands;
};

// One category per top-level popup of `menu`, named by its text without
// mnemonics, holding every command beneath it once, in menu order.
std::vector<CommandCategory> CategoriesFromMenu(const std::vector<MenuItem>& menu);

// Pick a category and command, see its shortcuts, assign, remove, reset.
// Its owner calls Refresh when the shortcuts change elsewhere.
class KeyboardPageView : public QWidget {
    Q_OBJECT
public:
    KeyboardPageView(CXTPShortcutManager& shortcuts, std::vector<CommandCategory> categories,
                     QWidget* parent = nullptr);

    unsigned int SelectedCommand() const;
    void Refresh() { ShowKeys(); }

private:
    void ShowCategory(int index);
    void ShowKeys();
    void Assign();
    void Remove();

    CXTPShortcutManager& m_shortcuts;
    std::vector<CommandCategory> m_categories;
    QComboBox* m_category = nullptr;
    QListWidget* m_commands = nullptr;
    QListWidget* m_keys = nullptr;
    QKeySequenceEdit* m_newKey = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_remove = nullptr;
};

// Categories on the left, the commands of the chosen one on the right.
class CommandsPageView : public QWidget {
    Q_OBJECT
public:
    explicit CommandsPageView(QWidget* parent = nullptr);
    void SetCategories(std::vector<CommandCategory> categories);

private:
    std::vector<CommandCategory> m_categories;
    QListWidget* m_categoryList = nullptr;
    QListWidget* m_commandList = nullptr;
};

// The command bars by title, each with a check box that shows or hides it.
class ToolbarsPageView : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString title;
        bool visible = true;
        bool closeable = true;
        std::function<void(bool)> setVisible;
    };
    explicit ToolbarsPageView(std::vector<Bar> bars, QWidget* parent = nullptr);

private:
    std::vector<Bar> m_bars;
};

// The menu options: always show full menus, show full menus after a delay.
class OptionsPageView : public QWidget {
    Q_OBJECT
public:
    OptionsPageView(int& alwaysShowFullMenus, int& showFullAfterDelay, QWidget* parent = nullptr);

private:
    QCheckBox* m_full = nullptr;
    QCheckBox* m_delay = nullptr;
};

}  // namespace kit
