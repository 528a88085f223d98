// A read-only stand-in for the three registry operations that port discovery
// needs: open "Hardware\DeviceMap\SerialComm" under the local machine,
// enumerate its values, close it.
//
// The values describe the serial ports the system has, found with libudev in
// the tty subsystem: USB serial adapters, ACM modems, onboard UARTs that really
// exist (a serial_core port whose sysfs "type" is 0 has no hardware behind it)
// and Bluetooth rfcomm links. Each value is named "\Device\<kernel name>" and
// its data is the device path ("/dev/ttyUSB0") as a REG_SZ: UTF-16LE with a
// terminating zero. Values are ordered by device path, digits compared as
// numbers, so the order is stable from call to call. No device is ever
// opened: everything comes from sysfs.
//
// Any other key, or any other root, does not exist (ERROR_FILE_NOT_FOUND).
// Sub-key names compare without regard to ASCII letter case and accept either
// slash as separator.
//
// Threads: every function may be called from any thread at once. A key
// handle holds a snapshot of the values taken when it was opened; one handle
// must not be used by two threads at once.
#pragma once

#include <cstdint>

namespace reg {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using REGSAM = std::uint32_t;

struct key_object;
using HKEY = key_object*;

/// The local-machine root key.
extern const HKEY HKEY_LOCAL_MACHINE;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

constexpr REGSAM KEY_READ = 0x20019;
constexpr DWORD REG_SZ = 1;

/// The key under the local machine that lists the serial ports.
constexpr const wchar_t* serial_comm_key = L"Hardware\\DeviceMap\\SerialComm";

/// Opens `sub_key` below `root` for reading. On success *result is a handle
/// that RegCloseKey must release.
LONG RegOpenKeyExW(HKEY root, const wchar_t* sub_key, DWORD options, REGSAM access, HKEY* result);

/// Reads the value at `index` (0, 1, 2, ...).
/// - ERROR_NO_MORE_ITEMS once `index` is past the last value;
/// - ERROR_MORE_DATA when the name (with its terminator) does not fit in
///   *name_chars characters or the data does not fit in *data_bytes bytes;
///   the buffers are then left as they were, and the sizes needed are stored;
/// - ERROR_SUCCESS otherwise: the name, zero-terminated, and the data are
///   copied, *name_chars receives the name's length without the terminator,
///   *data_bytes the data's size, *type (if given) the value's type.
/// `reserved` must be null; `type`, `data` and `data_bytes` may be null.
LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* name_chars, DWORD* reserved,
                   DWORD* type, std::uint8_t* data, DWORD* data_bytes);

/// Releases a handle from RegOpenKeyExW. Closing a root key does nothing.
LONG RegCloseKey(HKEY key);

}  // namespace reg
