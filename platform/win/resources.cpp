/*
 * Holds each resource kind in its own id-keyed map and hands out pointers into those maps. Adding
 * stores a copy under its id and overwrites any earlier entry with that id; lookups go through
 * Find, which returns a pointer to the stored value or null. The rc helpers build menu entries for
 * AfxAddMenu, and the string functions read the string table.
 */
#include "platform/win/resources.hpp"

#include <map>

namespace {

// Function-local statics: resources may be added during static
// initialisation, before or after this file's own statics.
std::map<UINT, CString>& Strings() {
    static std::map<UINT, CString> m;
    return m;
}
std::map<UINT, DialogTemplate>& Dialogs() {
    static std::map<UINT, DialogTemplate> m;
    return m;
}
std::map<UINT, MenuResource>& Menus() {
    static std::map<UINT, MenuResource> m;
    return m;
}
std::map<UINT, AccelResource>& Accels() {
    static std::map<UINT, AccelResource> m;
    return m;
}
std::map<UINT, CString>& Icons() {
    static std::map<UINT, CString> m;
    return m;
}
VersionResource& Version() {
    static VersionResource v;
    return v;
}

}  // namespace

namespace rc {
MenuEntry MenuItem(LPCTSTR text, UINT id) {
    MenuEntry e;
    e.text = text;
    e.id = id;
    return e;
}
MenuEntry Separator() {
    MenuEntry e;
    e.separator = true;
    return e;
}
MenuEntry Popup(LPCTSTR text, std::vector<MenuEntry> items) {
    MenuEntry e;
    e.text = text;
    e.items = std::move(items);
    return e;
}
}  // namespace rc

void AfxAddStrings(std::initializer_list<StringResource> strings) {
    for (const auto& s : strings) {
        Strings()[s.id] = CString(s.text);
    }
}
void AfxAddDialog(DialogTemplate tmpl) {
    // The id is read before the template is moved into the map.
    const UINT id = tmpl.id;
    Dialogs()[id] = std::move(tmpl);
}
void AfxAddMenu(MenuResource menu) {
    const UINT id = menu.id;
    Menus()[id] = std::move(menu);
}
void AfxAddAccelerators(AccelResource table) {
    const UINT id = table.id;
    Accels()[id] = std::move(table);
}
void AfxAddIcon(UINT nID, LPCTSTR lpszArtwork) {
    Icons()[nID] = CString(lpszArtwork);
}
void AfxSetVersion(VersionResource version) {
    Version() = version;
}

// The pointer stays valid while the map lives, since std::map does not move its elements.
// Re-adding the same id assigns into the same element, so a pointer already held then sees the new
// resource.
template <class M>
static const typename M::mapped_type* Find(const M& m, UINT id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
}

const CString* AfxFindString(UINT nID) {
    return Find(Strings(), nID);
}
const DialogTemplate* AfxFindDialog(UINT nID) {
    return Find(Dialogs(), nID);
}
const MenuResource* AfxFindMenu(UINT nID) {
    return Find(Menus(), nID);
}
const AccelResource* AfxFindAccelerators(UINT nID) {
    return Find(Accels(), nID);
}
BOOL AfxHasIcon(UINT nID) {
    return Icons().count(nID) != 0 ? TRUE : FALSE;
}
const VersionResource& AfxGetVersion() {
    return Version();
}

const CString* AfxFindIconArtwork(UINT nID) {
    return Find(Icons(), nID);
}

CString AfxLoadString(UINT nID) {
    const CString* s = AfxFindString(nID);
    return s != nullptr ? *s : CString();
}

// Skips n newline-terminated parts. With "a\nb\nc", n = 1 starts at index 2 and stops at the next
// newline, giving "b"; n = 3 runs out of newlines and gives an empty string.
CString AfxExtractSubString(const CString& full, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = full.find(L'\n', start);
        if (start == std::wstring::npos) {
            return CString();
        }
        ++start;
    }
    const std::size_t end = full.find(L'\n', start);
    return CString(
        full.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
}

// Empties the text on a miss, so a failed load never leaves earlier text behind.
BOOL CString::LoadString(UINT nID) {
    const CString* s = AfxFindString(nID);
    if (s == nullptr) {
        clear();
        return FALSE;
    }
    assign(*s);
    return TRUE;
}
