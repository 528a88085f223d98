// The viewer's resources: strings, the menu and accelerators of the main
// frame, the About box, the communication page, the chart form, the icon and
// the version record. Added to the resource tables during static
// initialisation.
#include "app/resource.h"
#include "platform/kit/command_bars.hpp"
#include "platform/win/resources.hpp"

namespace {

// Adds each resource under an identifier from resource.h. These identifiers must stay equal to the
// ones main_frm, quorvane, setup_communication and chart_wnd load, or those lookups find nothing.
void AddQuorvaneResources() {
    // The IDR_MAINFRAME entry is the document-template string: newline-separated fields for the
    // window title, document name, new-file name, filter name, filter extension and two registry
    // names. Here the document name, filter name and extension are empty, so no file filter is
    // offered. IDS_SETUP_CAPTION captions the Setup sheet, and IDS_CATEGORY_BASIC is the
    // navigator's root item.
    AfxAddStrings({
        {IDR_MAINFRAME, L"Quorvane\n\nQuorvane\n\n\nQuorvane.Document\nQuorvane.Document"},
        {AFX_IDS_APP_TITLE, L"Quorvane"},
        {IDS_SETUP_CAPTION, L"Setup"},
        {IDS_CATEGORY_BASIC, L"Basic"},
        // The framework's command prompts: status text, then tooltip.
        {ID_FILE_NEW, L"Create a new document\nNew"},
        {ID_FILE_OPEN, L"Open an existing document\nOpen"},
        {ID_FILE_CLOSE, L"Close the active document\nClose"},
        {ID_FILE_SAVE, L"Save the active document\nSave"},
        {ID_FILE_SAVE_AS, L"Save the active document with a new name\nSave As"},
        {ID_EDIT_UNDO, L"Undo the last action\nUndo"},
        {ID_EDIT_CUT, L"Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_COPY, L"Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_PASTE, L"Insert Clipboard contents\nPaste"},
        {ID_NEXT_PANE, L"Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, L"Switch back to the previous window pane\nPrevious Pane"},
        {ID_APP_ABOUT, L"Display program information and version number\nAbout"},
        {ID_APP_EXIT, L"Quit the application\nExit"},
        // The kit's customize command and the categories of its sheet.
        {XTP_ID_CUSTOMIZE, L"Customize application appearance, toolbars, and menus\n&Customize..."},
        {XTP_IDS_ALLCOMMANDS, L"All Commands"},
        {XTP_IDS_BUILTINMENUS, L"Built-in Menus"},
        {XTP_IDS_NEWMENU, L"New Menu"},
    });

    // The menu has two popups, System (Setup, a separator, Exit) and Help (About). File New and
    // Open have no menu item. They are reachable through Ctrl+N and Ctrl+O below, which the
    // application's message map handles.
    AfxAddMenu({IDR_MAINFRAME,
                {rc::Popup(L"&System", {rc::MenuItem(L"Setup", ID_SYSTEM_SETUP), rc::Separator(),
                                        rc::MenuItem(L"E&xit", ID_APP_EXIT)}),
                 rc::Popup(L"&Help", {rc::MenuItem(L"&About Varnoth...", ID_APP_ABOUT)})}});

    // With FVIRTKEY, the key field is a virtual-key code. A letter such as 'N' works because the
    // code for a letter key equals its uppercase character.
    const BYTE ctrl = FVIRTKEY | FCONTROL;
    // Several commands have two bindings. Undo is on Ctrl+Z and Alt+Backspace, Cut on Ctrl+X and
    // Shift+Del, Copy on Ctrl+C and Ctrl+Ins, and Paste on Ctrl+V and Shift+Ins. The main frame
    // hands this table to its shortcut manager by the same IDR_MAINFRAME identifier.
    AfxAddAccelerators({IDR_MAINFRAME,
                        {
                            {ctrl, 'N', ID_FILE_NEW},
                            {ctrl, 'O', ID_FILE_OPEN},
                            {ctrl, 'S', ID_FILE_SAVE},
                            {ctrl, 'Z', ID_EDIT_UNDO},
                            {ctrl, 'X', ID_EDIT_CUT},
                            {ctrl, 'C', ID_EDIT_COPY},
                            {ctrl, 'V', ID_EDIT_PASTE},
                            {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
                            {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
                            {ctrl, VK_INSERT, ID_EDIT_COPY},
                            {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
                            {FVIRTKEY, VK_F6, ID_NEXT_PANE},
                            {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
                        }});

    // The About box's Icon control shows this icon under the same identifier.
    AfxAddIcon(IDR_MAINFRAME, L"quorvane");

    // Positions and sizes are in dialog units of the 8-point shell font. The box is 235 by 56,
    // with the icon at the left and the version text starting at x 55.
    AfxAddDialog({IDD_ABOUTBOX,
                  L"About Varnoth",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
                  0,
                  0,
                  235,
                  56,
                  L"MS Shell Dlg",
                  8,
                  {rc::Icon(IDR_MAINFRAME, IDC_STATIC, 11, 17, 21, 20),
                   rc::CText(L"Varnoth Version 0.1", IDC_STATIC, 55, 14, 173, 17, SS_NOPREFIX)}});

    // A drop-down list cannot be edited, so the user can only choose a listed entry. The OK
    // handler of the communication page relies on this.
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // Each control identifier here must match a DDX_Control call on the communication page. The
    // template title "Communication" becomes the page caption, which the Setup navigator shows as
    // the child item under Basic. The six label and list pairs form two rows of three, at x 15, 87
    // and 159 (a step of 72), with lists at y 60 and y 87.
    AfxAddDialog(
        {IDD_SETUP_COMMUNICATION,
         L"Communication",
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
         0,
         0,
         237,
         114,
         L"MS Shell Dlg",
         8,
         {
             rc::GroupBox(L" Interface ", IDC_STATIC, 7, 7, 223, 27),
             rc::AutoRadioButton(L"Use serial port", IDC_USE_SERIAL, 17, 20, 62, 10),
             rc::AutoRadioButton(L"Use ThinkGear Connector", IDC_USE_CONNECTOR, 110, 20, 97, 10),
             rc::GroupBox(L" SerialPort ", IDC_STATIC, 7, 36, 223, 71),
             rc::LText(L"Device:", IDC_STATIC, 15, 51, 25, 8),
             rc::ComboBox(IDC_DEVICE, 15, 60, 63, 13, list),
             rc::LText(L"Bits per second:", IDC_STATIC, 87, 51, 52, 8),
             rc::ComboBox(IDC_BAUD_RATE, 87, 60, 63, 13, list),
             rc::LText(L"Flow control:", IDC_STATIC, 159, 51, 42, 8),
             rc::ComboBox(IDC_FLOW_CONTROL, 159, 60, 63, 13, list),
             rc::LText(L"Data bits:", IDC_STATIC, 15, 78, 32, 8),
             rc::ComboBox(IDC_DATA_BITS, 15, 87, 63, 13, list),
             rc::LText(L"Parity:", IDC_STATIC, 87, 78, 22, 8),
             rc::ComboBox(IDC_PARITY, 87, 87, 63, 13, list),
             rc::LText(L"Stop bits:", IDC_STATIC, 159, 78, 32, 8),
             rc::ComboBox(IDC_STOP_BITS, 159, 87, 63, 13, list),
         }});

    // Both charts use the same style. WS_TABSTOP lets each chart take keyboard focus in turn.
    const DWORD chart = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The class name must equal the one CChartWnd registers. That makes each control an empty
    // holder that a bound CChartWnd fills. Both charts are 438 wide, which is the form's 452 minus
    // a 7-unit margin on each side. The wave chart sits at y 7 (height 46) and the levels chart at
    // y 108 (height 37).
    AfxAddDialog(
        {IDD_CHART_FORM,
         L"",
         WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS,
         0,
         0,
         452,
         233,
         L"MS Shell Dlg",
         8,
         {
             rc::Control(L"Custom1", IDC_CHART_WAVE, L"XTPChartControl", chart, 7, 7, 438, 46),
             rc::Control(L"Custom2", IDC_CHART_LEVELS, L"XTPChartControl", chart, 7, 108, 438, 37),
         }});

    // Version 1. (The desktop's manifest has no counterpart here.)
    AfxSetVersion({L"0.1.0.25", L"0.1.0.25", L"Quorvane.exe", L"Quorvane.exe"});
}

// Constructing this namespace-scope object during static initialisation is what runs
// AddQuorvaneResources.
const AfxResourceRegistrar registrar(&AddQuorvaneResources);

}  // namespace
