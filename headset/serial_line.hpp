// Opening, setting and closing the headset's serial device on Linux.
//
// open_port() opens the device path exactly as given, so that nobody else
// can use it while we hold it: TIOCEXCL turns away ordinary openers, and an
// exclusive flock() turns away a second holder that also runs as root (which
// TIOCEXCL alone lets through). The lock is taken before anything is changed
// on the line, so a refused opener never disturbs the holder. The line is put
// in raw mode (8 bits, no echo, no line editing, receiver on, modem lines
// ignored) before the caller applies its own settings.
//
// set_baud_rate() passes any positive rate to the driver through termios2 and
// BOTHER, so rates without a termios constant (7200, 128000) still reach the
// device, which decides whether it takes them.
//
// close_port() gives up the exclusive hold and closes the descriptor.
//
// Threads: the functions use only the port given; the caller serialises uses
// of one port.
#pragma once

#include <boost/asio/serial_port.hpp>
#include <boost/system/error_code.hpp>
#include <string>

namespace eeg {

/// Opens `device` exclusively into the closed `port`. On failure `port` stays
/// closed and `ec` says why (EBUSY / EWOULDBLOCK when another holds it).
void open_port(boost::asio::serial_port& port, const std::string& device,
               boost::system::error_code& ec);

/// Calls of open_port() in this process so far, whatever their outcome: how
/// a test sees that a link keeps trying a port that cannot be opened.
unsigned long open_attempts();

/// Sets the line speed in bits per second. Rates of 0 or below are refused
/// with invalid_argument (0 would hang up the line).
void set_baud_rate(boost::asio::serial_port& port, int bits_per_second,
                   boost::system::error_code& ec);

/// Releases the exclusive hold and closes the port; a closed port is left
/// alone. Errors are reported, the port is closed regardless.
void close_port(boost::asio::serial_port& port, boost::system::error_code& ec);

namespace detail {
/// termios2 access, in a translation unit of its own (the kernel's termios
/// structures clash with the C library's).
int set_custom_speed(int fd, unsigned bits_per_second);
}  // namespace detail

}  // namespace eeg
