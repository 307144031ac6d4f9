#pragma once
// The client's own preference files: their names, the older names read when
// a current file is missing, and how they are opened. Writing always goes to
// the current name and replaces the file whole (a temporary file beside it,
// synced, renamed over it), so a failed or cut-off save keeps the old file.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FilePath.h"
#include "platform/ReplacementFile.h"

namespace mrth::tarnwick {

class PreferencesFile {
public:
    static constexpr const char* ClientSuffix = "_client";  // text lines, product data folder
    static constexpr const char* TotpSuffix = "_totp";      // trust tokens, product data folder
    static constexpr const char* ClientVarsSuffix = "2";    // client variables, user folder
    static constexpr const char* CombinedSuffix = "";       // the older combined file
    // Past this a file is not ours: it is refused, not read into memory.
    static constexpr std::uint64_t MaxFileBytes = 16 * 1024 * 1024;
    // The bound of the client preferences (text lines), the trust tokens and
    // the older combined file, all read before the title: the largest each
    // writes is a few kilobytes (24 lines, two of them folder paths; 100
    // token pairs). A larger file is refused as damaged before anything of
    // it is read, and its owner starts from its defaults.
    static constexpr std::uint64_t MaxSmallFileBytes = 64 * 1024;

    // "preferences" + suffix + ".dat".
    static std::string fileName(const char* suffix);

    // "_rc" for flavour 33, "_wip" for 34, else "" (the release flavour).
    static const char* buildFlavourSuffix(std::int32_t flavour);
    // The older name: the base data folder's text, then directly (no
    // separator) "morvith_", the variant word, "_preferences", the suffix and
    // the flavour suffix, then ".dat". Empty when the variant word could leave
    // the folder (it holds '/'): such a file is never looked for.
    static FilePath olderPath(const FilePath& baseDataFolder, const char* variantWord,
                              const char* suffix, const char* flavourSuffix);

    // Opens path read-only. When that fails, the older name of the suffix
    // (below the process's data folder, this build's flavour) is opened read
    // and write without creating it, so a read-only older file counts as
    // absent. Null when neither opens. Only a regular file of at most
    // maxBytes opens (File::OpenRegular): anything else counts as absent, a
    // larger one logged as damaged. The variant word is the client's
    // game-variant word, or for the client variables its build-type name.
    [[nodiscard]] static std::unique_ptr<File> openForRead(const FilePath& path, const char* suffix,
                                                           const char* variantWord,
                                                           std::uint64_t maxBytes = MaxFileBytes);
    // As above with the base data folder and flavour suffix given.
    [[nodiscard]] static std::unique_ptr<File> openForRead(const FilePath& path, const char* suffix,
                                                           const char* variantWord,
                                                           const FilePath& baseDataFolder,
                                                           const char* flavourSuffix,
                                                           std::uint64_t maxBytes = MaxFileBytes);

    // A new content for path, written beside it; nothing changes on disk
    // until the caller commits it. Missing folders above it are made (0700).
    // Null when the folder or the temporary file cannot be made (error
    // holds why).
    [[nodiscard]] static std::unique_ptr<ReplacementFile> openForWrite(const FilePath& path,
                                                                       FileError& error);
};

}  // namespace mrth::tarnwick
