// The serial ports of the running system, from libudev (sysfs only; no
// device is opened).
//
// Threads: each call uses its own udev context; calls may overlap.
#pragma once

#include <string>
#include <vector>

namespace reg {
namespace detail {

struct system_port {
    std::string kernel_name;  // "ttyUSB0"
    std::string device_path;  // "/dev/ttyUSB0"
};

/// Serial ports in the tty subsystem that have hardware behind them, ordered
/// by device path (digits compared as numbers).
std::vector<system_port> enumerate_system_ports();

/// Whether a tty device belongs in the list; split out for tests.
/// `has_parent`: the tty hangs below a real device (not /sys/devices/virtual);
/// `uart_type`: the sysfs "type" attribute, empty when absent.
bool is_serial_port(const std::string& kernel_name, bool has_parent, const std::string& uart_type);

/// Natural order: runs of digits compare by value.
bool natural_less(const std::string& a, const std::string& b);

}  // namespace detail
}  // namespace reg
