#pragma once
// The few file operations the desktop shortcut needs beyond the file layer:
// where the user's application entries live, and small text files read
// whole and replaced whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace mrth::os {

// $XDG_DATA_HOME/applications, else $HOME/.local/share/applications; empty
// when neither variable holds an absolute path.
std::string UserApplicationsFolder();

enum class SmallFileRead { Read, Missing, Failed };

// Reads a regular file of at most maxBytes. A larger file, or any other
// failure than a missing file, is Failed.
[[nodiscard]] SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes,
                                          std::string& contents);

// Writes the contents to a new file beside path, then renames it over path,
// so a reader never sees half a file.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, std::string_view contents,
                                       unsigned mode);

}  // namespace mrth::os
