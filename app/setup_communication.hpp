// CSetupCommunication: the "Communication" page of the Setup sheet, where the
// user picks the serial device and its line settings. The lists are filled
// once, when the page is created, from the settings store and the listed
// serial ports; OK writes the choices back into the store.
//
// User-interface thread only (inside the Setup sheet's modal loop). The
// store it writes is read by the headset link on worker threads; the store
// guards itself.
#pragma once

#include <cstdint>

#include "app/resource.h"
#include "platform/kit/controls.hpp"
#include "platform/kit/property_sheet.hpp"

namespace conf {
class config_i;
}

/// A value of a named table and the text the list shows for it.
struct NamedValue {
    std::int32_t value;
    wchar_t name[20];
};

extern const std::int32_t BaudRateTable[19];
extern const std::int32_t DataBitsTable[4];
extern const NamedValue FlowControlTable[3];
extern const NamedValue ParityTable[3];
extern const NamedValue StopBitsTable[3];

class CSetupCommunication : public CXTPPropertyPage {
    DECLARE_DYNAMIC(CSetupCommunication)
public:
    enum { IDD = IDD_SETUP_COMMUNICATION };

    /// A page on the process-wide settings store.
    CSetupCommunication();
    /// A page on another store (tests).
    explicit CSetupCommunication(conf::config_i& config);
    ~CSetupCommunication() override;

    /// Stores the device (when one is selected) and the five line settings,
    /// in that order; every set writes the settings file.
    void OnOK() override;

    CXTPButton m_btnUseSerial;
    CXTPButton m_btnUseConnector;
    CXTPComboBox m_cmbDevice;
    CXTPComboBox m_cmbBaudRate;
    CXTPComboBox m_cmbFlowControl;
    CXTPComboBox m_cmbDataBits;
    CXTPComboBox m_cmbParity;
    CXTPComboBox m_cmbStopBits;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    void FillDeviceCombo();
    void FillBaudRateCombo();
    void FillFlowControlCombo();
    void FillDataBitsCombo();
    void FillParityCombo();
    void FillStopBitsCombo();

    conf::config_i& m_config;
};
