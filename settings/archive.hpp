// The binary archive of configure.dat, writer and reader.
//
// Layout, all integers little-endian whatever the host:
//   header (36 bytes): u32 22, "serialization::archive", u16 library version
//     8, the native sizes 4 4 4 8 (int, long, float, double), i32 probe 1;
//   class information of the one object (5 bytes): u8 tracking 0, u32 class
//     version;
//   the object's fields as its serialize() hands them over: a wide string is
//     a u32 count of UTF-16 code units and the UTF-16LE units, an int is i32.
// The reader also takes the older variants of that header (library versions
// 0 to 7, a 2-byte class version under version 7, a tracked object with its
// object id) and ignores bytes after the object.
//
// std::wstring holds UTF-32 here. Code points above U+FFFF are written as
// surrogate pairs. What UTF-16 cannot carry (a lone surrogate in memory, a
// value above U+10FFFF or negative) is written as U+FFFD, and an unpaired
// surrogate read from a file becomes U+FFFD, so a name in memory is always
// valid UTF-32.
//
// Threads: an archive object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include <boost/serialization/version.hpp>

namespace conf {

/// Why an archive could not be written or read.
class archive_error : public std::runtime_error {
public:
    enum code_t {
        invalid_signature,
        unsupported_version,
        incompatible_native_format,
        input_stream_error,
        output_stream_error,
    };
    explicit archive_error(code_t code);
    code_t code() const noexcept { return m_code; }

private:
    code_t m_code;
};

/// UTF-32 to UTF-16; what has no UTF-16 form becomes U+FFFD.
std::u16string wide_to_utf16(const std::wstring& text);
/// UTF-16 to UTF-32; an unpaired surrogate becomes U+FFFD.
std::wstring utf16_to_wide(const std::u16string& text);

/// Writes the archive header at construction, then objects with <<.
class file_oarchive {
public:
    static constexpr unsigned library_version = 8;

    /// Writes the header. Throws archive_error(output_stream_error) if the
    /// stream fails.
    explicit file_oarchive(std::ostream& os);

    /// Writes the class information of T and then T's fields.
    template <class T>
    file_oarchive& operator<<(const T& object) {
        const unsigned version = boost::serialization::version<T>::value;
        save_class_info(version);
        // serialize() is one template for both directions, hence not const.
        const_cast<T&>(object).serialize(*this, version);
        check();
        return *this;
    }

    file_oarchive& operator&(const int& value);
    file_oarchive& operator&(const std::wstring& value);

private:
    void save_class_info(unsigned version);
    void put_u8(std::uint8_t value);
    void put_u16(std::uint16_t value);
    void put_u32(std::uint32_t value);
    void check();

    std::ostream& m_os;
};

/// Reads and checks the archive header at construction, then objects with
/// >>. Each field is stored into the object the moment it is complete; a
/// failure throws archive_error and leaves the fields not yet read as they
/// were. A string is stored only once all of its units are in, and memory
/// grows only with the bytes the stream really holds. A string longer than
/// max_string_units is a damaged file: reading stops at its count, before
/// any of its units is read.
class file_iarchive {
public:
    /// The only string is the port name, a device path: Linux takes 4,096
    /// bytes, so this is far above any real one.
    static constexpr std::uint32_t max_string_units = 32767;

    /// Reads the header. Throws archive_error on a wrong signature, a library
    /// version above 8, native sizes other than 4 4 4 8 with probe 1, or a
    /// stream that ends or fails first.
    explicit file_iarchive(std::istream& is);

    unsigned library_version() const { return m_library_version; }

    /// Reads the class information and then T's fields.
    template <class T>
    file_iarchive& operator>>(T& object) {
        object.serialize(*this, load_class_info());
        return *this;
    }

    file_iarchive& operator&(int& value);
    file_iarchive& operator&(std::wstring& value);

private:
    unsigned load_class_info();
    void get(void* data, std::size_t size, archive_error::code_t code);
    std::uint8_t get_u8(archive_error::code_t code);
    std::uint16_t get_u16(archive_error::code_t code);
    std::uint32_t get_u32(archive_error::code_t code);

    std::istream& m_is;
    unsigned m_library_version = 0;
};

}  // namespace conf
