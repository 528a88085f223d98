// The kernel's termios2 interface. Kept apart: <asm/termbits.h> and the C
// library's <termios.h> define the same names differently.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace eeg {
namespace detail {

int set_custom_speed(int fd, unsigned bits_per_second) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return errno;
    }
    // Output speed from c_ospeed; an input speed field of 0 means "same".
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER;
    tio.c_ospeed = bits_per_second;
    tio.c_ispeed = bits_per_second;
    if (ioctl(fd, TCSETS2, &tio) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace detail
}  // namespace eeg
