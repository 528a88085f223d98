/*
 * Writes and reads the archive one byte at a time through the put_/get_ helpers, so the host's
 * byte order never matters. The writer emits the header in its constructor, and each << writes
 * class information and then hands itself to the object's serialize(), whose & calls encode ints
 * and strings. The reader mirrors this: its constructor checks the header and records the library
 * version, which later sets the width of the class version in load_class_info. Every read goes
 * through get(), which throws archive_error carrying the caller's code on a short or failed read.
 */
#include "settings/archive.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace conf {

namespace {

const char signature[] = "serialization::archive";
constexpr std::uint32_t signature_size = sizeof(signature) - 1;  // 22, no terminator
// Native sizes of int, long, float and double, and the byte-order probe, of
// the platform the format was defined on; written and required as they are.
constexpr std::uint8_t native_sizes[4] = {4, 4, 4, 8};
// Written as the u32 1; the reader accepts only that exact value.
constexpr std::uint32_t byte_order_probe = 1;
// Strings are read in pieces that start at this many bytes and then double,
// so memory stays within about twice what the stream really holds, whatever
// count the file claims.
constexpr std::size_t first_read_piece = 4096;

// Turns a code into the what() text; a value outside the enum falls through to the generic text.
const char* message(archive_error::code_t code) {
    switch (code) {
        case archive_error::invalid_signature:
            return "invalid signature";
        case archive_error::unsupported_version:
            return "unsupported version";
        case archive_error::incompatible_native_format:
            return "incompatible native format";
        case archive_error::input_stream_error:
            return "input stream error";
        case archive_error::output_stream_error:
            return "output stream error";
    }
    return "archive error";
}

bool is_high_surrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

archive_error::archive_error(code_t code) : std::runtime_error(message(code)), m_code(code) {}

std::u16string wide_to_utf16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        if (cp < 0x10000 && !is_high_surrogate(cp) && !is_low_surrogate(cp)) {
            out.push_back(static_cast<char16_t>(cp));
        } else if (cp >= 0x10000 && cp <= 0x10FFFF) {
            const std::uint32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            // This also catches negative wchar_t values, since the cast to uint32 turns them into
            // numbers far above 0x10FFFF.
            out.push_back(u'\uFFFD');
        }
    }
    return out;
}

std::wstring utf16_to_wide(const std::u16string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t u = text[i];
        // A pair needs a low surrogate at i + 1, so a high surrogate in the last position falls
        // through to U+FFFD.
        if (is_high_surrogate(u) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            const std::uint32_t low = text[++i];
            // Example: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600, the inverse of
            // the writer's split.
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            out.push_back(L'\uFFFD');
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// ---- writer ---------------------------------------------------------------

file_oarchive::file_oarchive(std::ostream& os) : m_os(os) {
    // The header is 4 + 22 + 2 + 4 + 4 = 36 bytes, in the same order the reader checks.
    put_u32(signature_size);
    m_os.write(signature, signature_size);
    put_u16(library_version);
    for (const std::uint8_t size : native_sizes) {
        put_u8(size);
    }
    put_u32(byte_order_probe);
    // Stream failure is sticky, so this single check after the header catches a failure in any of
    // the earlier writes.
    check();
}

file_oarchive& file_oarchive::operator&(const int& value) {
    static_assert(sizeof(int) == 4, "the file holds 32-bit integers");
    put_u32(static_cast<std::uint32_t>(value));
    return *this;
}

file_oarchive& file_oarchive::operator&(const std::wstring& value) {
    const std::u16string units = wide_to_utf16(value);
    if (units.size() > UINT32_MAX) {
        throw archive_error(archive_error::output_stream_error);
    }
    put_u32(static_cast<std::uint32_t>(units.size()));
    for (const char16_t unit : units) {
        put_u16(unit);
    }
    return *this;
}

void file_oarchive::save_class_info(unsigned version) {
    put_u8(0);  // not tracked: the object is never written through a pointer
    // The class version is always a u32 here; the reader expects a u16 only when the header says
    // library version 7.
    put_u32(version);
}

void file_oarchive::put_u8(std::uint8_t value) {
    m_os.put(static_cast<char>(value));
}

void file_oarchive::put_u16(std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    m_os.write(bytes, 2);
}

void file_oarchive::put_u32(std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 24) & 0xFF)};
    m_os.write(bytes, 4);
}

void file_oarchive::check() {
    if (!m_os) {
        throw archive_error(archive_error::output_stream_error);
    }
}

// ---- reader ---------------------------------------------------------------

file_iarchive::file_iarchive(std::istream& is) : m_is(is) {
    // The length prefix must be 22 before the text itself is read and compared.
    if (get_u32(archive_error::invalid_signature) != signature_size) {
        throw archive_error(archive_error::invalid_signature);
    }
    char text[signature_size];
    get(text, signature_size, archive_error::invalid_signature);
    if (std::memcmp(text, signature, signature_size) != 0) {
        throw archive_error(archive_error::invalid_signature);
    }

    // The library version: one byte, and after it whatever the writers of
    // each version put there.
    const std::uint8_t v = get_u8(archive_error::unsupported_version);
    if (v > 8) {
        throw archive_error(archive_error::unsupported_version);
    }
    // For version 7, a following zero byte is taken as the version's high byte; a nonzero byte is
    // left in the stream to be read as the first native size.
    if (v == 6 || v == 8) {
        get_u8(archive_error::input_stream_error);  // high byte of a 16-bit version
    } else if (v == 7 && m_is.peek() == 0) {
        get_u8(archive_error::input_stream_error);
    }
    // load_class_info reads this value back to choose the width of the class version.
    m_library_version = v;

    std::uint8_t sizes[4];
    get(sizes, sizeof sizes, archive_error::incompatible_native_format);
    const std::uint32_t probe = get_u32(archive_error::incompatible_native_format);
    // The four sizes are compared byte for byte and the probe must be exactly 1; any difference
    // rejects the file.
    if (std::memcmp(sizes, native_sizes, sizeof sizes) != 0 || probe != byte_order_probe) {
        throw archive_error(archive_error::incompatible_native_format);
    }
}

unsigned file_iarchive::load_class_info() {
    // Class information is read in this order: tracking byte, class version, then an object id
    // only when tracking is nonzero.
    const std::uint8_t tracking = get_u8(archive_error::input_stream_error);
    const unsigned version = m_library_version == 7 ? get_u16(archive_error::input_stream_error)
                                                    : get_u32(archive_error::input_stream_error);
    if (tracking != 0) {
        get_u32(archive_error::input_stream_error);  // object id, of no use with one object
    }
    return version;
}

file_iarchive& file_iarchive::operator&(int& value) {
    value = static_cast<int>(get_u32(archive_error::input_stream_error));
    return *this;
}

file_iarchive& file_iarchive::operator&(std::wstring& value) {
    const std::uint32_t count = get_u32(archive_error::input_stream_error);
    // The limit is checked before any buffer is allocated.
    if (count > max_string_units) {
        throw archive_error(archive_error::input_stream_error);
    }
    const std::uint64_t total = std::uint64_t{count} * 2;
    // Grow with what is really read: a count larger than the rest of the
    // stream is a truncated file, not a reason to allocate gigabytes.
    std::vector<char> bytes;
    while (bytes.size() < total) {
        // Each piece is at most as large as what is already held, starting at 4096. Example: a
        // count of 10000 gives 20000 bytes, read as 4096, 4096, 8192 and 3616. A truncated stream
        // therefore fails after at most about twice the bytes it really held.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(
            total - bytes.size(), std::max(bytes.size(), first_read_piece)));
        const std::size_t old_size = bytes.size();
        bytes.resize(old_size + piece);
        get(bytes.data() + old_size, piece, archive_error::input_stream_error);
    }
    // Units are assembled little-endian, low byte first.
    std::u16string units(count, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    // value is assigned only here, so a failed read leaves the caller's string unchanged.
    value = utf16_to_wide(units);
    return *this;
}

void file_iarchive::get(void* data, std::size_t size, archive_error::code_t code) {
    m_is.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // Both the stream state and gcount are checked, so any short read throws with the caller's
    // code.
    if (!m_is || static_cast<std::size_t>(m_is.gcount()) != size) {
        throw archive_error(code);
    }
}

std::uint8_t file_iarchive::get_u8(archive_error::code_t code) {
    std::uint8_t b;
    get(&b, 1, code);
    return b;
}

std::uint16_t file_iarchive::get_u16(archive_error::code_t code) {
    unsigned char b[2];
    get(b, 2, code);
    // Little-endian: b[0] is the low byte.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t file_iarchive::get_u32(archive_error::code_t code) {
    unsigned char b[4];
    get(b, 4, code);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

}  // namespace conf
