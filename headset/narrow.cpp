/*
 * Converts wide text to UTF-8 for both supported code pages. encode() produces one code point's
 * bytes, and wide_char_to_multi_byte() walks the text, joining surrogate pairs, and either counts
 * bytes (out_size 0) or copies them. wide_to_narrow() calls it twice: first to size the result,
 * then to fill it.
 */
#include "headset/narrow.hpp"

#include <cstdint>

namespace eeg {

namespace {

// Appends the UTF-8 form of one code point (or '?') to a small buffer and
// returns its length.
int encode(std::uint32_t cp, char* buf) {
    if (cp < 0x80) {
        buf[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (cp >> 6));
        buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // Only unpaired surrogates reach this range, because pairs are joined before encode() is
    // called; for example, a lone 0xD800 becomes one '?' byte.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        buf[0] = '?';
        return 1;
    }
    if (cp < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (cp >> 12));
        buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    buf[0] = static_cast<char>(0xF0 | (cp >> 18));
    buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

int wide_char_to_multi_byte(unsigned code_page, const wchar_t* text, int length, char* out,
                            int out_size) {
    if (code_page != code_page_ansi && code_page != code_page_utf8) {
        return 0;
    }
    if (text == nullptr || out_size < 0 || (out_size > 0 && out == nullptr)) {
        return 0;
    }
    std::size_t count = 0;
    if (length < 0) {
        while (text[count] != L'\0') {
            ++count;
        }
        ++count;  // the terminating zero is converted too
    } else {
        count = static_cast<std::size_t>(length);
    }
    int written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto cp = static_cast<std::uint32_t>(text[i]);
        // A high surrogate as the last unit has no partner and stays lone, so it becomes '?'.
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is four bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
            const auto low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        char buf[4];
        const int n = encode(cp, buf);
        // In counting mode out is never touched, so it may be null.
        if (out_size == 0) {
            written += n;
            continue;
        }
        // A character is never split: the call fails with 0, and the earlier characters stay
        // written.
        if (written + n > out_size) {
            return 0;
        }
        for (int k = 0; k < n; ++k) {
            out[written + k] = buf[k];
        }
        written += n;
    }
    return written;
}

std::string wide_to_narrow(const std::wstring& text, unsigned code_page) {
    if (text.empty()) {
        return std::string();
    }
    // Needed size for the text up to its first zero, the zero included.
    const int needed = wide_char_to_multi_byte(code_page, text.c_str(), -1, nullptr, 0);
    // The count includes the zero, so 1 means nothing before the first zero and 0 means failure.
    if (needed < 2) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(needed - 1), '\0');
    std::size_t chars = 0;
    while (chars < text.size() && text[chars] != L'\0') {
        ++chars;
    }
    wide_char_to_multi_byte(code_page, text.c_str(), static_cast<int>(chars), &narrow[0],
                            needed - 1);
    return narrow;
}

}  // namespace eeg
