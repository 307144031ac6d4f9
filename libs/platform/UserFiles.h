#pragma once
// Text files written into the user's folders: the host services' user-file
// writer and the product-folder export built on it.

#include "platform/FileError.h"
#include "platform/FilePath.h"

namespace mrth {

// The product's own folder below the data and user-files folders.
inline constexpr const char* ProductFolderName = "Vethra Valdrenn";

// Writes text to userFilesFolder joined with relativePath, creating every
// missing folder (0700) and replacing the whole file (0600). Text mode: each
// "\n" is written as CR LF. fullPath receives the path written. False when the
// folders cannot be made (error holds why) or the file cannot be opened; a
// short write does not change the result.
[[nodiscard]] bool writeUserFile(const FilePath& userFilesFolder, const FilePath& relativePath,
                                 FilePath& fullPath, const char* text, FileError& error);

// writeUserFile to ProductFolderName joined with relativePath (the console's
// build-information export).
[[nodiscard]] bool WriteProductFile(const FilePath& userFilesFolder, const FilePath& relativePath,
                                    const char* text, FilePath& fullPath, FileError& error);

}  // namespace mrth
