/*
 * Backs the Communication page. OnInitDialog binds the controls and fills each list from a fixed
 * table, preselecting the row that matches the stored setting. OnOK maps each selected index back
 * through the same table and writes the result to the store. This works because a list's entries
 * are added in table order after a reset, so a list index is also a table index. The device list
 * is the exception: it comes from the serial ports present at fill time and has no fallback
 * selection.
 */
#include "app/setup_communication.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <cwchar>
#include <string>
#include <vector>

#include "headset/ports.hpp"
#include "settings/config.hpp"

// The 19 entries must stay equal to the count OnOK passes to pick for this list; the same holds
// for 4 data-bit entries and 3 for each named table.
const std::int32_t BaudRateTable[19] = {75,    110,    134,    150,    300,   600,   1200,
                                        1800,  2400,   4800,   7200,   9600,  19200, 38400,
                                        57600, 115200, 128000, 230400, 460800};
const std::int32_t DataBitsTable[4] = {5, 6, 7, 8};
// For the named tables, value is what the store keeps and name is only the text the list shows.
const NamedValue FlowControlTable[3] = {{0, L"none"}, {1, L"software"}, {2, L"hardware"}};
const NamedValue ParityTable[3] = {{0, L"none"}, {1, L"odd"}, {2, L"even"}};
const NamedValue StopBitsTable[3] = {{0, L"1"}, {1, L"1.5"}, {2, L"2"}};

namespace {

// If the setting is not in the table, the first entry is selected. For example, 9600 selects index
// 11, while 14400 falls back to index 0 (75).
template <std::size_t N>
void FillNumbers(CXTPComboBox& combo, const std::int32_t (&table)[N], int setting) {
    combo.ResetContent();
    for (std::int32_t value : table) {
        wchar_t text[16];
        // Sixteen characters are enough for any 32-bit value: at most eleven with the sign, plus
        // the terminator.
        std::swprintf(text, sizeof text / sizeof text[0], L"%d", static_cast<int>(value));
        combo.AddString(text);
        // The row just added is the last one, so its index is GetCount() - 1. If a value appeared
        // twice, the later row would win.
        if (value == setting) {
            combo.SetCurSel(combo.GetCount() - 1);
        }
    }
    if (combo.GetCurSel() < 0 && combo.GetCount() > 0) {
        combo.SetCurSel(0);
    }
}

// This works like FillNumbers but matches on row.value and shows row.name. For example, a parity
// setting of 2 selects "even" at index 2, and a value outside 0 to 2 falls back to "none".
template <std::size_t N>
void FillNames(CXTPComboBox& combo, const NamedValue (&table)[N], int setting) {
    combo.ResetContent();
    for (const NamedValue& row : table) {
        combo.AddString(row.name);
        if (row.value == setting) {
            combo.SetCurSel(combo.GetCount() - 1);
        }
    }
    if (combo.GetCurSel() < 0 && combo.GetCount() > 0) {
        combo.SetCurSel(0);
    }
}

}  // namespace

IMPLEMENT_DYNAMIC(CSetupCommunication, CXTPPropertyPage)

BEGIN_MESSAGE_MAP(CSetupCommunication, CXTPPropertyPage)
END_MESSAGE_MAP()

CSetupCommunication::CSetupCommunication() : CSetupCommunication(conf::config()) {}

// Only a reference to the store is kept, so the store must outlive the page.
CSetupCommunication::CSetupCommunication(conf::config_i& config)
    : CXTPPropertyPage(IDD_SETUP_COMMUNICATION), m_config(config) {}

CSetupCommunication::~CSetupCommunication() = default;

void CSetupCommunication::DoDataExchange(CDataExchange* pDX) {
    CXTPPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_USE_SERIAL, m_btnUseSerial);
    DDX_Control(pDX, IDC_USE_CONNECTOR, m_btnUseConnector);
    DDX_Control(pDX, IDC_DEVICE, m_cmbDevice);
    DDX_Control(pDX, IDC_BAUD_RATE, m_cmbBaudRate);
    DDX_Control(pDX, IDC_FLOW_CONTROL, m_cmbFlowControl);
    DDX_Control(pDX, IDC_DATA_BITS, m_cmbDataBits);
    DDX_Control(pDX, IDC_PARITY, m_cmbParity);
    DDX_Control(pDX, IDC_STOP_BITS, m_cmbStopBits);
}

// The base call comes first because it runs DoDataExchange, which binds the controls the fill
// steps use. With the serial radio checked and the connector radio disabled, the interface choice
// is fixed to serial.
BOOL CSetupCommunication::OnInitDialog() {
    CXTPPropertyPage::OnInitDialog();
    m_btnUseSerial.SetCheck(BST_CHECKED);
    m_btnUseConnector.EnableWindow(FALSE);
    FillDeviceCombo();
    FillBaudRateCombo();
    FillFlowControlCombo();
    FillDataBitsCombo();
    FillParityCombo();
    FillStopBitsCombo();
    return TRUE;
}

// Unlike the tables, this list has no fallback. If the configured port is not among the listed
// ones, or no port is listed, nothing is selected, and OnOK then leaves the stored port name
// unchanged.
void CSetupCommunication::FillDeviceCombo() {
    m_cmbDevice.ResetContent();
    const std::vector<std::wstring> ports = eeg::list_serial_ports();
    for (const std::wstring& name : ports) {
        m_cmbDevice.AddString(name.c_str());
        // Letter case only: unlike the link's own check, blanks around the
        // configured name are not trimmed here.
        if (boost::algorithm::iequals(name, m_config.get_port_name())) {
            m_cmbDevice.SetCurSel(m_cmbDevice.GetCount() - 1);
        }
    }
}

void CSetupCommunication::FillBaudRateCombo() {
    FillNumbers(m_cmbBaudRate, BaudRateTable, m_config.get_baud_rate());
}

void CSetupCommunication::FillFlowControlCombo() {
    FillNames(m_cmbFlowControl, FlowControlTable, m_config.get_flow_control());
}

void CSetupCommunication::FillDataBitsCombo() {
    FillNumbers(m_cmbDataBits, DataBitsTable, m_config.get_character_size());
}

void CSetupCommunication::FillParityCombo() {
    FillNames(m_cmbParity, ParityTable, m_config.get_parity());
}

void CSetupCommunication::FillStopBitsCombo() {
    FillNames(m_cmbStopBits, StopBitsTable, m_config.get_stop_bits());
}

// All writes happen before the base OnOK, so the store holds the choices by the time the sheet
// reports OK.
void CSetupCommunication::OnOK() {
    const int device = m_cmbDevice.GetCurSel();
    if (device >= 0) {
        CString name;
        m_cmbDevice.GetLBText(device, name);
        m_config.set_port_name(name);
    }
    // Each of the five lists has a selection from its fill step on, and a
    // drop-down list cannot lose it; the guard only keeps an index that
    // cannot happen from reading outside its table.
    auto pick = [](int index, int count) { return index >= 0 && index < count ? index : 0; };
    // For example, a selected index of 11 stores BaudRateTable[11], which is 9600.
    m_config.set_baud_rate(BaudRateTable[pick(m_cmbBaudRate.GetCurSel(), 19)]);
    m_config.set_flow_control(FlowControlTable[pick(m_cmbFlowControl.GetCurSel(), 3)].value);
    m_config.set_character_size(DataBitsTable[pick(m_cmbDataBits.GetCurSel(), 4)]);
    m_config.set_parity(ParityTable[pick(m_cmbParity.GetCurSel(), 3)].value);
    m_config.set_stop_bits(StopBitsTable[pick(m_cmbStopBits.GetCurSel(), 3)].value);
    CXTPPropertyPage::OnOK();
}
