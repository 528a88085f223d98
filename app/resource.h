// Resource identifiers of the viewer: templates, controls, commands and
// strings. The resources themselves are in res/quorvane_res.cpp.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_CHART_FORM 131
#define IDD_SETUP_COMMUNICATION 132

// Menu, accelerators, icon and document-template string of the main frame.
#define IDR_MAINFRAME 128

// Controls of the chart form.
#define IDC_CHART_WAVE 1000
#define IDC_CHART_LEVELS 1001

// Controls of the communication page.
#define IDC_USE_SERIAL 1002
#define IDC_USE_CONNECTOR 1003
#define IDC_DEVICE 1004
#define IDC_BAUD_RATE 1005
#define IDC_FLOW_CONTROL 1006
#define IDC_DATA_BITS 1007
#define IDC_PARITY 1008
#define IDC_STOP_BITS 1009

// Status-bar panes.
#define ID_INDICATOR_BANNER 1010
#define ID_INDICATOR_SPARE 1011

// Strings.
#define IDS_SETUP_CAPTION 5000
#define IDS_CATEGORY_BASIC 5001

// Menu commands.
#define ID_SYSTEM_SETUP 32771
