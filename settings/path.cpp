/*
 * Computes where configure.dat lives. config_path() uses a directory set by a test if there is
 * one, and otherwise the directory of the module that holds this code. It appends
 * "./configure.dat" and makes the result absolute and free of "." and "..". The module is found
 * with dladdr from config_path's own address. Its file name comes from the loader's link map, or
 * from /proc/self/exe for the main program.
 */
#include "settings/path.hpp"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "settings/testing.hpp"

namespace conf {

namespace {

/// The directory a test put in place of the module's. Never destroyed, so a
/// save from an exit handler still finds it.
struct directory_override {
    std::mutex lock;
    std::optional<std::string> directory;
};

directory_override& override_state() {
    // The local static is initialised once, thread-safely, on the first call.
    static directory_override* state = new directory_override;
    return *state;
}

std::string executable_file_name() {
    // The link's target may be of any length: grow until it fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            // Failure yields an empty name, and so an empty directory, which config_path() treats
            // as the current one.
            return std::string();
        }
        // readlink truncates silently and adds no terminator, so a result that fills the buffer
        // may be cut off. Example: a 300-byte target fills 256 bytes, then fits in 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string module_file_name(module_handle module) {
    if (module == nullptr) {
        return executable_file_name();
    }
    Dl_info info{};
    link_map* map = nullptr;
    // RTLD_DL_LINKMAP also returns the loader's entry for the object containing the address. No
    // entry or no name yields an empty string.
    if (::dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr || map->l_name == nullptr) {
        return std::string();
    }
    if (map->l_name[0] == '\0') {
        // The main program's entry carries no name (dladdr would give argv[0],
        // which may be a bare name found on PATH).
        return executable_file_name();
    }
    return map->l_name;
}

}  // namespace

module_handle this_module() {
    Dl_info info{};
    // config_path lies inside this module, so the load base of its containing object names the
    // module.
    if (::dladdr(reinterpret_cast<void*>(&config_path), &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

std::string module_directory(module_handle module) {
    const std::string name = module_file_name(module);
    const std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // "/usr/bin/app" gives "/usr/bin", "/app" gives "/", and "app" gives "".
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

std::string join_file_name(const std::string& directory) {
    // "" gives "./configure.dat", "/opt/" gives "/opt/./configure.dat", and "/opt" gives the same.
    // absolute_normal_path() later drops the "./".
    if (directory.empty() || directory.back() == '/') {
        return directory + "./configure.dat";
    }
    return directory + "/./configure.dat";
}

std::string absolute_normal_path(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        // With a null buffer and size 0, glibc allocates a buffer of the needed size, which is
        // freed here.
        std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        if (!cwd) {
            throw std::system_error(errno, std::generic_category(), "getcwd");
        }
        full = std::string(cwd.get()) + "/" + full;
    }
    std::vector<std::string> segments;
    std::string::size_type begin = 0;
    // The bound is <= so the text after the last "/" is also taken. Example: "/a/./b/../c" keeps a
    // and c and gives "/a/c", and "/../x" gives "/x", since ".." at the root is dropped.
    while (begin <= full.size()) {
        std::string::size_type end = full.find('/', begin);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string segment = full.substr(begin, end - begin);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& segment : segments) {
        result += '/';
        result += segment;
    }
    // No segments left means the root itself.
    return result.empty() ? std::string("/") : result;
}

std::string config_path() {
    std::optional<std::string> directory;
    {
        directory_override& state = override_state();
        std::lock_guard<std::mutex> guard(state.lock);
        // The override is copied under its lock; the module lookup below runs without holding it.
        directory = state.directory;
    }
    if (!directory) {
        directory = module_directory(this_module());
    }
    return absolute_normal_path(join_file_name(*directory));
}

namespace testing {

void set_module_directory(const std::string& directory) {
    directory_override& state = override_state();
    std::lock_guard<std::mutex> guard(state.lock);
    state.directory = directory;
}

void clear_module_directory() {
    directory_override& state = override_state();
    std::lock_guard<std::mutex> guard(state.lock);
    state.directory.reset();
}

}  // namespace testing

}  // namespace conf
