// Reads the line settings of a pty's slave side through its master (the
// kernel answers TCGETS2 on a master with the slave's settings). Kept apart:
// <asm/termbits.h> clashes with the C library's <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include "headset_simulator.hpp"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace qv_test {
namespace detail {

bool read_slave_line_settings(int master, headset_simulator::line_settings& out) {
    struct termios2 tio {};
    if (ioctl(master, TCGETS2, &tio) != 0) {
        return false;
    }
    out.baud = tio.c_ospeed;
    out.rtscts = (tio.c_cflag & CRTSCTS) != 0;
    out.xon_xoff = (tio.c_iflag & IXON) != 0 && (tio.c_iflag & IXOFF) != 0;
    out.parity = (tio.c_cflag & PARENB) != 0;
    out.odd_parity = (tio.c_cflag & PARODD) != 0;
    out.two_stop_bits = (tio.c_cflag & CSTOPB) != 0;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            out.character_size = 5;
            break;
        case CS6:
            out.character_size = 6;
            break;
        case CS7:
            out.character_size = 7;
            break;
        default:
            out.character_size = 8;
            break;
    }
    return true;
}

}  // namespace detail
}  // namespace qv_test
