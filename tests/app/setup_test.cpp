// The Setup sheet and its communication page: how the lists are filled from
// the settings and the listed ports, what OK stores and in which order, and
// the sheet's tree, buttons and Cancel.
#include "app/setup_communication.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/quorvane.hpp"
#include "app/varnoth_doc.hpp"
#include "platform/registry/testing.hpp"
#include "platform/win/document.hpp"
#include "platform/win/frame_wnd.hpp"
#include "settings/config.hpp"
#include "settings/path.hpp"
#include "settings/testing.hpp"
#include "tests/app/app_test_env.hpp"

namespace {

/// A settings store that remembers the order of the sets.
class RecordingConfig : public conf::config_i {
public:
    // The defaults match what FreshSettingsShowTheDefaultsAndNoDevice expects from a fresh
    // settings file: 57600 baud, flow 0 ("none"), 8 data bits, parity 0 ("none") and stop code 0,
    // which the page shows as "1".
    std::wstring port = L"";
    int baud = 57600, flow = 0, size = 8, parity = 0, stop = 0;
    // Each setter appends its name here, so a test can check both which settings OK wrote and in
    // what order.
    std::vector<std::string> sets;

    std::wstring get_port_name() override { return port; }
    // The comma operator stores the value and then records the set, in one expression; the other
    // five setters follow the same pattern.
    void set_port_name(const std::wstring& v) override { port = v, sets.push_back("port"); }
    int get_baud_rate() override { return baud; }
    void set_baud_rate(int v) override { baud = v, sets.push_back("baud"); }
    int get_flow_control() override { return flow; }
    void set_flow_control(int v) override { flow = v, sets.push_back("flow"); }
    int get_character_size() override { return size; }
    void set_character_size(int v) override { size = v, sets.push_back("size"); }
    int get_parity() override { return parity; }
    void set_parity(int v) override { parity = v, sets.push_back("parity"); }
    int get_stop_bits() override { return stop; }
    void set_stop_bits(int v) override { stop = v, sets.push_back("stop"); }
    // The reserved values are not recorded: they read as 0 and writes are dropped, so they never
    // appear in sets.
    int get_reserved_1() override { return 0; }
    void set_reserved_1(int) override {}
    int get_reserved_2() override { return 0; }
    void set_reserved_2(int) override {}
    int get_reserved_3() override { return 0; }
    void set_reserved_3(int) override {}
};

/// The page created as a child of a plain window, as the sheet creates it.
class OpenPage {
public:
    // The page needs a parent window, so a 500x300 host is created first. Both creations are
    // checked with EXPECT, so a failure is reported but the test goes on.
    explicit OpenPage(CSetupCommunication& page) : m_page(page) {
        EXPECT_TRUE(m_host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300),
                                    nullptr, 0));
        EXPECT_TRUE(page.CreatePage(&m_host));
    }
    // Only the host is destroyed here; the page object belongs to the caller and is declared
    // before this helper, so it outlives it.
    ~OpenPage() { m_host.DestroyWindow(); }

private:
    CSetupCommunication& m_page;
    CWnd m_host;
};

std::wstring selected(const CXTPComboBox& combo) {
    CString text;
    if (combo.GetCurSel() < 0) {
        return L"<none>";
    }
    combo.GetLBText(combo.GetCurSel(), text);
    return text;
}

class SetupPageTest : public ::testing::Test {
protected:
    // Each test installs its own port list; restoring the system list afterwards keeps that list
    // out of later tests.
    void TearDown() override { reg::testing::use_system_ports(); }
};

// Removing the settings file and reloading gives the stored defaults. Two ports are listed, yet
// neither is selected.
TEST_F(SetupPageTest, FreshSettingsShowTheDefaultsAndNoDevice) {
    std::filesystem::remove(conf::config_path());
    conf::testing::reload();
    reg::testing::install_serial_ports({L"/dev/ttyUSB0", L"/dev/rfcomm0"});
    CSetupCommunication page;
    OpenPage open(page);
    EXPECT_EQ(page.m_cmbDevice.GetCount(), 2);
    EXPECT_EQ(selected(page.m_cmbDevice), L"<none>");
    EXPECT_EQ(selected(page.m_cmbBaudRate), L"57600");
    EXPECT_EQ(selected(page.m_cmbFlowControl), L"none");
    EXPECT_EQ(selected(page.m_cmbDataBits), L"8");
    EXPECT_EQ(selected(page.m_cmbParity), L"none");
    EXPECT_EQ(selected(page.m_cmbStopBits), L"1");
    // 19 rates are listed; the tests below rely on index 0 being 75, 11 being 9600, 15 being
    // 115200 and 18 being 460800.
    EXPECT_EQ(page.m_cmbBaudRate.GetCount(), 19);
    EXPECT_EQ(page.m_btnUseSerial.GetCheck(), BST_CHECKED);
    EXPECT_FALSE(page.m_btnUseConnector.IsWindowEnabled());
    EXPECT_TRUE(page.m_btnUseSerial.IsWindowEnabled());
}

// Table-driven. Matching ignores letter case, but a trailing blank prevents a match. When nothing
// matches, no entry is selected and OK stores the configured name unchanged. When two entries
// match, the later one is selected.
TEST_F(SetupPageTest, DeviceMatchIgnoresCaseButNotBlanks) {
    struct Case {
        const char* name;
        std::vector<std::wstring> ports;
        std::wstring configured;
        std::wstring shown;   // the selected entry
        std::wstring stored;  // the port name after OK
    };
    const Case cases[] = {
        {"case differs", {L"COM1", L"COM3"}, L"com3", L"COM3", L"COM3"},
        {"trailing blank", {L"COM3"}, L"COM3 ", L"<none>", L"COM3 "},
        {"not listed", {L"COM1"}, L"/dev/ttyUSB9", L"<none>", L"/dev/ttyUSB9"},
        {"nothing listed", {}, L"COM3", L"<none>", L"COM3"},
        {"last match wins", {L"com3", L"COM3"}, L"Com3", L"COM3", L"COM3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ports must be installed before the page is built and opened, because the device list
        // is filled when the page is created.
        reg::testing::install_serial_ports(c.ports);
        RecordingConfig cfg;
        cfg.port = c.configured;
        CSetupCommunication page(cfg);
        OpenPage open(page);
        EXPECT_EQ(page.m_cmbDevice.GetCount(), static_cast<int>(c.ports.size()));
        EXPECT_EQ(selected(page.m_cmbDevice), c.shown);
        if (c.shown == L"<none>") {
            EXPECT_EQ(page.m_cmbDevice.GetCurSel(), CB_ERR);
        } else {
            // In every matching case the selected entry is the last one listed. In "last match
            // wins", "com3" at index 0 also matches, but index 1 is selected.
            EXPECT_EQ(page.m_cmbDevice.GetCurSel(), static_cast<int>(c.ports.size()) - 1);
        }
        page.OnOK();
        EXPECT_EQ(cfg.port, c.stored);
    }
}

// Every stored value lies outside its table: 14400 is not a listed rate, and flow 7, 9 data bits,
// parity -1 and stop 3 have no entry. Each list then selects its first entry, and OK writes that
// entry back.
TEST_F(SetupPageTest, StoredValuesOutsideTheTablesSelectTheFirstEntry) {
    reg::testing::install_serial_ports({});
    RecordingConfig cfg;
    cfg.baud = 14400;
    cfg.flow = 7;
    cfg.size = 9;
    cfg.parity = -1;
    cfg.stop = 3;
    CSetupCommunication page(cfg);
    OpenPage open(page);
    EXPECT_EQ(selected(page.m_cmbBaudRate), L"75");
    EXPECT_EQ(selected(page.m_cmbFlowControl), L"none");
    EXPECT_EQ(selected(page.m_cmbDataBits), L"5");
    EXPECT_EQ(selected(page.m_cmbParity), L"none");
    EXPECT_EQ(selected(page.m_cmbStopBits), L"1");
    page.OnOK();
    EXPECT_EQ(cfg.baud, 75);
    EXPECT_EQ(cfg.flow, 0);
    EXPECT_EQ(cfg.size, 5);
    EXPECT_EQ(cfg.parity, 0);
    EXPECT_EQ(cfg.stop, 0);
}

// The indexes map to stored values as follows. Baud index 18 is 460800. Data-bits index 2 is 7,
// since the list starts at 5. Flow 2, parity 1 and stop 2 store the same number as their index.
TEST_F(SetupPageTest, OkStoresTheChoicesInOrder) {
    reg::testing::install_serial_ports({L"/dev/ttyUSB0", L"/dev/ttyACM0"});
    RecordingConfig cfg;
    CSetupCommunication page(cfg);
    OpenPage open(page);
    page.m_cmbDevice.SetCurSel(1);
    page.m_cmbBaudRate.SetCurSel(18);
    page.m_cmbFlowControl.SetCurSel(2);
    page.m_cmbDataBits.SetCurSel(2);
    page.m_cmbParity.SetCurSel(1);
    page.m_cmbStopBits.SetCurSel(2);
    page.OnOK();
    // The port is written first, then the five line settings in this order.
    EXPECT_EQ(cfg.sets,
              (std::vector<std::string>{"port", "baud", "flow", "size", "parity", "stop"}));
    EXPECT_EQ(cfg.port, L"/dev/ttyACM0");
    EXPECT_EQ(cfg.baud, 460800);
    EXPECT_EQ(cfg.flow, 2);
    EXPECT_EQ(cfg.size, 7);
    EXPECT_EQ(cfg.parity, 1);
    EXPECT_EQ(cfg.stop, 2);

    // Without a device: the five line settings only, even when unchanged.
    reg::testing::install_serial_ports({});
    // A fresh RecordingConfig starts with an empty sets list, so the expectation below counts only
    // what this OK wrote.
    RecordingConfig unchanged;
    CSetupCommunication page2(unchanged);
    OpenPage open2(page2);
    page2.OnOK();
    EXPECT_EQ(unchanged.sets, (std::vector<std::string>{"baud", "flow", "size", "parity", "stop"}));
}

// Uses the real settings store (a page built with no config argument). Reloading from disk
// afterwards shows that the port and baud rate reached the file, not just memory.
TEST_F(SetupPageTest, OkWritesTheSettingsFile) {
    std::filesystem::remove(conf::config_path());
    conf::testing::reload();
    reg::testing::install_serial_ports({L"/dev/ttyUSB0"});
    {
        // The block ends the page and its host before the file is checked.
        CSetupCommunication page;
        OpenPage open(page);
        page.m_cmbDevice.SetCurSel(0);
        page.m_cmbBaudRate.SetCurSel(15);  // 115200
        page.OnOK();
    }
    ASSERT_TRUE(std::filesystem::exists(conf::config_path()));
    conf::testing::reload();  // what a fresh start reads back
    EXPECT_EQ(conf::config().get_port_name(), L"/dev/ttyUSB0");
    EXPECT_EQ(conf::config().get_baud_rate(), 115200);
}

// --- The sheet ---------------------------------------------------------------

/// Runs `drive` on the open Setup sheet once it is shown, then returns.
void with_open_sheet(const std::function<void(CXTPPropertySheet&)>& drive) {
    bool driven = false;
    // poll is declared before it is assigned, so the lambda can capture itself by reference and
    // queue itself again.
    std::function<void()> poll;
    // Maps the active modal widget back to its CWnd. Until that is a property sheet, it retries
    // every 10 ms; then it runs drive on it once.
    poll = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        CWnd* wnd = modal != nullptr ? CWnd::FromHandlePermanent(CWnd::HandleOf(modal)) : nullptr;
        auto* sheet = dynamic_cast<CXTPPropertySheet*>(wnd);
        if (sheet == nullptr) {
            QTimer::singleShot(10, poll);
            return;
        }
        driven = true;
        drive(*sheet);
    };
    // The first check is queued before ShowSetup. The EXPECT on driven relies on ShowSetup
    // processing events until the sheet closes, so drive runs while the sheet is open.
    QTimer::singleShot(0, poll);
    theApp.ShowSetup();
    EXPECT_TRUE(driven);
}

// Checks the navigator tree: one expanded root "Basic" with one child "Communication". Then Cancel
// after a change leaves the stored baud rate alone, while OK with index 11 stores 9600.
TEST_F(SetupPageTest, SheetShowsBasicWithCommunicationAndOnlyOkAndCancel) {
    reg::testing::install_serial_ports({L"/dev/ttyUSB0"});
    // Taken before the sheet opens, so the check after Cancel compares against it.
    const int baud = conf::config().get_baud_rate();
    with_open_sheet([&](CXTPPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetWidget()->windowTitle(), QStringLiteral("Setup"));
        auto* nav = dynamic_cast<CCategoriesTreeNavigator*>(sheet.GetNavigator());
        ASSERT_NE(nav, nullptr);
        HTREEITEM root = nav->GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(nav->GetItemText(root), L"Basic");
        EXPECT_TRUE(nav->IsExpanded(root));
        EXPECT_EQ(nav->GetNextSiblingItem(root), nullptr);
        HTREEITEM child = nav->GetChildItem(root);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(nav->GetItemText(child), L"Communication");
        EXPECT_EQ(nav->GetNextSiblingItem(child), nullptr);
        // The tree item and page 0 point at each other: the item's data holds the page, and the
        // page's m_dwData holds the item.
        EXPECT_EQ(nav->GetItemData(child), reinterpret_cast<DWORD_PTR>(sheet.GetPage(0)));
        EXPECT_EQ(sheet.GetPage(0)->m_dwData, reinterpret_cast<DWORD_PTR>(child));

        // Choosing "Basic" keeps the communication page.
        nav->SelectItem(root);
        // The root has no page of its own; selecting it leaves page 0 active.
        EXPECT_EQ(sheet.GetActiveIndex(), 0);

        EXPECT_NE(sheet.GetButton(IDOK), nullptr);
        EXPECT_NE(sheet.GetButton(IDCANCEL), nullptr);
        // The sheet has no Apply button, only OK and Cancel.
        EXPECT_EQ(sheet.GetButton(ID_APPLY_NOW), nullptr);

        // Cancel after a change stores nothing.
        auto* page = dynamic_cast<CSetupCommunication*>(sheet.GetPage(0));
        ASSERT_NE(page, nullptr);
        // A change that OK would store; the check after the sheet closes shows that Cancel dropped
        // it.
        page->m_cmbBaudRate.SetCurSel(0);
        sheet.GetButton(IDCANCEL)->click();
    });
    EXPECT_EQ(conf::config().get_baud_rate(), baud);

    with_open_sheet([&](CXTPPropertySheet& sheet) {
        auto* page = dynamic_cast<CSetupCommunication*>(sheet.GetPage(0));
        ASSERT_NE(page, nullptr);
        page->m_cmbBaudRate.SetCurSel(11);  // 9600
        sheet.GetButton(IDOK)->click();
    });
    EXPECT_EQ(conf::config().get_baud_rate(), 9600);
}

/// The main window as the sheet sees it: a frame whose active document
/// records the commands it is sent.
class RecordingDocument : public CDocument {
public:
    // Each command is recorded as (id, code) and reported as handled by returning TRUE.
    std::vector<std::pair<UINT, int>> commands;  // id, notification code
    BOOL OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO*) override {
        commands.emplace_back(nID, nCode);
        return TRUE;
    }
};

// GetActiveDocument returns the document given at construction; the frame does not own or delete
// it.
class FrameWithDocument : public CFrameWnd {
public:
    explicit FrameWithDocument(CDocument* doc) : m_doc(doc) {}
    CDocument* GetActiveDocument() override { return m_doc; }

private:
    CDocument* m_doc;
};

TEST_F(SetupPageTest, OkSendsOneConnectToTheActiveDocumentAndCancelNone) {
    reg::testing::install_serial_ports({L"/dev/ttyUSB0"});
    RecordingDocument doc;
    FrameWithDocument frame(&doc);
    // The application's main window is pointed at the local frame. Restore puts the previous
    // pointer back when the test leaves scope, including after a failed ASSERT, so later tests do
    // not reach this frame.
    CWnd* const main = theApp.m_pMainWnd;
    theApp.m_pMainWnd = &frame;
    struct Restore {
        CWnd* main;
        ~Restore() { theApp.m_pMainWnd = main; }
    } restore{main};

    const std::vector<std::pair<UINT, int>> one_connect = {{ID_CMD_CONNECT, CN_COMMAND}};
    // Cancel must send nothing. OK must send exactly one ID_CMD_CONNECT as a CN_COMMAND.
    const struct {
        int button;
        std::vector<std::pair<UINT, int>> sent;
    } cases[] = {{IDCANCEL, {}}, {IDOK, one_connect}};
    for (const auto& c : cases) {
        // Cleared for each case, so each button's commands are compared on their own.
        doc.commands.clear();
        with_open_sheet([&](CXTPPropertySheet& sheet) { sheet.GetButton(c.button)->click(); });
        EXPECT_EQ(doc.commands, c.sent) << "button " << c.button;
    }
}

}  // namespace
