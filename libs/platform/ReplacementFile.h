#pragma once
// A file's new content, written to a temporary file in the same folder and
// renamed over the file only once it is whole and on the disk: a reader, a
// crash or a full disk leaves the old file or the new one, never a part.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FilePath.h"

namespace mrth {

class ReplacementFile {
public:
    // Called after the new content is synced, just before the rename; false
    // stops the commit there, as a crash at that point would. Tests only.
    using BeforeRenameHook = bool (*)();

    // Creates "<target>.XXXXXX" (0600, read-write) beside the target. Null
    // when that fails; error.crtError holds why.
    [[nodiscard]] static std::unique_ptr<ReplacementFile> Create(const FilePath& target,
                                                                 FileError& error);

    // Without a commit, the temporary file is removed and the target stays.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary file to write the new content into.
    File& Content() { return m_file; }
    const FilePath& Target() const { return m_target; }

    // Syncs and closes the content, renames it over the target and syncs the
    // folder. False when a step fails; the target is then unchanged and the
    // temporary file gone.
    [[nodiscard]] bool Commit(FileError& error);

    static void SetBeforeRenameHook(BeforeRenameHook hook);

    // A replacement file nobody will commit any more: one a killed or
    // crashed save left behind. A save in progress (another client's, on
    // the same folder) last wrote its file moments ago, so a file whose
    // last change is this far from now either way is taken as left behind.
    static constexpr std::int64_t StaleAfterSeconds = 60;
    // Whether name has the form Create gives, "<target>.XXXXXX" (six
    // letters or digits); target is then the name it was to replace.
    [[nodiscard]] static bool IsReplacementName(std::string_view name, std::string_view& target);
    // Removes from folder the stale replacement files of the names
    // isTarget accepts: regular files only (a link there is left, never
    // followed, and so is anything else), each removal logged. The number
    // removed. Called where the owner of those files first reads them.
    using TargetName = std::function<bool(std::string_view name)>;
    static std::size_t RemoveStale(const FilePath& folder, const TargetName& isTarget);
    static std::size_t RemoveStale(const FilePath& folder, const TargetName& isTarget,
                                   std::int64_t nowSeconds);
    // The same for the one file at target.
    static std::size_t RemoveStaleOf(const FilePath& target);

private:
    ReplacementFile(File file, FilePath target);
    void Abandon();

    File m_file;
    FilePath m_target;
    bool m_done = false;
};

}  // namespace mrth
