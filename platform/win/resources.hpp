// Resources: the string table, dialog templates, menus, accelerator tables,
// icons and the version record of the program, held as data.
//
// The application adds its resources once, before it uses them, usually from
// one source file compiled into the executable:
//
//     static void AddResources() {
//         AfxAddStrings({{AFX_IDS_APP_TITLE, L"Quorvane"}, {IDS_SETUP_CAPTION, L"Setup"}});
//         AfxAddDialog({IDD_ABOUTBOX, L"About", ...});
//         AfxAddMenu({IDR_MAINFRAME, {rc::Popup(L"&System", {rc::MenuItem(L"Setup", 32771)})}});
//         AfxAddAccelerators({IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW}}});
//         AfxAddIcon(IDR_MAINFRAME, L"quorvane");
//     }
//     static const AfxResourceRegistrar registrar(&AddResources);
//
// A resource added again under the same id replaces the earlier one.
// User-interface thread (or static initialisation) only.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/win/dialog_template.hpp"
#include "platform/win/string.hpp"

struct StringResource {
    UINT id;
    LPCTSTR text;
};

/// One entry of a menu: a command, a separator, or a popup with entries.
struct MenuEntry {
    LPCTSTR text = L"";  // '&' marks the mnemonic
    UINT id = 0;         // command id; 0 for separators and popups
    bool separator = false;
    std::vector<MenuEntry> items;  // a popup when not empty
};

struct MenuResource {
    UINT id = 0;
    std::vector<MenuEntry> items;  // the menu bar's popups
};

namespace rc {
MenuEntry MenuItem(LPCTSTR text, UINT id);
MenuEntry Separator();
MenuEntry Popup(LPCTSTR text, std::vector<MenuEntry> items);
}  // namespace rc

/// One accelerator: flags (FVIRTKEY, FCONTROL, FALT, FSHIFT), the key (a
/// virtual-key code; letters and digits as their upper-case characters) and
/// the command.
struct ACCEL {
    BYTE fVirt;
    unsigned short key;
    unsigned short cmd;
};

struct AccelResource {
    UINT id = 0;
    std::vector<ACCEL> entries;  // table order
};

/// The version record.
struct VersionResource {
    LPCTSTR fileVersion = L"";     // "0.1.0.25"
    LPCTSTR productVersion = L"";  // "0.1.0.25"
    LPCTSTR originalFilename = L"";
    LPCTSTR internalName = L"";
};

void AfxAddStrings(std::initializer_list<StringResource> strings);
void AfxAddDialog(DialogTemplate tmpl);
void AfxAddMenu(MenuResource menu);
void AfxAddAccelerators(AccelResource table);
/// Icon `nID` is the built-in artwork `lpszArtwork` ("quorvane": the
/// application icon, drawn at 16, 32, 48 and 64 pixels).
void AfxAddIcon(UINT nID, LPCTSTR lpszArtwork);
void AfxSetVersion(VersionResource version);

/// Looks resources up; null when there is none with that id.
const CString* AfxFindString(UINT nID);
const DialogTemplate* AfxFindDialog(UINT nID);
const MenuResource* AfxFindMenu(UINT nID);
const AccelResource* AfxFindAccelerators(UINT nID);
BOOL AfxHasIcon(UINT nID);
const VersionResource& AfxGetVersion();

/// String `nID`, or an empty string.
CString AfxLoadString(UINT nID);
/// Substring `n` of a string whose parts are separated by '\n' (a document
/// template string), or an empty string.
CString AfxExtractSubString(const CString& full, int n);

/// Runs a resource-adding function during static initialisation.
struct AfxResourceRegistrar {
    explicit AfxResourceRegistrar(void (*add)()) { add(); }
};
