// CString: the layer's wide string. A std::wstring with the few extras the
// viewer's code uses: loading from the string table and C-string access.
#pragma once

#include <string>

#include "platform/win/types.hpp"

class CString : public std::wstring {
public:
    CString() = default;
    CString(const wchar_t* s) : std::wstring(s != nullptr ? s : L"") {}
    CString(std::wstring s) : std::wstring(std::move(s)) {}

    /// Replaces the text with string `nID` of the string table. Returns
    /// FALSE (and leaves the text empty) when the table has no such string.
    BOOL LoadString(UINT nID);

    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    int GetLength() const { return static_cast<int>(size()); }
    operator LPCTSTR() const { return c_str(); }
};
