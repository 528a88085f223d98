#include "settings/archive.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "settings/config_fld.hpp"

namespace {

using bytes_t = std::vector<unsigned char>;

bytes_t write_record(const conf::ConfigFld& record) {
    std::ostringstream os(std::ios::binary);
    conf::file_oarchive archive(os);
    archive << record;
    const std::string s = os.str();
    return bytes_t(s.begin(), s.end());
}

// The header and class information every file written here starts with.
const bytes_t header = {0x16, 0x00, 0x00, 0x00, 's',  'e',  'r',  'i',  'a',  'l',  'i',
                        'z',  'a',  't',  'i',  'o',  'n',  ':',  ':',  'a',  'r',  'c',
                        'h',  'i',  'v',  'e',  0x08, 0x00, 0x04, 0x04, 0x04, 0x08, 0x01,
                        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

// The eight integers of the defaults.
const bytes_t default_ints = {0x00, 0xe1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                              0x00, 0x00, 0xb8, 0x0b, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

bytes_t concat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const bytes_t& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(SettingsArchive, DefaultRecordIsThe77ByteGoldenFile) {
    const bytes_t expected = concat({header, {0x00, 0x00, 0x00, 0x00}, default_ints});
    ASSERT_EQ(expected.size(), 77u);
    EXPECT_EQ(write_record(conf::ConfigFld{}), expected);
}

TEST(SettingsArchive, FourCharacterNameIsThe85ByteGoldenFile) {
    conf::ConfigFld record;
    record.port_name = L"COM3";
    const bytes_t expected =
        concat({header, {0x04, 0x00, 0x00, 0x00, 'C', 0, 'O', 0, 'M', 0, '3', 0}, default_ints});
    ASSERT_EQ(expected.size(), 85u);
    const bytes_t written = write_record(record);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written[41], 0x04);
    EXPECT_EQ(written[45], 'C');
}

}  // namespace
