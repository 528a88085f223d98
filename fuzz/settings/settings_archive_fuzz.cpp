// Arbitrary bytes as configure.dat. Whatever the reader makes of them, it
// must not crash, leak or allocate beyond what the input holds; a record it
// reads completely must come back unchanged from writing and reading again.
#include "settings/archive.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "settings/config_fld.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream is(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    conf::ConfigFld record;
    try {
        conf::file_iarchive archive(is);
        archive >> record;
    } catch (const conf::archive_error&) {
        return 0;
    }

    std::ostringstream os(std::ios::binary);
    {
        conf::file_oarchive archive(os);
        archive << record;
    }
    std::istringstream again(os.str(), std::ios::binary);
    conf::ConfigFld copy{L"x", 1, 1, 1, 1, 1, 1, 1, 1};
    conf::file_iarchive archive(again);
    archive >> copy;
    if (copy != record) {
        std::abort();
    }
    return 0;
}
