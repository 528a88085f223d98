/* A preloaded stand-in for the few libudev calls with which the viewer lists
 * its serial ports, so that the real, unchanged viewer sees one pseudo-
 * terminal as its only port (app_stream_measure preloads it into the viewer).
 *
 * An enumeration of the "tty" subsystem finds exactly one device: sysname
 * "ttyUSB0", with a parent (so it counts as a port with hardware behind it),
 * no "type" attribute, and the device node named by the environment variable
 * QV_STANDIN_TTY (a stable link to the pseudo-terminal's device). Without
 * that variable the enumeration finds nothing. Every other use of libudev
 * (other subsystems, other devices) goes through to the real library.
 *
 * Threads: any thread may call any function; the set of tty enumerations in
 * flight is guarded by one mutex. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <libudev.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* Our objects: distinct addresses that the real library never hands out. */
static char fake_entry_object, fake_device_object, fake_parent_object;
#define FAKE_ENTRY ((struct udev_list_entry*)&fake_entry_object)
#define FAKE_DEVICE ((struct udev_device*)&fake_device_object)
#define FAKE_PARENT ((struct udev_device*)&fake_parent_object)

static const char fake_syspath[] = "/sys/devices/qv-standin/tty/ttyUSB0";

/* Enumerations that asked for the tty subsystem. */
#define MAX_TTY_ENUMS 64
static struct udev_enumerate* tty_enums[MAX_TTY_ENUMS];
static pthread_mutex_t tty_enums_lock = PTHREAD_MUTEX_INITIALIZER;

static int is_tty_enum(struct udev_enumerate* e) {
    int found = 0;
    pthread_mutex_lock(&tty_enums_lock);
    for (int i = 0; i < MAX_TTY_ENUMS && !found; ++i)
        found = tty_enums[i] == e;
    pthread_mutex_unlock(&tty_enums_lock);
    return e != NULL && found;
}

static void mark_tty_enum(struct udev_enumerate* e, int on) {
    pthread_mutex_lock(&tty_enums_lock);
    int free_slot = -1;
    for (int i = 0; i < MAX_TTY_ENUMS; ++i) {
        if (tty_enums[i] == e) {
            if (!on)
                tty_enums[i] = NULL;
            free_slot = -2; /* marked already, or unmarked now */
            break;
        }
        if (tty_enums[i] == NULL && free_slot == -1)
            free_slot = i;
    }
    if (on && free_slot >= 0)
        tty_enums[free_slot] = e;
    pthread_mutex_unlock(&tty_enums_lock);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int udev_enumerate_add_match_subsystem(struct udev_enumerate* e, const char* subsystem) {
    /* The real match is made too: should the table ever be full, the
     * enumeration still lists only tty devices (the system's own). */
    if (e != NULL && subsystem != NULL && strcmp(subsystem, "tty") == 0)
        mark_tty_enum(e, 1);
    return REAL(udev_enumerate_add_match_subsystem)(e, subsystem);
}

int udev_enumerate_scan_devices(struct udev_enumerate* e) {
    return is_tty_enum(e) ? 0 : REAL(udev_enumerate_scan_devices)(e);
}

struct udev_list_entry* udev_enumerate_get_list_entry(struct udev_enumerate* e) {
    if (is_tty_enum(e))
        return getenv("QV_STANDIN_TTY") != NULL ? FAKE_ENTRY : NULL;
    return REAL(udev_enumerate_get_list_entry)(e);
}

struct udev_enumerate* udev_enumerate_unref(struct udev_enumerate* e) {
    mark_tty_enum(e, 0);
    return REAL(udev_enumerate_unref)(e);
}

struct udev_list_entry* udev_list_entry_get_next(struct udev_list_entry* entry) {
    return entry == FAKE_ENTRY ? NULL : REAL(udev_list_entry_get_next)(entry);
}

const char* udev_list_entry_get_name(struct udev_list_entry* entry) {
    return entry == FAKE_ENTRY ? fake_syspath : REAL(udev_list_entry_get_name)(entry);
}

struct udev_device* udev_device_new_from_syspath(struct udev* udev, const char* syspath) {
    if (syspath != NULL && strcmp(syspath, fake_syspath) == 0)
        return FAKE_DEVICE;
    return REAL(udev_device_new_from_syspath)(udev, syspath);
}

struct udev_device* udev_device_unref(struct udev_device* d) {
    if (d == FAKE_DEVICE || d == FAKE_PARENT)
        return NULL;
    return REAL(udev_device_unref)(d);
}

const char* udev_device_get_devnode(struct udev_device* d) {
    if (d == FAKE_DEVICE)
        return getenv("QV_STANDIN_TTY");
    return d == FAKE_PARENT ? NULL : REAL(udev_device_get_devnode)(d);
}

const char* udev_device_get_sysname(struct udev_device* d) {
    if (d == FAKE_DEVICE)
        return "ttyUSB0";
    return d == FAKE_PARENT ? "qv-standin" : REAL(udev_device_get_sysname)(d);
}

struct udev_device* udev_device_get_parent(struct udev_device* d) {
    if (d == FAKE_DEVICE)
        return FAKE_PARENT;
    return d == FAKE_PARENT ? NULL : REAL(udev_device_get_parent)(d);
}

const char* udev_device_get_sysattr_value(struct udev_device* d, const char* name) {
    if (d == FAKE_DEVICE || d == FAKE_PARENT)
        return NULL;
    return REAL(udev_device_get_sysattr_value)(d, name);
}
