#pragma once
// CXTPCustomizeSheet: the "Customize" sheet of the command bars, with its own
// toolbars and commands pages first; the frame adds the keyboard and options
// pages. Every change is made on the command bars at once (the sheet has
// only a Close button) and saved with them at the next close.
// The sheet and its pages must not outlive the command bars they work on.
// User-interface thread only.

#include <QPointer>

#include "platform/kit/command_bars.hpp"
#include "platform/kit/customize_views.hpp"
#include "platform/kit/property_sheet.hpp"

// Templates of the kit's pages.
constexpr UINT XTP_IDD_PAGE_TOOLBARS = 9201;
constexpr UINT XTP_IDD_PAGE_COMMANDS = 9202;
constexpr UINT XTP_IDD_PAGE_KEYBOARD = 9203;
constexpr UINT XTP_IDD_PAGE_OPTIONS = 9204;

class CXTPCustomizeSheet;

class CXTPCustomizeToolbarsPage : public CXTPPropertyPage {
public:
    explicit CXTPCustomizeToolbarsPage(CXTPCustomizeSheet* pSheet);

protected:
    BOOL OnInitDialog() override;

private:
    CXTPCustomizeSheet* m_pCustomize;
};

class CXTPCustomizeCommandsPage : public CXTPPropertyPage {
public:
    explicit CXTPCustomizeCommandsPage(CXTPCustomizeSheet* pSheet);

    // Each appends one or more categories (at `nIndex`, -1: at the end).
    // One category per popup of menu `nIDMenu`.
    BOOL AddCategories(UINT nIDMenu);
    // Every command of the categories so far, once each, by name.
    BOOL InsertAllCommandsCategory(UINT nIDCategory = XTP_IDS_ALLCOMMANDS, int nIndex = -1);
    // The popups of menu `nIDMenu` themselves.
    BOOL InsertBuiltInMenus(UINT nIDMenu, UINT nIDCategory = XTP_IDS_BUILTINMENUS, int nIndex = -1);
    // The empty menu a user can add to a bar.
    BOOL InsertNewMenuCategory(UINT nIDCategory = XTP_IDS_NEWMENU, int nIndex = -1);

    const std::vector<kit::CommandCategory>& GetCategories() const { return m_categories; }

protected:
    BOOL OnInitDialog() override;

private:
    void Insert(kit::CommandCategory category, int nIndex);

    CXTPCustomizeSheet* m_pCustomize;
    std::vector<kit::CommandCategory> m_categories;
};

class CXTPCustomizeKeyboardPage : public CXTPPropertyPage {
public:
    explicit CXTPCustomizeKeyboardPage(CXTPCustomizeSheet* pSheet);
    ~CXTPCustomizeKeyboardPage() override;

    // The categories of the command list: one per popup of menu `nIDMenu`.
    BOOL AddCategories(UINT nIDMenu);
    const std::vector<kit::CommandCategory>& GetCategories() const { return m_categories; }

protected:
    BOOL OnInitDialog() override;

private:
    CXTPCustomizeSheet* m_pCustomize;
    std::vector<kit::CommandCategory> m_categories;
    QPointer<kit::KeyboardPageView> m_view;
    int m_listener = 0;
};

class CXTPCustomizeOptionsPage : public CXTPPropertyPage {
public:
    explicit CXTPCustomizeOptionsPage(CXTPCustomizeSheet* pSheet);

protected:
    BOOL OnInitDialog() override;

private:
    CXTPCustomizeSheet* m_pCustomize;
};

class CXTPCustomizeSheet : public CXTPPropertySheet {
public:
    explicit CXTPCustomizeSheet(CXTPCommandBars* pCommandBars);
    ~CXTPCustomizeSheet() override;

    CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }
    CXTPCustomizeToolbarsPage* GetToolbarsPage() { return &m_pageToolbars; }
    CXTPCustomizeCommandsPage* GetCommandsPage() { return &m_pageCommands; }

protected:
    std::vector<std::pair<int, CString>> GetButtons() const override;

private:
    CXTPCommandBars* m_pCommandBars;
    CXTPCustomizeToolbarsPage m_pageToolbars;
    CXTPCustomizeCommandsPage m_pageCommands;
};

namespace kit {
// Adds the kit's strings and page templates to the resources, unless the
// program already has resources with those ids.
void EnsureKitResources();
}  // namespace kit
