/*
 * Opens a serial device exclusively in raw mode, sets its speed and closes it, all on a boost
 * serial_port that owns the descriptor once assigned. The attempts counter records every
 * open_port() call.
 */
#include "headset/serial_line.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace eeg {

namespace {

std::atomic<unsigned long> attempts{0};

boost::system::error_code last_error(int err) {
    return boost::system::error_code(err, boost::system::system_category());
}

}  // namespace

void open_port(boost::asio::serial_port& port, const std::string& device,
               boost::system::error_code& ec) {
    // The counter is bumped before any check, so a call on an already open port counts too.
    attempts.fetch_add(1, std::memory_order_relaxed);
    ec.clear();
    if (port.is_open()) {
        ec = boost::asio::error::already_open;
        return;
    }
    // O_NONBLOCK keeps the open from waiting on the modem lines. O_CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ec = last_error(errno);
        return;
    }
    auto fail = [&](int err) {
        ::close(fd);
        ec = last_error(err);
    };
    // LOCK_NB fails at once with EWOULDBLOCK instead of waiting for the holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fail(errno);
        return;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        fail(errno);
        return;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        fail(err);
        return;
    }
    ::cfmakeraw(&tio);
    // IGNPAR drops bytes with parity or framing errors, and CLOCAL ignores the modem control
    // lines.
    tio.c_iflag |= IGNPAR;
    tio.c_cflag |= CREAD | CLOCAL;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        fail(err);
        return;
    }
    // On success the port owns fd; on failure fd is closed here and the port stays closed.
    port.assign(fd, ec);
    if (ec) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
}

unsigned long open_attempts() {
    return attempts.load(std::memory_order_relaxed);
}

void set_baud_rate(boost::asio::serial_port& port, int bits_per_second,
                   boost::system::error_code& ec) {
    ec.clear();
    if (!port.is_open()) {
        ec = boost::asio::error::bad_descriptor;
        return;
    }
    if (bits_per_second <= 0) {
        ec = boost::asio::error::invalid_argument;
        return;
    }
    const int err =
        detail::set_custom_speed(port.native_handle(), static_cast<unsigned>(bits_per_second));
    if (err != 0) {
        ec = last_error(err);
    }
}

void close_port(boost::asio::serial_port& port, boost::system::error_code& ec) {
    ec.clear();
    if (!port.is_open()) {
        return;
    }
    // The exclusive flag belongs to the tty, not to our descriptor; clear it
    // so the next opener (our own reconnect included) is not turned away.
    ::ioctl(port.native_handle(), TIOCNXCL);
    port.close(ec);  // the flock goes with the descriptor
}

}  // namespace eeg
