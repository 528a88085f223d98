// Wide to narrow text for the one narrow string the link needs: the port
// name, converted only to open the port.
//
// wide_char_to_multi_byte() is a small stand-in for the platform's code-page
// conversion. Code page 0 (the process's narrow encoding) and 65001 are both
// UTF-8 here. Wide text is taken as Unicode code points; a UTF-16 surrogate
// pair is joined into one. A character with no encoding (a lone surrogate, a
// value above U+10FFFF) becomes '?'. Any other code page is not supported:
// the call fails and returns 0.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace eeg {

constexpr unsigned code_page_ansi = 0;
constexpr unsigned code_page_utf8 = 65001;

/// Converts `length` wide characters of `text` (-1: up to and including the
/// first zero character). With `out_size` 0 it returns the bytes needed;
/// otherwise it writes at most `out_size` bytes to `out` and returns the
/// number written, or 0 when the result did not fit (the bytes that fitted
/// are written). Returns 0 for an unsupported code page.
int wide_char_to_multi_byte(unsigned code_page, const wchar_t* text, int length, char* out,
                            int out_size);

/// The text up to its first zero character, converted in `code_page`; empty
/// for empty text or when the conversion fails.
std::string wide_to_narrow(const std::wstring& text, unsigned code_page);

}  // namespace eeg
