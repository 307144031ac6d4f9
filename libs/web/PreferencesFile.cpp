/*
 * Builds the names of the preference files and opens them for reading or for whole replacement. A
 * read tries the current path first and then a path built from the older naming scheme; the short
 * overload only fills in the process's data folder and build flavour. An empty path stands for "no
 * such file" throughout, so a refused older name simply ends as a null file.
 */
#include "web/PreferencesFile.h"

#include <cstring>

#include "core/StringUtils.h"
#include "platform/BuildInfo.h"
#include "platform/FileLocations.h"

namespace mrth::tarnwick {

namespace {

std::unique_ptr<File> OpenIfPossible(const FilePath& path, std::uint32_t flags,
                                     std::uint64_t maxBytes) {
    // Lets callers pass an empty path to skip a step, as olderPath returns one for a refused name.
    if (path.IsEmpty()) return nullptr;
    FileError error;
    auto file = std::make_unique<File>();
    file->SetPath(path);
    // The reason in error is dropped: the callers only learn that nothing opened.
    if (!file->OpenRegular(flags, maxBytes, error)) return nullptr;
    return file;
}

}  // namespace

std::string PreferencesFile::fileName(const char* suffix) {
    return MakeFormatted("preferences%s.dat", suffix);
}

// Returns string literals, so the pointer stays valid and needs no owner.
const char* PreferencesFile::buildFlavourSuffix(std::int32_t flavour) {
    switch (flavour) {
        case 33:
            return "_rc";
        case 34:
            return "_wip";
        default:
            return "";
    }
}

// With folder "/d/", word "live", suffix "2" and flavour "_wip" the result is
// "/d/morvith_live_preferences2_wip.dat". The folder text must bring its own trailing separator.
FilePath PreferencesFile::olderPath(const FilePath& baseDataFolder, const char* variantWord,
                                    const char* suffix, const char* flavourSuffix) {
    if (variantWord == nullptr || suffix == nullptr || flavourSuffix == nullptr) return {};
    // The variant word comes from the command line or the web configuration.
    if (std::strchr(variantWord, '/') != nullptr) return {};
    return FilePath(MakeFormatted("%smorvith_%s_preferences%s%s.dat", baseDataFolder.CStr(),
                                  variantWord, suffix, flavourSuffix));
}

std::unique_ptr<File> PreferencesFile::openForRead(const FilePath& path, const char* suffix,
                                                   const char* variantWord,
                                                   std::uint64_t maxBytes) {
    return openForRead(path, suffix, variantWord, GetDataFolder(),
                       buildFlavourSuffix(BuildFlavour()), maxBytes);
}

std::unique_ptr<File> PreferencesFile::openForRead(const FilePath& path, const char* suffix,
                                                   const char* variantWord,
                                                   const FilePath& baseDataFolder,
                                                   const char* flavourSuffix,
                                                   std::uint64_t maxBytes) {
    // A current file that opens ends the search, whatever it holds; its content is the caller's to
    // judge.
    if (auto current = OpenIfPossible(path, FileOpenRead, maxBytes)) return current;
    return OpenIfPossible(olderPath(baseDataFolder, variantWord, suffix, flavourSuffix),
                          FileOpenReadWrite, maxBytes);
}

std::unique_ptr<ReplacementFile> PreferencesFile::openForWrite(const FilePath& path,
                                                               FileError& error) {
    // A first start has no product folder yet.
    const FilePath folder = path.GetParent();
    // A path without a parent part skips this step, and an existing folder is left as it is.
    if (!folder.IsEmpty() && !folder.IsDirectory() && !folder.CreateDirectories(error))
        return nullptr;
    return ReplacementFile::Create(path, error);
}

}  // namespace mrth::tarnwick
