/*
 * Creates a uniquely named directory under the system temporary directory for one test and deletes
 * it with all its contents on destruction. read_bytes and write_bytes move whole files as raw
 * bytes.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace conf_test {

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-settings-XXXXXX").string();
    // mkdtemp rewrites the six X's in place in the string's buffer, so pattern then holds the
    // created name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // Errors are swallowed so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream is(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(is),
                                      std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace conf_test
