#include "settings/settings_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <istream>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <utility>
#include <vector>

#include "settings/archive.hpp"

namespace conf {

namespace {

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

/// An open file descriptor, closed with its owner.
class unique_fd {
public:
    explicit unique_fd(int fd) : m_fd(fd) {}
    ~unique_fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

/// A file descriptor read as a stream, a buffer at a time: a reader that
/// stops early leaves the rest of the file unread. A failed read ends the
/// stream, as the end of the file does.
class fd_streambuf : public std::streambuf {
public:
    explicit fd_streambuf(int fd) : m_fd(fd) {}

protected:
    int_type underflow() override {
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
            if (n > 0) {
                setg(m_buffer, m_buffer, m_buffer + n);
                return traits_type::to_int_type(*gptr());
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return traits_type::eof();
        }
    }

private:
    int m_fd;
    char m_buffer[4096];
};

/// Writes all of the bytes at the offset.
void pwrite_all(int fd, const char* p, std::size_t left, off_t offset) {
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, left, offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("pwrite");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        offset += n;
    }
}

/// Replaces the record in a file of `old_size` bytes without ever leaving
/// less than a whole record in it, so that a failure or the end of the
/// process at any point leaves the old record or the new one:
/// - a file-size limit below the new length refuses the save before
///   anything is written (a write across the limit would stop part-way);
/// - what the new record has beyond the old file's end is written first,
///   after the old record, where the reader does not look: a full disk or a
///   quota fails there, and the old file is cut back to its length;
/// - only then are the old bytes overwritten from the start, within space
///   the file already has, and flushed;
/// - last, a longer old file is cut to the new length. Until then its tail
///   follows the new record, and the reader ignores bytes after the record.
void rewrite_in_place(int fd, off_t old_size, const std::string& bytes) {
    const auto size = static_cast<off_t>(bytes.size());
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        errno = EFBIG;
        throw_errno("file-size limit");
    }
    if (size > old_size) {
        try {
            pwrite_all(fd, bytes.data() + old_size,
                       bytes.size() - static_cast<std::size_t>(old_size), old_size);
        } catch (...) {
            (void)::ftruncate(fd, old_size);
            throw;
        }
    }
    pwrite_all(fd, bytes.data(), static_cast<std::size_t>(std::min(size, old_size)), 0);
    if (::fsync(fd) != 0) {
        throw_errno("fsync");
    }
    if (size < old_size) {
        if (::ftruncate(fd, size) != 0) {
            throw_errno("ftruncate");
        }
        if (::fsync(fd) != 0) {
            throw_errno("fsync");
        }
    }
}

/// The directory that holds a file, and the file's name in it.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

/// The temporary file of one save: beside the file, named after it, the
/// saving process and a count of its saves.
std::string temporary_name(const std::string& file, unsigned long pid, unsigned count) {
    return file + "." + std::to_string(pid) + "." + std::to_string(count) + ".tmp";
}

/// The pid in a name that temporary_name() makes for this file name; 0 for
/// any other name.
pid_t temporary_owner(const std::string& name, const std::string& file_name) {
    const std::string::size_type start = file_name.size() + 1;
    if (name.size() <= start || name.compare(0, file_name.size(), file_name) != 0 ||
        name[file_name.size()] != '.') {
        return 0;
    }
    const char* const end = name.data() + name.size();
    unsigned long pid = 0;
    unsigned count = 0;
    auto parsed = std::from_chars(name.data() + start, end, pid);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '.') {
        return 0;
    }
    parsed = std::from_chars(parsed.ptr + 1, end, count);
    if (parsed.ec != std::errc() || pid == 0 ||
        pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) {
        return 0;
    }
    // Only exactly the shape made here: no leading zeros, nothing after.
    if (temporary_name(file_name, pid, count) != name) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

/// Whether a process of that pid may still be running; a pid that can't be
/// asked about (EPERM, say) counts as running.
bool process_runs(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

/// How old a temporary file must be, by its modification time, before it
/// can be taken for left behind: far longer than any save takes.
constexpr time_t stale_after_seconds = 60;

/// Whether the temporary was last written longer ago than any save takes. A
/// time in the future (a clock set back since) counts as fresh.
bool written_long_ago(int dir_fd, const char* name) {
    struct stat st {};
    timespec now{};
    return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
           st.st_mtim.tv_sec < now.tv_sec - stale_after_seconds;
}

/// Removes the temporary files of this file that saves killed part-way left
/// behind: those whose process no longer runs and that are older than any
/// save takes. The pid alone can't tell: a process in another PID namespace
/// (a container, a sandbox) or on another machine sharing the directory
/// looks dead from here while its save is in progress. Failures are
/// ignored: what can't be removed now is tried again at the next save.
void remove_stale_temporaries(const std::string& target) {
    const auto [directory, file_name] = split_path(target);
    std::vector<std::string> stale;
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
        if (!dir) {
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const pid_t pid = temporary_owner(entry->d_name, file_name);
            if (pid != 0 && !process_runs(pid) &&
                written_long_ago(::dirfd(dir.get()), entry->d_name)) {
                stale.push_back(directory + "/" + entry->d_name);
            }
        }
    }
    for (const std::string& path : stale) {
        ::unlink(path.c_str());
    }
}

/// Flushes a directory's entries to disk, so that a rename in it survives a
/// power loss.
void sync_directory(const std::string& directory) {
    const unique_fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        throw_errno("fsync of the directory");
    }
}

/// The file that a write through this path really reaches: symbolic links
/// are followed (also to a target that does not exist yet), so a link stays
/// a link and its target is replaced.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) {
            throw_errno("readlink");  // failed, or the link changed meanwhile
        }
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        if (!link.empty() && link.front() == '/') {
            path = link;
        } else {
            path = path.substr(0, path.rfind('/') + 1) + link;
        }
    }
    throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                            "readlink");
}

}  // namespace

void read_settings_file(const std::string& path, ConfigFld& record) {
    // Only a regular file is read. Opening a FIFO for reading waits for a
    // writer, and opening a device may act on it, so anything else is not
    // even opened; O_NONBLOCK covers a file swapped for a FIFO in between
    // (it changes nothing for a regular file).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    const unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    fd_streambuf buffer(fd.get());
    std::istream is(&buffer);
    file_iarchive archive(is);
    archive >> record;
}

void write_settings_file(const std::string& path, const ConfigFld& record) {
    std::ostringstream os(std::ios::out | std::ios::binary);
    {
        file_oarchive archive(os);
        archive << record;
    }
    const std::string bytes = os.str();
    const std::string target = resolve_links(path);

    // The old file is replaced only where it could have been rewritten in
    // place: a file the process may not open for writing stays as it is.
    // O_NONBLOCK: opening a FIFO for writing would wait for a reader.
    struct stat old {};
    const unique_fd old_fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const bool have_old = old_fd.get() >= 0;
    if (have_old) {
        if (::fstat(old_fd.get(), &old) != 0) {
            throw_errno("fstat");
        }
        if (!S_ISREG(old.st_mode)) {
            throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                    "not a regular file");
        }
    } else if (errno != ENOENT) {
        throw_errno("open");
    }

    remove_stale_temporaries(target);

    // A name may be taken by a temporary that an earlier process of the
    // same pid left behind: that one counts as running, so take the next.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporary_name(target, static_cast<unsigned long>(::getpid()), counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        // Only a directory that refuses the user falls back to a rewrite in
        // place; a full disk or another failure leaves the file untouched,
        // since a write that failed part-way would lose the settings.
        if (!have_old || (errno != EACCES && errno != EPERM)) {
            throw_errno("open");
        }
        // No temporary file can be made beside the file, but the file itself
        // takes a write: rewrite it in place.
        rewrite_in_place(old_fd.get(), old.st_size, bytes);
        return;
    }
    try {
        pwrite_all(fd, bytes.data(), bytes.size(), 0);
        if (have_old) {
            // Keep the old file's owner and mode; if the owner can't be kept
            // (not root), the file is the writer's, as a new file would be.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                errno = 0;
            }
            if (::fchmod(fd, old.st_mode & 07777) != 0) {
                throw_errno("fchmod");
            }
        }
        if (::fsync(fd) != 0) {
            throw_errno("fsync");
        }
        const int rc = ::close(fd);
        fd = -1;
        if (rc != 0) {
            throw_errno("close");
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            throw_errno("rename");
        }
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        throw;
    }
    sync_directory(split_path(target).first);
}

}  // namespace conf
