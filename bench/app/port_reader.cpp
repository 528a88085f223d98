// The floor of app_stream_measure: a program that only reads the port, in
// reads of up to 2048 bytes as the viewer's link reads, and does nothing with
// the bytes. What it costs is what any reader of this stream pays to the
// kernel for the chunking the source uses.
//
//   app_port_reader DEVICE
//
// Ends at SIGTERM or SIGINT, or when the device goes away.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "raw_port.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_port_reader DEVICE\n");
        return 2;
    }
    const int fd = app_bench::open_raw_port(argv[1]);
    if (fd < 0) {
        return 1;
    }
    unsigned char buf[2048];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    ::close(fd);
    return 0;
}
