// Test hook of the registry layer: replace the serial-port values that
// libudev would give by a fixed set, or make the key absent.
//
// A test that needs a pseudo-terminal to count as the only serial port calls
//   reg::testing::install_serial_ports({L"/tmp/.../headset"});
// and reg::testing::use_system_ports() when it is done.
//
// Threads: the installed set is guarded by a lock, so any thread may change it
// at any time; a key opened before a change keeps its snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/registry.hpp"

namespace reg {
namespace testing {

struct value {
    std::wstring name;
    DWORD type = REG_SZ;
    std::vector<std::uint8_t> data;
    /// When not ERROR_SUCCESS, RegEnumValueW answers this result for the
    /// value instead of reading it (buffers untouched).
    LONG forced_result = ERROR_SUCCESS;
};

/// A REG_SZ value: `text` as UTF-16LE with its terminating zero.
value sz_value(const std::wstring& name, const std::wstring& text);

/// The key exists and holds exactly these values, in this order.
void install_serial_comm(std::vector<value> values);

/// Shorthand: the key holds one REG_SZ value per path, in this order.
void install_serial_ports(const std::vector<std::wstring>& paths);

/// The key does not exist.
void remove_serial_comm();

/// Back to the system's own serial ports (libudev).
void use_system_ports();

}  // namespace testing
}  // namespace reg
