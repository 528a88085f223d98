// Reading and writing configure.dat as a whole.
//
// Threads: the functions share no state; the caller guards the record and
// keeps two writers of one path from running at the same time.
#pragma once

#include <string>

#include "settings/config_fld.hpp"

namespace conf {

/// Reads the file into the record, each field stored as soon as it is read.
/// A file that can't be opened is not an error: nothing is read. Nor is
/// anything but a regular file (a FIFO, a device, a directory): it is not
/// read, and the call never waits for it. Throws archive_error (or a
/// stream's or allocation exception) when reading stops early; the fields
/// read before that keep the file's values.
void read_settings_file(const std::string& path, ConfigFld& record);

/// Replaces the file with the record. The new content goes into a temporary
/// file beside it, is flushed to disk, and only then renamed over the old
/// one, so a failure at any point leaves the old file as it was. Where no
/// temporary file can be made but the file takes a write (a directory the
/// user may not write), the file is rewritten in place: the new record goes
/// over the old one and is flushed before a longer old file is cut to the
/// new length, so that it never holds less than a whole record and a
/// failure part-way leaves the old record or the new one. A file that
/// the process may not open for writing, or that is not a regular file, is
/// left alone, and the call never waits for it. A symbolic link is kept and
/// its target replaced. After the rename the directory is flushed too, so
/// a power loss can't bring the old file back. A save also removes the
/// temporary files of this file that saves killed part-way left behind:
/// those of processes no longer running here and last written over a minute
/// ago. Newer ones, and those of running processes, stay.
/// Throws std::system_error or archive_error on failure.
void write_settings_file(const std::string& path, const ConfigFld& record);

}  // namespace conf
