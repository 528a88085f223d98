// Test-only hooks of the settings store. Production code never calls them.
//
// The store's file lies beside the program, so test programs that link the
// store would share one configure.dat and collide when run in parallel. A
// test points the store at a directory of its own instead.
//
// Threads: call these while no other thread uses the store.
#pragma once

#include <string>

namespace conf {
namespace testing {

/// From now on conf::config_path() uses this directory in place of the
/// module's directory (empty: the current directory).
void set_module_directory(const std::string& directory);

/// Back to the module's directory.
///
/// Note that the process-wide store writes the file once more at exit, to
/// the directory set at that moment: a test program that used conf::config()
/// should leave the override pointing at a directory of its own (one removed
/// by then is fine: the write fails and is swallowed).
void clear_module_directory();

/// Puts the process-wide store (created if need be) back to the defaults and
/// reads the settings file again from the current conf::config_path(), as a
/// freshly created store would. Writes nothing.
void reload();

}  // namespace testing
}  // namespace conf
