/*
 * Thin wrappers over the application object's profile calls. Each one looks up AfxGetApp on every
 * call, so before an application object exists a read returns its fallback and a write does
 * nothing.
 */
#include "platform/kit/profile.hpp"

#include "platform/win/win_app.hpp"

namespace kit {

std::wstring GetProfileText(const wchar_t* section, const wchar_t* entry,
                            const std::wstring& fallback) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return fallback;
    return app->GetProfileString(section, entry, fallback.c_str());
}

void WriteProfileText(const wchar_t* section, const wchar_t* entry, const std::wstring& value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, entry, value.c_str());
}

int GetProfileNumber(const wchar_t* section, const wchar_t* entry, int fallback) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return fallback;
    return static_cast<int>(app->GetProfileInt(section, entry, fallback));
}

void WriteProfileNumber(const wchar_t* section, const wchar_t* entry, int value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(section, entry, value);
}

void DeleteProfileSection(const wchar_t* section) {
    // A null entry makes WriteProfileString remove the whole section rather than a single value.
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, nullptr, nullptr);
}

}  // namespace kit
