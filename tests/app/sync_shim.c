/* A preloaded library (LD_PRELOAD) that watches a program's flushes to disk:
 * every fsync, fdatasync, msync and syncfs call is appended as one line
 * ("fdatasync /path/of/the/file") to the file named by QV_SYNC_LOG, before
 * the call is carried out. QV_SYNC_DELAY_MS makes each call that many milliseconds
 * slower, as on a busy or slow disk. Without QV_SYNC_LOG nothing is logged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static int log_fd = -1;
static long delay_ms = 0;

__attribute__((constructor)) static void shim_init(void) {
    const char* path = getenv("QV_SYNC_LOG");
    const char* delay = getenv("QV_SYNC_DELAY_MS");
    if (path != NULL && *path != 0) {
        log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    if (delay != NULL) {
        delay_ms = strtol(delay, NULL, 10);
    }
}

/* One write per line, so lines of different threads do not mix. */
static void note(const char* what, int fd) {
    const int saved = errno;
    if (log_fd >= 0) {
        char link[64];
        char path[1024] = "?";
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t len = fd >= 0 ? readlink(link, path, sizeof path - 1) : -1;
        path[len > 0 ? len : 1] = 0;
        char line[1200];
        int n = snprintf(line, sizeof line, "%s %s\n", what, path);
        if (n >= (int)sizeof line) {
            n = (int)sizeof line - 1;
        }
        if (n > 0 && write(log_fd, line, (size_t)n) < 0) {
            /* nothing to do: the log is best effort */
        }
    }
    if (delay_ms > 0) {
        struct timespec t = {delay_ms / 1000, (delay_ms % 1000) * 1000000L};
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

#define NEXT(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef int (*fsync_fn)(int);
typedef int (*fdatasync_fn)(int);
typedef int (*syncfs_fn)(int);
typedef int (*msync_fn)(void*, size_t, int);

int fsync(int fd) {
    note("fsync", fd);
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    note("fdatasync", fd);
    return NEXT(fdatasync)(fd);
}

int syncfs(int fd) {
    note("syncfs", fd);
    return NEXT(syncfs)(fd);
}

int msync(void* addr, size_t length, int flags) {
    note("msync", -1);
    return NEXT(msync)(addr, length, flags);
}
