/* The wall clock as the program that links this file reads it: the system's,
 * moved by an offset the program sets, so that a test can step the wall clock
 * back or forth without touching the machine's. Calls from the program's own
 * code (and the header-only libraries it compiles in) reach these two
 * functions instead of the C library's; the other clocks pass unchanged. */
#define _GNU_SOURCE
#include "tests/support/wall_clock_step.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long offset_seconds; /* read and written with atomic builtins */

void qv_test_step_wall_clock(long seconds) {
    __atomic_add_fetch(&offset_seconds, seconds, __ATOMIC_SEQ_CST);
}

void qv_test_reset_wall_clock(void) {
    __atomic_store_n(&offset_seconds, 0, __ATOMIC_SEQ_CST);
}

int clock_gettime(clockid_t id, struct timespec* tp) {
    if (syscall(SYS_clock_gettime, id, tp) != 0) {
        return -1;
    }
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
        tp->tv_sec += __atomic_load_n(&offset_seconds, __ATOMIC_SEQ_CST);
    }
    return 0;
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
    (void)tz;
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return -1;
    }
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_nsec / 1000;
    return 0;
}
