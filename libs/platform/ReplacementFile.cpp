#include "platform/ReplacementFile.h"

#include <atomic>
#include <string>
#include <utility>

#include "platform/os/OsFiles.h"

namespace mrth {

namespace {

std::atomic<ReplacementFile::BeforeRenameHook> g_beforeRename{nullptr};

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::Create(const FilePath& target, FileError& error) {
    error.Clear();
    if (target.IsEmpty()) {
        error.crtError = ENOENT;
        return nullptr;
    }
    std::string name(target.View());
    name += ".XXXXXX";
    int fd = -1;
    const int result = os::CreateUniqueFile(name.data(), fd);
    if (result != 0) {
        error.crtError = result;
        return nullptr;
    }
    File file;
    file.SetPath(FilePath(name));
    file.Adopt(fd);
    return std::unique_ptr<ReplacementFile>(new ReplacementFile(std::move(file), target));
}

ReplacementFile::ReplacementFile(File file, FilePath target)
    : m_file(std::move(file)), m_target(std::move(target)) {}

ReplacementFile::~ReplacementFile() {
    if (!m_done) Abandon();
}

void ReplacementFile::Abandon() {
    m_done = true;
    static_cast<void>(m_file.Close());
    static_cast<void>(os::UnlinkFile(m_file.Path().CStr()));
}

bool ReplacementFile::Commit(FileError& error) {
    error.Clear();
    if (m_done || !m_file.IsOpen()) {
        error.crtError = EBADF;
        return false;
    }
    if (!m_file.Sync()) {
        error.crtError = EIO;
        Abandon();
        return false;
    }
    if (!m_file.Close()) {
        error.crtError = EIO;
        Abandon();
        return false;
    }
    const BeforeRenameHook hook = g_beforeRename.load();
    if (hook != nullptr && !hook()) {
        error.crtError = ECANCELED;
        Abandon();
        return false;
    }
    const int result = os::RenameReplace(m_file.Path().CStr(), m_target.CStr());
    if (result != 0) {
        error.systemCode = result;
        Abandon();
        return false;
    }
    m_done = true;
    // The rename itself reaches the disk with the folder; the new file is
    // whole whether or not this succeeds.
    const FilePath folder = m_target.GetParent();
    const char* folderName =
        folder.IsEmpty() ? (m_target.View().starts_with('/') ? "/" : ".") : folder.CStr();
    static_cast<void>(os::SyncFolder(folderName));
    return true;
}

void ReplacementFile::SetBeforeRenameHook(BeforeRenameHook hook) {
    g_beforeRename.store(hook);
}

}  // namespace mrth
