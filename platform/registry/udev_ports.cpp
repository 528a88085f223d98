/*
 * Lists the system's serial ports with libudev. It scans every device in the tty subsystem and
 * keeps those that is_serial_port accepts, recording each one's kernel name and device node. It
 * then sorts them by device path with natural_less, so numbered names come out in numeric order.
 * If the udev context or the scan cannot be set up, the result is an empty list.
 */
#include "platform/registry/udev_ports.hpp"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace reg {
namespace detail {

bool is_serial_port(const std::string& kernel_name, bool has_parent, const std::string& uart_type) {
    if (!has_parent) {
        // Virtual terminals, ptmx, console and the like. Bluetooth serial
        // links are virtual devices too but are real ports.
        return kernel_name.compare(0, 6, "rfcomm") == 0;
    }
    // serial_core registers every possible UART slot (ttyS0..ttyS31); a slot
    // with no hardware reports type 0 (PORT_UNKNOWN).
    if (!uart_type.empty()) {
        std::string t = uart_type;
        // Trailing whitespace, such as the newline at the end of a sysfs value, is trimmed before
        // comparing.
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) {
            t.pop_back();
        }
        if (t == "0") {
            return false;
        }
    }
    // Devices whose type attribute is missing or empty are kept.
    return true;
}

bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        // Runs of digits are compared as numbers. For example, "ttyUSB2" sorts before "ttyUSB10"
        // because the run "2" is shorter than "10".
        if (da && db) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            // Compare the numbers without leading zeros, by length then text.
            std::size_t si = i;
            std::size_t sj = j;
            // Leading zeros are dropped, but at least one digit is kept, so "000" compares as "0".
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            const std::size_t li = ei - si;
            const std::size_t lj = ej - sj;
            if (li != lj)
                return li < lj;
            const int c = a.compare(si, li, b, sj, lj);
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    // One string is exhausted here, and the shorter remainder sorts first, so "ttyS" comes before
    // "ttyS1".
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    // For example, "ttyS01" and "ttyS1" are equal by value. The plain comparison then puts
    // "ttyS01" first, because '0' sorts before '1'.
    return a < b;  // equal by value ("ttyS01" vs "ttyS1"): keep it total
}

namespace {

struct udev_deleter {
    // One deleter type with one overload per libudev type serves all three unique_ptrs, and each
    // object is released with its own unref call.
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

}  // namespace

std::vector<system_port> enumerate_system_ports() {
    std::vector<system_port> ports;
    std::unique_ptr<udev, udev_deleter> ctx(udev_new());
    if (!ctx) {
        return ports;
    }
    std::unique_ptr<udev_enumerate, udev_deleter> en(udev_enumerate_new(ctx.get()));
    if (!en || udev_enumerate_add_match_subsystem(en.get(), "tty") < 0 ||
        udev_enumerate_scan_devices(en.get()) < 0) {
        return ports;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
        const char* syspath = udev_list_entry_get_name(entry);
        std::unique_ptr<udev_device, udev_deleter> dev(
            udev_device_new_from_syspath(ctx.get(), syspath));
        // A device that cannot be opened from its syspath is skipped, and the scan goes on.
        if (!dev) {
            continue;
        }
        const char* node = udev_device_get_devnode(dev.get());
        const char* name = udev_device_get_sysname(dev.get());
        // Devices without a node under /dev, or without a kernel name, cannot be listed and are
        // skipped.
        if (node == nullptr || name == nullptr) {
            continue;
        }
        // The parent is owned by the child; no unref.
        const bool has_parent = udev_device_get_parent(dev.get()) != nullptr;
        // A missing type attribute is passed as an empty string, and is_serial_port accepts it.
        const char* type = udev_device_get_sysattr_value(dev.get(), "type");
        if (!is_serial_port(name, has_parent, type != nullptr ? type : "")) {
            continue;
        }
        ports.push_back(system_port{name, node});
    }
    // stable_sort keeps libudev's order for paths that natural_less treats as equal.
    std::stable_sort(ports.begin(), ports.end(), [](const system_port& a, const system_port& b) {
        return natural_less(a.device_path, b.device_path);
    });
    return ports;
}

}  // namespace detail
}  // namespace reg
