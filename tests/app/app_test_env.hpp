// Shared set-up of the viewer's test programs: a QApplication, and a scratch
// directory that holds configure.dat (through the settings store's test
// hook) and the application profile, so that no test touches the user's.
#pragma once

#include <string>

namespace app_test {

/// The scratch directory of this test program.
const std::string& scratch_dir();

/// Where the application profile lies for this program.
std::string profile_file();

/// Processes Qt events for `ms` milliseconds.
void pump(int ms);

}  // namespace app_test
