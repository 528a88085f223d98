// Where configure.dat lives: beside the module (executable or shared
// library) that holds the settings store's code.
//
// Threads: every function may be called from any thread.
#pragma once

#include <string>

namespace conf {

/// A loaded module, named by its load address; nullptr names the executable.
using module_handle = const void*;

/// The module that holds the store's code, found from the address of one of
/// its functions; nullptr if the loader cannot place that address.
module_handle this_module();

/// The directory of the module's file, as the file's name gives it (the
/// parent of the name, "/" for a file in the root, empty for a name without
/// a directory). The executable's file name comes from /proc/self/exe, a
/// shared library's from the loader. Empty when the name can't be had.
std::string module_directory(module_handle module);

/// "./configure.dat" appended to the directory, with one "/" between them
/// unless the directory is empty or already ends in "/".
std::string join_file_name(const std::string& directory);

/// The absolute, normalised path of the settings file (no "." or ".."
/// segments, no doubled "/"), of any length, in the process's narrow
/// encoding. When the module's directory is unknown the file is
/// "configure.dat" in the current directory. Throws std::system_error when a
/// relative path can't be completed (no current directory). Recomputed at
/// every call.
std::string config_path();

/// Makes a path absolute against the current directory and drops "." and
/// ".." segments and repeated separators, as text (symbolic links are not
/// followed). Throws std::system_error when the current directory is gone.
std::string absolute_normal_path(const std::string& path);

}  // namespace conf
