/*
 * Turns menu trees into command categories and builds the widgets shown inside the customize
 * pages. CategoriesFromMenu hands each top-level popup to Collect, which flattens nested popups.
 * KeyboardPageView chains its controls: a category choice refills the command list and selects the
 * first row, which refreshes the key list; that list's selection and the key edit decide whether
 * Remove and Assign are enabled. Assign, Remove and Reset All act directly on the shortcut manager
 * and then redraw the keys. The other views push check-box changes back through a callback or
 * through referenced ints.
 */
#include "platform/kit/customize_views.hpp"

#include "platform/kit/menu_bar_view.hpp"
#include "platform/kit/shortcut_manager.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kit {
namespace {

// Depth-first, so a nested popup's commands appear where the popup stood. Separators and id-0
// items are skipped, and a repeated id anywhere in the same category keeps its first name.
void Collect(const std::vector<MenuItem>& items, std::vector<CommandInfo>& out) {
    for (const MenuItem& it : items) {
        if (it.separator)
            continue;
        if (it.IsPopup()) {
            Collect(it.items, out);
            continue;
        }
        if (it.id == 0)
            continue;
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [&](const CommandInfo& c) { return c.id == it.id; });
        if (!seen)
            out.push_back({it.id, PlainMenuText(it.text)});
    }
}

}  // namespace

// Top-level plain commands are dropped, while a popup with no commands still yields an empty
// category.
std::vector<CommandCategory> CategoriesFromMenu(const std::vector<MenuItem>& menu) {
    std::vector<CommandCategory> out;
    for (const MenuItem& top : menu) {
        if (!top.IsPopup())
            continue;
        CommandCategory cat;
        cat.name = PlainMenuText(top.text);
        Collect(top.items, cat.commands);
        out.push_back(std::move(cat));
    }
    return out;
}

KeyboardPageView::KeyboardPageView(CXTPShortcutManager& shortcuts,
                                   std::vector<CommandCategory> categories, QWidget* parent)
    : QWidget(parent), m_shortcuts(shortcuts), m_categories(std::move(categories)) {
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Category:"), this));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    for (const CommandCategory& c : m_categories)
        m_category->addItem(c.name);
    left->addWidget(m_category);
    left->addWidget(new QLabel(tr("Commands:"), this));
    m_commands = new QListWidget(this);
    m_commands->setObjectName(QStringLiteral("commands"));
    left->addWidget(m_commands, 1);
    row->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(tr("Current Keys:"), this));
    m_keys = new QListWidget(this);
    m_keys->setObjectName(QStringLiteral("currentKeys"));
    middle->addWidget(m_keys, 1);
    middle->addWidget(new QLabel(tr("Press New Shortcut Key:"), this));
    m_newKey = new QKeySequenceEdit(this);
    m_newKey->setObjectName(QStringLiteral("newKey"));
    middle->addWidget(m_newKey);
    row->addLayout(middle, 1);

    auto* buttons = new QVBoxLayout;
    // Shifts the buttons down by about one label line plus 4 pixels, roughly level with the lists
    // that sit under their labels.
    buttons->addSpacing(QFontMetrics(font()).height() + 4);
    m_assign = new QPushButton(tr("&Assign"), this);
    m_assign->setObjectName(QStringLiteral("assign"));
    m_remove = new QPushButton(tr("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("remove"));
    auto* reset = new QPushButton(tr("Re&set All"), this);
    reset->setObjectName(QStringLiteral("resetAll"));
    buttons->addWidget(m_assign);
    buttons->addWidget(m_remove);
    buttons->addWidget(reset);
    buttons->addStretch();
    row->addLayout(buttons);

    // Adding the first item already set the combo's current index before these connections
    // existed, so the explicit ShowCategory call at the end fills the command list for that first
    // category.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int i) { ShowCategory(i); });
    connect(m_commands, &QListWidget::currentRowChanged, this, [this] { ShowKeys(); });
    connect(m_keys, &QListWidget::currentRowChanged, this,
            [this](int row) { m_remove->setEnabled(row >= 0); });
    // Assign needs both a non-empty sequence and a real command, so id-0 entries never enable it.
    connect(m_newKey, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& s) {
        m_assign->setEnabled(!s.isEmpty() && SelectedCommand() != 0);
    });
    connect(m_assign, &QPushButton::clicked, this, [this] { Assign(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_shortcuts.ResetShortcuts();
        ShowKeys();
    });
    ShowCategory(m_category->currentIndex());
}

// Commands store their id under Qt::UserRole; with no current row the result is 0, which Assign
// treats as no command.
unsigned int KeyboardPageView::SelectedCommand() const {
    const QListWidgetItem* item = m_commands->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

// An out-of-range index, such as -1 from an empty combo box, leaves the list empty. Selecting row
// 0 triggers ShowKeys through the signal, and the final call runs it again so the keys and buttons
// match even when the list is empty.
void KeyboardPageView::ShowCategory(int index) {
    m_commands->clear();
    if (index >= 0 && index < static_cast<int>(m_categories.size())) {
        for (const CommandInfo& c : m_categories[static_cast<size_t>(index)].commands) {
            auto* item = new QListWidgetItem(c.name, m_commands);
            item->setData(Qt::UserRole, c.id);
        }
    }
    if (m_commands->count() > 0)
        m_commands->setCurrentRow(0);
    ShowKeys();
}

// Each key is shown as native text, while its item stores the manager's own string form, so Remove
// can parse back the exact key combination instead of relying on display text.
void KeyboardPageView::ShowKeys() {
    m_keys->clear();
    const unsigned int id = SelectedCommand();
    for (QKeyCombination k : m_shortcuts.GetShortcuts(id)) {
        auto* item =
            new QListWidgetItem(QKeySequence(k).toString(QKeySequence::NativeText), m_keys);
        item->setData(Qt::UserRole, CXTPShortcutManager::FormatKeys(k));
    }
    m_remove->setEnabled(m_keys->currentRow() >= 0);
    m_assign->setEnabled(id != 0 && !m_newKey->keySequence().isEmpty());
}

// Only the first combination of the sequence is assigned; for example, Ctrl+K, Ctrl+D assigns only
// Ctrl+K. Clearing the edit means the next Assign needs a newly pressed key.
void KeyboardPageView::Assign() {
    const QKeySequence seq = m_newKey->keySequence();
    const unsigned int id = SelectedCommand();
    if (seq.isEmpty() || id == 0)
        return;
    m_shortcuts.AddShortcut(id, seq[0]);
    m_newKey->clear();
    ShowKeys();
}

void KeyboardPageView::Remove() {
    const QListWidgetItem* item = m_keys->currentItem();
    if (!item)
        return;
    m_shortcuts.RemoveShortcut(SelectedCommand(),
                               CXTPShortcutManager::ParseKeys(item->data(Qt::UserRole).toString()));
    ShowKeys();
}

CommandsPageView::CommandsPageView(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Categories:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Commands:"), this), 0, 1);
    m_categoryList = new QListWidget(this);
    m_categoryList->setObjectName(QStringLiteral("categories"));
    m_commandList = new QListWidget(this);
    m_commandList->setObjectName(QStringLiteral("commands"));
    grid->addWidget(m_categoryList, 1, 0);
    grid->addWidget(m_commandList, 1, 1);
    grid->setColumnStretch(1, 1);
    // Rows index m_categories directly, so the list and the vector must stay in step; the -1
    // emitted when the list is cleared only empties the commands.
    connect(m_categoryList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_commandList->clear();
        if (row < 0 || row >= static_cast<int>(m_categories.size()))
            return;
        for (const CommandInfo& c : m_categories[static_cast<size_t>(row)].commands)
            new QListWidgetItem(c.name, m_commandList);
    });
}

// Clearing can emit a row change of -1, which empties the command list. Adding items does not
// select one, so row 0 is set explicitly to show the first category's commands.
void CommandsPageView::SetCategories(std::vector<CommandCategory> categories) {
    m_categories = std::move(categories);
    m_categoryList->clear();
    for (const CommandCategory& c : m_categories)
        m_categoryList->addItem(c.name);
    if (!m_categories.empty())
        m_categoryList->setCurrentRow(0);
}

// Items are indexed by row in the same order as m_bars. Because the connection is made after the
// initial check states are set, building the list calls no setVisible.
ToolbarsPageView::ToolbarsPageView(std::vector<Bar> bars, QWidget* parent)
    : QWidget(parent), m_bars(std::move(bars)) {
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(tr("Toolbars:"), this));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("toolbars"));
    for (const Bar& b : m_bars) {
        auto* item = new QListWidgetItem(b.title, list);
        // Non-closeable bars lose ItemIsEnabled and ItemIsUserCheckable, so their check box is
        // shown but cannot be toggled.
        item->setFlags(b.closeable
                           ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable)
                           : Qt::ItemIsSelectable);
        item->setCheckState(b.visible ? Qt::Checked : Qt::Unchecked);
    }
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* item) {
        const int row = list->row(item);
        if (row >= 0 && row < static_cast<int>(m_bars.size()) && m_bars[row].setVisible)
            m_bars[row].setVisible(item->checkState() == Qt::Checked);
    });
    box->addWidget(list);
}

// The ints are referenced, not copied, so both lambdas write into the caller's storage, which must
// outlive this widget. The delay box is enabled only while full menus are off, and toggling full
// menus switches it at once.
OptionsPageView::OptionsPageView(int& alwaysShowFullMenus, int& showFullAfterDelay, QWidget* parent)
    : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Personalized Menus and Toolbars"), this);
    auto* inner = new QVBoxLayout(group);
    m_full = new QCheckBox(tr("Al&ways show full menus"), group);
    m_full->setObjectName(QStringLiteral("alwaysShowFullMenus"));
    m_delay = new QCheckBox(tr("Show f&ull menus after a short delay"), group);
    m_delay->setObjectName(QStringLiteral("showFullAfterDelay"));
    inner->addWidget(m_full);
    inner->addWidget(m_delay);
    box->addWidget(group);
    box->addStretch();
    m_full->setChecked(alwaysShowFullMenus != 0);
    m_delay->setChecked(showFullAfterDelay != 0);
    m_delay->setEnabled(alwaysShowFullMenus == 0);
    connect(m_full, &QCheckBox::toggled, this, [this, &alwaysShowFullMenus](bool on) {
        alwaysShowFullMenus = on ? 1 : 0;
        m_delay->setEnabled(!on);
    });
    connect(m_delay, &QCheckBox::toggled, this,
            [&showFullAfterDelay](bool on) { showFullAfterDelay = on ? 1 : 0; });
}

}  // namespace kit
