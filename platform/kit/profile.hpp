#pragma once
// The kit's access to the application profile (CWinApp's profile). Without
// an application object every read gives the default and every write is
// dropped. User-interface thread only.

#include <string>

namespace kit {

std::wstring GetProfileText(const wchar_t* section, const wchar_t* entry,
                            const std::wstring& fallback = std::wstring());
void WriteProfileText(const wchar_t* section, const wchar_t* entry, const std::wstring& value);
int GetProfileNumber(const wchar_t* section, const wchar_t* entry, int fallback);
void WriteProfileNumber(const wchar_t* section, const wchar_t* entry, int value);
// Removes the whole section.
void DeleteProfileSection(const wchar_t* section);

}  // namespace kit
