// Dialog templates as data: the layout of a dialog, form or property page,
// written in dialog units like a resource script, and the conversion of
// dialog units into pixels with the template's font.
//
// A template lists its controls with their window class and style, as a
// resource script does. The builders in namespace `rc` fill in the implied
// styles of the script's statements:
//
//     DialogTemplate about{IDD_ABOUTBOX, L"About Varnoth",
//         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
//         0, 0, 235, 56, L"MS Shell Dlg", 8,
//         {rc::Icon(IDR_MAINFRAME, IDC_STATIC, 11, 17, 21, 20),
//          rc::CText(L"Varnoth Version 0.1", IDC_STATIC, 55, 14, 173, 17, SS_NOPREFIX)}};
//
// Window classes a template may name: "Button" (push, default push, group
// box, radio, automatic radio, check box), "Static" (left, centred, right
// text; icon), "ComboBox" (drop-down list or drop-down), "Edit", and any
// class registered with AfxRegisterWindowClass (wnd_class.hpp). A template
// naming an unknown class cannot be created.
//
// Dialog units: x units are a quarter, y units an eighth of the font's base
// unit (average character width of the letters A-Z a-z, height of a line).
// "MS Shell Dlg" stands for the desktop's default user-interface font.
#pragma once

#include <vector>

#include "platform/win/constants.hpp"

/// One control of a template.
struct DialogItem {
    LPCTSTR wndClass = L"Static";      // window class name
    LPCTSTR text = L"";                // caption; empty for none
    int id = IDC_STATIC;               // control id
    DWORD style = 0;                   // WS_* and class styles
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    UINT image = 0;                    // icon resource of an SS_ICON static
};

/// A dialog, form or page template.
struct DialogTemplate {
    UINT id = 0;
    LPCTSTR caption = L"";
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    LPCTSTR fontName = L"MS Shell Dlg";
    int pointSize = 8;
    std::vector<DialogItem> items;
};

/// Resource-script statements; each adds WS_CHILD | WS_VISIBLE and the
/// statement's implied styles to `style`.
namespace rc {
DialogItem LText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem CText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem RText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem Icon(UINT image, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem GroupBox(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem AutoRadioButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem AutoCheckBox(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem PushButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem DefPushButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem ComboBox(int id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST);
DialogItem EditText(int id, int x, int y, int cx, int cy, DWORD style = 0);
/// CONTROL: any window class, with exactly the given style.
DialogItem Control(LPCTSTR text, int id, LPCTSTR wndClass, DWORD style, int x, int y, int cx,
                   int cy);
}  // namespace rc

/// The pixel size of the base units of a template font (`fontName` at
/// `pointSize` points): cx is the average character width, cy the height.
CSize AfxGetDialogBaseUnits(LPCTSTR fontName, int pointSize);

/// Converts a rectangle from the dialog units of `tmpl` into pixels.
void AfxMapDialogRect(const DialogTemplate& tmpl, RECT& rect);
