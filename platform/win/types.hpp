// Basic types of the window layer: the integer and handle types the
// viewer's code is written with, and the small geometry records.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = unsigned char;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using TCHAR = wchar_t;
using LPCTSTR = const wchar_t*;
using LPTSTR = wchar_t*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef _T
#define _T(x) L##x
#endif
/// Calling-convention and handler markers; they mean nothing here.
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef afx_msg
#define afx_msg
#endif

/// Opaque window handle. It names a window of the layer; only the layer
/// looks inside (CWnd::FromHandle, CWnd::GetSafeHwnd).
struct HWND__;
using HWND = HWND__*;

/// Opaque position in a list (CDocument::GetFirstViewPosition).
struct POSITION__;
using POSITION = POSITION__*;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;

/// A rectangle: left/top inclusive, right/bottom exclusive.
class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
    operator LPRECT() { return this; }
};

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(LONG px, LONG py) {
        x = px;
        y = py;
    }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(LONG w, LONG h) {
        cx = w;
        cy = h;
    }
};
