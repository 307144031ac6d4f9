#pragma once
// A file's new content, written to a temporary file in the same folder and
// renamed over the file only once it is whole and on the disk: a reader, a
// crash or a full disk leaves the old file or the new one, never a part.

#include <memory>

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

private:
    ReplacementFile(File file, FilePath target);
    void Abandon();

    File m_file;
    FilePath m_target;
    bool m_done = false;
};

}  // namespace mrth
