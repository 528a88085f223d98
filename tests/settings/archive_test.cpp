/*
 * Checks the binary settings archive byte by byte. write_record and read_record pass a ConfigFld
 * through file_oarchive and file_iarchive over in-memory binary streams. concat and u32 build the
 * expected files from a fixed header (signature, version, native sizes, class information), a
 * little-endian name count, UTF-16LE name units and the integers. The tests pin the exact bytes
 * written, the round trip of every field and the UTF-16 conversions. They also pin which malformed
 * headers and truncations the reader accepts or refuses, with which error code, and how many
 * fields it fills before stopping.
 */
#include "settings/archive.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "print.hpp"
#include "settings/config_fld.hpp"

namespace {

using bytes_t = std::vector<unsigned char>;

// Writing goes to a binary string stream, so the returned bytes are exactly what a file would
// hold.
bytes_t write_record(const conf::ConfigFld& record) {
    std::ostringstream os(std::ios::binary);
    conf::file_oarchive archive(os);
    archive << record;
    const std::string s = os.str();
    return bytes_t(s.begin(), s.end());
}

/// Reads bytes into record; the error code of the failure, or -1.
int read_record(const bytes_t& bytes, conf::ConfigFld& record) {
    // Both the archive's construction and the extraction sit inside the try block, so a failure in
    // either comes back as its code. The record keeps whatever fields were filled before the
    // throw.
    std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    try {
        conf::file_iarchive archive(is);
        archive >> record;
    } catch (const conf::archive_error& e) {
        return e.code();
    }
    return -1;
}

bytes_t concat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const bytes_t& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Little-endian, low byte first: u32(5) gives 05 00 00 00, and u32(0x80000000) gives 00 00 00 80.
bytes_t u32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

const bytes_t signature = {0x16, 0x00, 0x00, 0x00, 's', 'e', 'r', 'i', 'a', 'l', 'i', 'z', 'a',
                           't',  'i',  'o',  'n',  ':', ':', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
const bytes_t version_8 = {0x08, 0x00};
const bytes_t native = {0x04, 0x04, 0x04, 0x08, 0x01, 0x00, 0x00, 0x00};
const bytes_t class_info = {0x00, 0x02, 0x00, 0x00, 0x00};
// The header is 26 + 2 + 8 + 5 = 41 bytes, so the name count starts at offset 41 and the first
// name unit at offset 45.
const bytes_t header = concat({signature, version_8, native, class_info});

// The eight integers of the defaults.
const bytes_t default_ints = {0x00, 0xe1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                              0x00, 0x00, 0xb8, 0x0b, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

TEST(SettingsArchive, DefaultRecordIsThe77ByteGoldenFile) {
    // 41 header bytes, a 4-byte zero count and 32 bytes of integers make 77.
    const bytes_t expected = concat({header, u32(0), default_ints});
    ASSERT_EQ(expected.size(), 77u);
    EXPECT_EQ(write_record(conf::ConfigFld{}), expected);
}

TEST(SettingsArchive, FourCharacterNameIsThe85ByteGoldenFile) {
    conf::ConfigFld record;
    record.port_name = L"COM3";
    const bytes_t expected =
        concat({header, u32(4), {'C', 0, 'O', 0, 'M', 0, '3', 0}, default_ints});
    ASSERT_EQ(expected.size(), 85u);
    const bytes_t written = write_record(record);
    EXPECT_EQ(written, expected);
    // Offset 41 is the low byte of the count and offset 45 is the first byte of the name.
    EXPECT_EQ(written[41], 0x04);
    EXPECT_EQ(written[45], 'C');
}

TEST(SettingsArchive, RoundTripKeepsAllNineValues) {
    std::vector<conf::ConfigFld> records(4);
    // Negative and extreme values check that each integer keeps all 32 bits and its sign.
    records[1] = {L"/dev/ttyUSB0", -1, 7, INT_MIN, INT_MAX, -300, 0, -5, 123456789};
    records[2] = {
        std::wstring(L"\U0001F600 \u00e9\u20ac x") + L'\0' + L"tail", 0, 0, 0, 0, 0, 0, 0, 0};
    // The longest name the reader takes, read in several pieces.
    records[3].port_name = std::wstring(32767, L'\u0416');
    for (const conf::ConfigFld& written : records) {
        const bytes_t bytes = write_record(written);
        // The file grows by two bytes per UTF-16 unit, not per wchar_t, so a character above
        // U+FFFF costs four bytes.
        EXPECT_EQ(bytes.size(), 77 + 2 * conf::wide_to_utf16(written.port_name).size());
        // Starting from values unlike those of any written record shows that a read overwrites
        // every field.
        conf::ConfigFld read{L"old", 1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(read_record(bytes, read), -1);
        EXPECT_EQ(read, written);
    }
}

TEST(SettingsArchive, Utf16Conversion) {
    // Code points above U+FFFF go out as surrogate pairs; what UTF-16 can't
    // carry goes out as U+FFFD.
    EXPECT_EQ(conf::wide_to_utf16(L"A\u00e9\U0001F600\U0010FFFF"),
              u"A\u00e9\xD83D\xDE00\xDBFF\xDFFF");
    // Two lone surrogates, a value past U+10FFFF and a negative wchar_t each become exactly one
    // U+FFFD, and the characters around them stay as they are.
    EXPECT_EQ(conf::wide_to_utf16(std::wstring{L'a', wchar_t(0xD800), wchar_t(0xDFFF),
                                               wchar_t(0x110000), wchar_t(-1), L'b'}),
              u"a\uFFFD\uFFFD\uFFFD\uFFFDb");

    struct case_t {
        std::u16string in;
        std::wstring out;
    };
    const case_t cases[] = {
        {u"COM3", L"COM3"},
        {u"\xD83D\xDE00", L"\U0001F600"},
        {u"\xDBFF\xDFFF", L"\U0010FFFF"},
        // An unpaired surrogate read from a file becomes U+FFFD.
        {u"a\xD83D", L"a\uFFFD"},
        {u"\xD83Dz", L"\uFFFDz"},
        {u"\xDE00z", L"\uFFFDz"},
        {u"\xDE00\xD83D", L"\uFFFD\uFFFD"},
        {u"\xD83D\xD83D\xDE00", L"\uFFFD\U0001F600"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(conf::utf16_to_wide(c.in), c.out);
    }
}

// What the reader accepts and where it stops. Each case starts from a record
// that differs in every field from the file's; the first `fields_read`
// fields must then hold the file's values, the others their old ones.
TEST(SettingsArchive, ReaderRules) {
    using E = conf::archive_error;
    const conf::ConfigFld in_file{L"ttyS1", 9600, 2, 7, 1, 2, -1, 42, INT_MIN};
    // The nine fields follow the count in declaration order. 0xFFFFFFFF and 0x80000000 are how -1
    // and INT_MIN appear in the file.
    const bytes_t body = concat({u32(5),
                                 {'t', 0, 't', 0, 'y', 0, 'S', 0, '1', 0},
                                 u32(9600),
                                 u32(2),
                                 u32(7),
                                 u32(1),
                                 u32(2),
                                 u32(0xFFFFFFFF),
                                 u32(42),
                                 u32(0x80000000)});
    // Wraps the same body in a chosen version and class-information segment, so only the part of
    // the header under test varies.
    auto file = [&](const bytes_t& version, const bytes_t& info) {
        return concat({signature, version, native, info, body});
    };
    // Takes the bytes by value, so each case truncates its own copy.
    auto cut = [](bytes_t b, std::size_t size) {
        b.resize(size);
        return b;
    };
    const bytes_t good = file(version_8, class_info);
    // read_record reports success as -1.
    const int ok = -1;

    struct case_t {
        const char* what;
        bytes_t bytes;
        int error;
        int fields_read;
    };
    // Offsets used by the cuts: signature 0–25, version 26–27, native sizes 28–35, class
    // information 36–40, count 41–44, name 45–54, then eight 4-byte integers from 55. For example,
    // a cut at 41 + 14 + 4 = 59 ends right after baud_rate, so only the name and baud_rate are
    // read. A cut at good.size() - 4 drops the last integer, so eight fields are read.
    const std::vector<case_t> cases = {
        {"version 8", good, ok, 9},
        {"bytes after the record", concat({good, {1, 2, 3, 4, 5}}), ok, 9},
        {"versions 0 to 5 have one byte", file({0x00}, class_info), ok, 9},
        {"version 3", file({0x03}, class_info), ok, 9},
        {"version 5", file({0x05}, class_info), ok, 9},
        {"version 6 skips one byte", file({0x06, 0x77}, class_info), ok, 9},
        {"version 7 with a zero high byte", file({0x07, 0x00}, {0x00, 0x02, 0x00}), ok, 9},
        {"version 7 with one byte", file({0x07}, {0x00, 0x02, 0x00}), ok, 9},
        {"version 8 ignores the high byte", file({0x08, 0x01}, class_info), ok, 9},
        {"class version 3", file(version_8, {0x00, 0x03, 0x00, 0x00, 0x00}), ok, 9},
        {"class version 1", file(version_8, {0x00, 0x01, 0x00, 0x00, 0x00}), ok, 9},
        {"tracked, with an object id", file(version_8, {0x01, 0x02, 0, 0, 0, 0x09, 0, 0, 0}), ok,
         9},
        {"tracked under version 7", file({0x07, 0x00}, {0xff, 0x02, 0x00, 0x01, 0, 0, 0}), ok, 9},
        {"empty file", {}, E::invalid_signature, 0},
        {"signature length 21", concat({u32(21), cut(good, 4 + 21)}), E::invalid_signature, 0},
        {"signature length 23", concat({u32(23), bytes_t(good.begin() + 4, good.end())}),
         E::invalid_signature, 0},
        {"other signature text",
         [&] {
             bytes_t b = good;
             // Changes one letter of the signature text while leaving its length field correct.
             b[4] = 'S';
             return b;
         }(),
         E::invalid_signature, 0},
        {"ends inside the signature", cut(good, 20), E::invalid_signature, 0},
        {"version 9", file({0x09, 0x00}, class_info), E::unsupported_version, 0},
        {"version 255", file({0xff, 0x00}, class_info), E::unsupported_version, 0},
        {"ends before the version", cut(good, 26), E::unsupported_version, 0},
        {"long of 8 bytes",
         concat({signature, version_8, {4, 8, 4, 8, 1, 0, 0, 0}, class_info, body}),
         E::incompatible_native_format, 0},
        {"big-endian probe",
         concat({signature, version_8, {4, 4, 4, 8, 0, 0, 0, 1}, class_info, body}),
         E::incompatible_native_format, 0},
        {"ends inside the native sizes", cut(good, 30), E::incompatible_native_format, 0},
        {"ends inside the class information", cut(good, 39), E::input_stream_error, 0},
        {"tracked without its object id", cut(file(version_8, {0x01, 0x02, 0, 0, 0, 0x09}), 42),
         E::input_stream_error, 0},
        {"ends inside the name count", cut(good, 43), E::input_stream_error, 0},
        {"ends inside the name", cut(good, 50), E::input_stream_error, 0},
        {"name count beyond the file",
         concat({signature, version_8, native, class_info, u32(0xFFFFFFFF), {'a', 0}}),
         E::input_stream_error, 0},
        {"name count one unit too long",
         concat({signature, version_8, native, class_info, u32(6),
                 bytes_t(body.begin() + 4, body.begin() + 14)}),
         E::input_stream_error, 0},
        {"cut right after baud_rate", cut(good, 41 + 14 + 4), E::input_stream_error, 2},
        {"cut inside flow_control", cut(good, 41 + 14 + 6), E::input_stream_error, 2},
        {"cut before the last integer", cut(good, good.size() - 4), E::input_stream_error, 8},
        {"cut inside the last integer", cut(good, good.size() - 1), E::input_stream_error, 8},
    };

    // Every field differs from in_file, so a field still holding its old value shows it was not
    // read.
    const conf::ConfigFld before{L"before", 1, 1, 1, 1, 1, 1, 1, 1};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        conf::ConfigFld record = before;
        EXPECT_EQ(read_record(c.bytes, record), c.error);
        conf::ConfigFld expected = before;
        const int n = c.fields_read;
        // fields_read n means the first n fields in declaration order hold in_file's values. With
        // n = 2, only port_name and baud_rate change.
        expected.port_name = n > 0 ? in_file.port_name : before.port_name;
        expected.baud_rate = n > 1 ? in_file.baud_rate : before.baud_rate;
        expected.flow_control = n > 2 ? in_file.flow_control : before.flow_control;
        expected.character_size = n > 3 ? in_file.character_size : before.character_size;
        expected.parity = n > 4 ? in_file.parity : before.parity;
        expected.stop_bits = n > 5 ? in_file.stop_bits : before.stop_bits;
        expected.reserved_1 = n > 6 ? in_file.reserved_1 : before.reserved_1;
        expected.reserved_2 = n > 7 ? in_file.reserved_2 : before.reserved_2;
        expected.reserved_3 = n > 8 ? in_file.reserved_3 : before.reserved_3;
        EXPECT_EQ(record, expected);
    }
}

// A port name is a device path. A count above 32,767 UTF-16 units is a
// damaged file: the reader stops at the name without reading any of it, so
// a file that claims gigabytes costs nothing.
TEST(SettingsArchive, NameLongerThanADevicePathIsRefusedBeforeItIsRead) {
    struct case_t {
        std::uint32_t count;
        std::size_t bytes_present;  // name bytes in the file, then the integers
        bool accepted;
    };
    // 32,767 is the largest accepted count. The huge counts are backed by only 64 KiB of name
    // bytes, so refusing them cannot depend on reading that far.
    const case_t cases[] = {
        {32767, 2 * 32767, true},
        {32768, 2 * 32768, false},
        {0x80000000u, 64 * 1024, false},
        {0xFFFFFFFFu, 64 * 1024, false},
    };
    const conf::ConfigFld before{L"before", 1, 1, 1, 1, 1, 1, 1, 1};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.count);
        const bytes_t name(c.bytes_present, 'a');
        const bytes_t bytes = concat({header, u32(c.count), name, default_ints});
        std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        conf::ConfigFld record = before;
        try {
            conf::file_iarchive archive(is);
            archive >> record;
            EXPECT_TRUE(c.accepted);
        } catch (const conf::archive_error& e) {
            EXPECT_FALSE(c.accepted) << e.what();
        }
        if (c.accepted) {
            // Each byte pair 'a','a' reads back as the unit 0x6161.
            EXPECT_TRUE(record.port_name == std::wstring(c.count, L'\u6161'))
                << record.port_name.size() << " units";
            // The last value of default_ints being read shows that the integers after a
            // 32,767-unit name were read as well.
            EXPECT_EQ(record.reserved_3, 5);
        } else {
            EXPECT_EQ(record, before);
            // Nothing after the count was read.
            EXPECT_TRUE(is.good());
            // The stream is still good and sits right after the count, 41 + 4 = 45 bytes in, so
            // the reader refused the name without trying to read it.
            EXPECT_EQ(is.tellg(), std::streampos(header.size() + 4));
        }
    }
}

TEST(SettingsArchive, UnpairedSurrogateInTheFileReadsAsReplacementCharacter) {
    // The name holds 'a', a lone high surrogate 0xD83D (bytes 3d d8) and 'b'.
    const bytes_t bytes = concat({header, u32(3), {'a', 0, 0x3d, 0xd8, 'b', 0}, default_ints});
    conf::ConfigFld record;
    ASSERT_EQ(read_record(bytes, record), -1);
    EXPECT_EQ(record.port_name, L"a\uFFFDb");
    // ... and is written back as that character, so the next file is valid.
    const bytes_t again = write_record(record);
    // Bytes 45–46 hold 'a', and bytes 47–48 hold the second unit, written as FFFD with its low
    // byte first.
    EXPECT_EQ(again[47], 0xfd);
    EXPECT_EQ(again[48], 0xff);
}

TEST(SettingsArchive, WriterReportsAFailedStream) {
    std::ostringstream os(std::ios::binary);
    // With badbit set before construction, the archive's constructor itself must throw; the FAIL
    // line runs only if it does not.
    os.setstate(std::ios::badbit);
    try {
        conf::file_oarchive archive(os);
        FAIL() << "no exception";
    } catch (const conf::archive_error& e) {
        EXPECT_EQ(e.code(), conf::archive_error::output_stream_error);
    }
}

}  // namespace
