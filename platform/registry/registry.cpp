/*
 * Serves the three registry calls from an in-memory key_object. RegOpenKeyExW accepts only the
 * serial-comm key under HKEY_LOCAL_MACHINE. It copies the current value list into a new heap key,
 * and that key stays unchanged after later test installs. The list comes either from the set a
 * test installed through the reg::testing functions, guarded by installed_lock, or from a fresh
 * libudev scan. RegEnumValueW reads from the handle's own copy, and RegCloseKey frees it. The
 * single static root key is marked with `root`, so it is never freed and cannot be enumerated.
 */
#include "platform/registry/registry.hpp"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/testing.hpp"
#include "platform/registry/udev_ports.hpp"

namespace reg {

struct key_object {
    // `root` is true only for local_machine_root. Handles from RegOpenKeyExW leave it false.
    bool root = false;
    std::vector<testing::value> values;
};

namespace {

key_object local_machine_root{true, {}};

// What a test installed in place of the system's ports (guarded by
// installed_lock).
struct installed_set {
    bool active = false;  // a test set replaces the system's ports
    bool present = true;  // the key exists
    std::vector<testing::value> values;
};

std::mutex installed_lock;
installed_set installed;

void append_utf16le(std::vector<std::uint8_t>& out, std::uint32_t unit) {
    // The low byte is written first: 0x0041 becomes 0x41 followed by 0x00.
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
}

std::wstring widen_path(const std::string& path) {
    // Device paths are ASCII; anything else is taken byte by byte.
    std::wstring w;
    w.reserve(path.size());
    for (unsigned char c : path) {
        // Each byte becomes one character, so a multibyte UTF-8 sequence turns into several
        // separate characters.
        w.push_back(static_cast<wchar_t>(c));
    }
    return w;
}

bool same_key_name(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        // Both separators are mapped to a backslash, and ASCII letters are upper-cased. For
        // example, "hardware/devicemap/serialcomm" matches serial_comm_key. A length difference
        // fails at the shorter name's terminator, because 0 differs from any letter.
        wchar_t ca = *a == L'/' ? L'\\' : *a;
        wchar_t cb = *b == L'/' ? L'\\' : *b;
        if (ca >= L'a' && ca <= L'z')
            ca = ca - L'a' + L'A';
        if (cb >= L'a' && cb <= L'z')
            cb = cb - L'a' + L'A';
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

std::optional<std::vector<testing::value>> current_values() {
    {
        // The lock is held only while the installed set is copied. The libudev scan below runs
        // without it.
        std::lock_guard<std::mutex> guard(installed_lock);
        if (installed.active) {
            if (!installed.present) {
                // This branch is the only way the open fails for the right key name. It happens
                // only after remove_serial_comm.
                return std::nullopt;
            }
            return installed.values;
        }
    }
    std::vector<testing::value> values;
    for (const auto& port : detail::enumerate_system_ports()) {
        values.push_back(testing::sz_value(L"\\Device\\" + widen_path(port.kernel_name),
                                           widen_path(port.device_path)));
    }
    return values;
}

}  // namespace

const HKEY HKEY_LOCAL_MACHINE = &local_machine_root;

LONG RegOpenKeyExW(HKEY root, const wchar_t* sub_key, DWORD options, REGSAM access, HKEY* result) {
    if (result == nullptr || sub_key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    (void)options;
    (void)access;
    if (root != HKEY_LOCAL_MACHINE || !same_key_name(sub_key, serial_comm_key)) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::optional<std::vector<testing::value>> values = current_values();
    if (!values) {
        return ERROR_FILE_NOT_FOUND;
    }
    auto key = std::make_unique<key_object>();
    // The handle owns its own copy of the values, which later changes to the installed set do not
    // touch.
    key->values = std::move(*values);
    *result = key.release();
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* name_chars, DWORD* reserved,
                   DWORD* type, std::uint8_t* data, DWORD* data_bytes) {
    // The root key holds no values of its own, so enumerating it is refused.
    if (key == nullptr || key->root) {
        return ERROR_INVALID_HANDLE;
    }
    if (name == nullptr || name_chars == nullptr || reserved != nullptr ||
        (data != nullptr && data_bytes == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (index >= key->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const testing::value& v = key->values[index];
    if (v.forced_result != ERROR_SUCCESS) {
        return v.forced_result;
    }
    const DWORD need_chars = static_cast<DWORD>(v.name.size());
    const DWORD need_bytes = static_cast<DWORD>(v.data.size());
    bool more = false;
    // The name must fit together with its terminator. For example, a 3-character name needs
    // *name_chars of at least 4.
    if (need_chars + 1 > *name_chars) {
        more = true;
    }
    // The data size is checked only when a data buffer is passed. With data null, the size is
    // simply reported.
    if (data_bytes != nullptr && data != nullptr && need_bytes > *data_bytes) {
        more = true;
    }
    if (more) {
        *name_chars = need_chars;
        if (data_bytes != nullptr) {
            *data_bytes = need_bytes;
        }
        return ERROR_MORE_DATA;
    }
    std::copy(v.name.begin(), v.name.end(), name);
    // *name_chars receives the length without the terminator, the same as on the ERROR_MORE_DATA
    // path.
    name[need_chars] = L'\0';
    *name_chars = need_chars;
    if (type != nullptr) {
        *type = v.type;
    }
    if (data != nullptr && need_bytes > 0) {
        std::memcpy(data, v.data.data(), need_bytes);
    }
    if (data_bytes != nullptr) {
        *data_bytes = need_bytes;
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    // The static root key is never deleted, so closing HKEY_LOCAL_MACHINE succeeds and does
    // nothing.
    if (!key->root) {
        delete key;
    }
    return ERROR_SUCCESS;
}

namespace testing {

value sz_value(const std::wstring& name, const std::wstring& text) {
    value v;
    v.name = name;
    v.type = REG_SZ;
    for (wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        // A wchar_t above 0xFFFF is split into a surrogate pair. For example, U+1F600 gives u =
        // 0xF600, which is written as 0xD83D and then 0xDE00.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            const std::uint32_t u = cp - 0x10000;
            append_utf16le(v.data, 0xD800 + (u >> 10));
            append_utf16le(v.data, 0xDC00 + (u & 0x3FF));
        } else {
            // A value above 0x10FFFF is written as U+FFFD.
            append_utf16le(v.data, cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    // The terminator takes two more bytes, so "ab" becomes 6 bytes.
    append_utf16le(v.data, 0);
    return v;
}

void install_serial_comm(std::vector<value> values) {
    std::lock_guard<std::mutex> guard(installed_lock);
    installed.active = true;
    installed.present = true;
    installed.values = std::move(values);
}

void install_serial_ports(const std::vector<std::wstring>& paths) {
    std::vector<value> values;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The values are named \Device\TestSerial0, \Device\TestSerial1 and so on, in the order of
        // `paths`.
        values.push_back(sz_value(L"\\Device\\TestSerial" + std::to_wstring(i), paths[i]));
    }
    install_serial_comm(std::move(values));
}

void remove_serial_comm() {
    std::lock_guard<std::mutex> guard(installed_lock);
    installed.active = true;
    installed.present = false;
    installed.values.clear();
}

void use_system_ports() {
    std::lock_guard<std::mutex> guard(installed_lock);
    // A default installed_set has `active` false, so current_values goes back to scanning with
    // libudev.
    installed = installed_set{};
}

}  // namespace testing
}  // namespace reg
