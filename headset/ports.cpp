#include "headset/ports.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <cstdint>
#include <utility>

#include "platform/registry/registry.hpp"

namespace eeg {

namespace {

constexpr reg::DWORD name_capacity = 256;  // characters
constexpr reg::DWORD data_capacity = 256;  // bytes

// A registry value could in principle answer errors for ever; no real key
// holds this many values.
constexpr reg::DWORD max_values = 1u << 16;

// The data as UTF-16LE text up to its first zero unit, never beyond the
// bytes the call returned nor beyond the buffer.
std::wstring data_text(const std::uint8_t* data, reg::DWORD bytes) {
    std::wstring text;
    const reg::DWORD units = (bytes < data_capacity ? bytes : data_capacity) / 2;
    for (reg::DWORD i = 0; i < units; ++i) {
        std::uint32_t u = data[2 * i] | (std::uint32_t{data[2 * i + 1]} << 8);
        if (u == 0) {
            break;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = data[2 * i + 2] | (std::uint32_t{data[2 * i + 3]} << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        text.push_back(static_cast<wchar_t>(u));
    }
    return text;
}

}  // namespace

std::vector<std::wstring> list_serial_ports() {
    std::vector<std::wstring> ports;
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyExW(reg::HKEY_LOCAL_MACHINE, reg::serial_comm_key, 0, reg::KEY_READ, &key) !=
        reg::ERROR_SUCCESS) {
        return ports;
    }
    wchar_t name[name_capacity];
    std::uint8_t data[data_capacity];
    for (reg::DWORD index = 0; index < max_values; ++index) {
        reg::DWORD name_chars = name_capacity;
        reg::DWORD data_bytes = data_capacity;
        const reg::LONG result =
            reg::RegEnumValueW(key, index, name, &name_chars, nullptr, nullptr, data, &data_bytes);
        if (result == reg::ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != reg::ERROR_SUCCESS) {
            continue;  // this entry cannot be read; the next may
        }
        ports.push_back(data_text(data, data_bytes));
    }
    reg::RegCloseKey(key);
    return ports;
}

bool serial_port_exists(const std::wstring& name) {
    return listed_serial_port(name).has_value();
}

std::optional<std::wstring> listed_serial_port(const std::wstring& name) {
    const std::wstring wanted = boost::algorithm::trim_copy(name);
    std::optional<std::wstring> found;
    for (std::wstring& port : list_serial_ports()) {
        const std::wstring listed = boost::algorithm::trim_copy(port);
        if (listed == wanted) {
            return std::move(port);
        }
        if (!found && boost::algorithm::iequals(wanted, listed)) {
            found = std::move(port);
        }
    }
    return found;
}

}  // namespace eeg
