/*
 * Keeps one table for the whole process that maps a lowercased class name to a widget factory.
 * Registration, lookup and creation all go through the same lowercased key, so names match
 * ignoring case.
 */
#include "platform/win/wnd_class.hpp"

#include <QString>
#include <map>

#include "platform/win/internal.hpp"

namespace {
// A function-local static exists before the first registration, whatever order static initializers
// run in.
std::map<QString, AfxWidgetFactory>& Classes() {
    static std::map<QString, AfxWidgetFactory> m;
    return m;
}
QString Key(LPCTSTR name) {
    return win_detail::ToQ(name).toLower();
}
}  // namespace

BOOL AfxRegisterWindowClass(LPCTSTR lpszClassName, AfxWidgetFactory factory) {
    if (lpszClassName == nullptr || *lpszClassName == 0 || !factory) {
        return FALSE;
    }
    // emplace leaves an existing entry untouched, so registering a name again keeps the first
    // factory and still returns TRUE.
    Classes().emplace(Key(lpszClassName), std::move(factory));
    return TRUE;
}

BOOL AfxIsWindowClassRegistered(LPCTSTR lpszClassName) {
    return lpszClassName != nullptr && Classes().count(Key(lpszClassName)) != 0 ? TRUE : FALSE;
}

QWidget* AfxCreateRegisteredWidget(LPCTSTR lpszClassName, QWidget* parent) {
    if (lpszClassName == nullptr) {
        return nullptr;
    }
    auto it = Classes().find(Key(lpszClassName));
    return it == Classes().end() ? nullptr : it->second(parent);
}
