// Opens the headset's port for the measuring programs as the viewer's link
// sets it up: raw bytes at 57600 baud, a read returning as soon as one byte
// is there. Prints the reason and gives -1 when the port does not open.
#pragma once

#include <fcntl.h>
#include <termios.h>

#include <cstdio>

namespace app_bench {

inline int open_raw_port(const char* path, int extra_flags = 0) {
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | extra_flags);
    if (fd < 0) {
        std::perror(path);
        return -1;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B57600);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

}  // namespace app_bench
