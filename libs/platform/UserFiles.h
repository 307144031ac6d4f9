#pragma once
// Files of the user's folders: the one reader every reader of them goes
// through, the host services' user-file writer and the product-folder
// export built on it.

#include <cstdint>
#include <string>

#include "platform/FileError.h"
#include "platform/FilePath.h"

namespace mrth {

// The product's own folder below the data and user-files folders.
inline constexpr const char* ProductFolderName = "Vethra Valdrenn";

// How reading a file of the user's folders ended. Refused and KeptFirst
// were logged; Missing (nothing there) was not.
enum class UserFileRead { Read, KeptFirst, Missing, Refused, Failed };
// What a file larger than its reader's cap gives: nothing (it counts as
// damaged), or its first maxBytes.
enum class UserFileOversize { Refuse, KeepFirst };

// Reads a file of the user's or the product's folders whole, as the outside
// input it is: without waiting on what stands in its place, only when it is
// a regular file, and never more than maxBytes of it (checked before
// anything is allocated). A FIFO, a folder or a link to nothing in its place
// is refused as missing, a larger file as damaged (or cut, KeepFirst), each
// with one log line naming the file. contents is empty unless Read or
// KeptFirst.
[[nodiscard]] UserFileRead ReadUserFile(const FilePath& path, std::uint64_t maxBytes,
                                        std::string& contents,
                                        UserFileOversize oversize = UserFileOversize::Refuse);

// Why a file of the user's folders was not taken, for the one log line each
// reader gives (File::OpenRegular and ReadUserFile use it).
enum class UserFileRefusal { NotRegular, LinkToNothing, TooLarge, KeptFirst, Unreadable };
void LogRefusedUserFile(const FilePath& path, UserFileRefusal why, std::uint64_t maxBytes = 0,
                        int errorNumber = 0);
// Renames what stands at path (a FIFO, a folder, a link to nothing, a
// damaged file) to "<path>.damaged-N", the first N of 1..9 not taken, so
// that a new file can be made there and nothing of the user's is deleted;
// logged. The new path, or empty when no name was free or the rename failed.
FilePath SetAsideUserFile(const FilePath& path);
// Makes a database file of the user's folders ready for SQLite, which would
// wait for ever reading a FIFO and creates through links: made private
// (0600) when missing, and whatever else stands there set aside
// (SetAsideUserFile) for a new one. False when no regular file can be had.
[[nodiscard]] bool PrepareUserDatabase(const FilePath& path);
// Whether path is a symbolic link whose target is missing (an open that
// answered ENOENT tells it from a file that is not there).
bool IsLinkToNothing(const FilePath& path);

// How text reaches a file: byte for byte, or each "\n" as CR LF.
enum class LineEnds { AsGiven, CrLf };

// Replaces the file at path with text whole (ReplacementFile: written beside
// it, synced, renamed over it), so that a kill or a full disk leaves the old
// file or the new one, never a short one. A link there is replaced, never
// written through; a FIFO, a folder or anything else that is no regular
// file is kept and refused with one log line (error.systemCode
// FileErrorNotAFile). False when a step fails; the old file is then whole.
[[nodiscard]] bool ReplaceUserFile(const FilePath& path, const std::string& text,
                                   LineEnds lineEnds, FileError& error);

// Writes text to userFilesFolder joined with relativePath, creating every
// missing folder (0700) and replacing the whole file (0600, ReplaceUserFile).
// Text mode: each "\n" is written as CR LF. fullPath receives the path
// written. False when the folders cannot be made or the file cannot be
// replaced (error holds why); the old file then stays as it was.
[[nodiscard]] bool writeUserFile(const FilePath& userFilesFolder, const FilePath& relativePath,
                                 FilePath& fullPath, const char* text, FileError& error);

// writeUserFile to ProductFolderName joined with relativePath (the console's
// build-information export).
[[nodiscard]] bool WriteProductFile(const FilePath& userFilesFolder, const FilePath& relativePath,
                                    const char* text, FilePath& fullPath, FileError& error);

}  // namespace mrth
