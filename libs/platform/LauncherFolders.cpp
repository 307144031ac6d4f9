#include "platform/LauncherFolders.h"

#include <string>
#include <string_view>

#include "platform/os/OsFiles.h"
#include "platform/os/OsUserFolders.h"

namespace mrth {

namespace {

FilePath BelowHostFolder(const std::string& hostFolder, const char* name) {
    FilePath folder(hostFolder);
    folder.Append(name);
    return folder;
}

// Only a directory that exists replaces a default.
bool TakeFolder(std::string_view value, FilePath& folder) {
    if (value.empty() || value.find('\0') != std::string_view::npos) return false;
    FilePath candidate(value);
    if (!candidate.IsDirectory()) return false;
    folder = std::move(candidate);
    return true;
}

}  // namespace

LauncherFolders& LauncherFolders::setup() {
    // Never destroyed: the lock file must stay open until the process ends.
    static LauncherFolders* const folders = new LauncherFolders();
    static std::once_flag once;
    std::call_once(once, [] { folders->fix(); });
    return *folders;
}

void LauncherFolders::init() {
    // The common application-data folder maps to the user's cache folder, the
    // local one to the user's data folder.
    m_makerFolder = BelowHostFolder(os::UserCacheFolder(), MakerFolderName);
    m_cacheFolder = m_makerFolder;
    m_userFolder = BelowHostFolder(os::UserDataFolder(), MakerFolderName);
    m_picturesFolder = FilePath(os::UserPicturesFolder());
    m_launcherFolder = FilePath::Combine(m_makerFolder, LauncherFolderName);
}

void LauncherFolders::fix() {
    init();
    m_defaultUserFolder = m_userFolder;
    readLauncherPreferences();
    ensureCacheFolder();
}

void LauncherFolders::readLauncherPreferences() {
    readLauncherPreferences(FilePath::Combine(m_launcherFolder, PreferencesFileName));
}

void LauncherFolders::readLauncherPreferences(const FilePath& path) {
    FileError error;
    File file;
    file.SetPath(path);
    if (!file.OpenRegular(FileOpenRead, MaxPreferencesBytes, error)) return;
    // Pieces of at most File::MaxLineBytes; the first empty line ends the file.
    for (std::string line = file.ReadLine(); !line.empty(); line = file.ReadLine()) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Key and value are taken exactly as written: no trimming.
        const std::string_view key(line.data(), equals);
        const std::string_view value = std::string_view(line).substr(equals + 1);
        if (key == "cache_folder") {
            TakeFolder(value, m_cacheFolder);
        } else if (key == "user_folder") {
            TakeFolder(value, m_userFolder);
        }
    }
}

void LauncherFolders::ensureCacheFolder() const {
    if (m_cacheFolder.IsEmpty() || m_cacheFolder.IsDirectory()) return;
    FilePath topmostMissing;
    for (FilePath parent = m_cacheFolder.GetParent(); !parent.IsEmpty();
         parent = parent.GetParent()) {
        if (parent.Exists()) break;
        topmostMissing = parent;
    }
    // Folders are private to the user (0700): each user has a cache of their own.
    if (topmostMissing.IsEmpty()) {
        static_cast<void>(m_cacheFolder.CreateWithOpenAcl());
        return;
    }
    if (!topmostMissing.CreateWithOpenAcl()) return;
    FileError error;
    static_cast<void>(m_cacheFolder.CreateDirectories(error));
}

FilePath LauncherFolders::instanceLockPath() const {
    FileError error;
    static_cast<void>(m_launcherFolder.CreateDirectories(error));
    return FilePath::Combine(m_launcherFolder, InstanceLockFileName);
}

std::int32_t LauncherFolders::acquireInstanceSlot() {
    const std::lock_guard<std::mutex> guard(m_instanceLock);
    const std::int32_t current = m_instanceNumber.load(std::memory_order_relaxed);
    if (current != NoInstance) return current;

    if (!m_lockFile.IsOpen()) {
        m_lockFile.SetPath(instanceLockPath());
        FileError error;
        if (!m_lockFile.Open(FileOpenReadWrite | FileOpenCreate, error)) {
            return NoInstance;
        }
    }
    for (std::int32_t slot = 0; slot < InstanceSlotCount; ++slot) {
        if (os::LockByteNoWait(m_lockFile.Descriptor(), static_cast<std::uint64_t>(slot)) == 0) {
            m_instanceNumber.store(slot, std::memory_order_release);
            return slot;
        }
    }
    return NoInstance;
}

}  // namespace mrth
