// Serial port discovery: the port names that the registry lists under
// "Hardware\DeviceMap\SerialComm" (on Linux: device paths from libudev, see
// platform/registry/registry.hpp).
//
// Threads: these functions may run on several threads at once (the link's
// port check and its opener on a worker thread, the Setup page on the
// user-interface thread); each call opens its own key and shares nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace eeg {

/// The port names in registry order, read afresh on every call: duplicates
/// kept, value names not included. Empty when the key cannot be opened. An
/// entry whose enumeration reports anything but success (a name or data too
/// long for the 256-character / 256-byte buffers, ...) is skipped. A name has
/// at most 127 characters (UTF-16 data in 256 bytes with its terminator).
std::vector<std::wstring> list_serial_ports();

/// Whether `name` matches a listed port, ignoring ASCII letter case and white
/// space before and after (inside a name it counts).
bool serial_port_exists(const std::wstring& name);

/// The listed entry that `name` matches as serial_port_exists() does, spelt
/// as listed: a device path is exact on Linux, so this is the one to open.
/// An entry equal to `name` apart from outer white space wins over one that
/// differs in letter case too; otherwise the first match in list order.
/// Nothing when `name` is not listed.
std::optional<std::wstring> listed_serial_port(const std::wstring& name);

}  // namespace eeg
