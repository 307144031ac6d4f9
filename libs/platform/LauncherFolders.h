#pragma once
// The folders this client shares with the maker's launcher, fixed once per
// process, and the instance number that tells several clients of one user
// which of them owns the disk cache.
//
// Folder table (XDG in place of the shell folders):
//   maker folder     $XDG_CACHE_HOME/Morvith
//   cache folder     the maker folder, or "cache_folder" of preferences.cfg
//   user folder      $XDG_DATA_HOME/Morvith, or "user_folder" of preferences.cfg
//   default user     the user folder before preferences.cfg was read
//   pictures folder  the desktop's pictures folder (may be empty)
//   launcher folder  the maker folder + "launcher"
// Each user has a private cache; the lock file arbitrates between one user's
// clients.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth {

class LauncherFolders {
public:
    static constexpr const char* MakerFolderName = "Morvith";
    static constexpr const char* LauncherFolderName = "launcher";
    static constexpr const char* PreferencesFileName = "preferences.cfg";
    // Two folder lines; a larger preferences.cfg is no launcher's.
    static constexpr std::uint64_t MaxPreferencesBytes = 64 * 1024;
    static constexpr const char* InstanceLockFileName = "instance.lock";
    static constexpr std::int32_t InstanceSlotCount = 16;
    static constexpr std::int32_t NoInstance = -1;

    // An empty table; the process's own comes from setup().
    LauncherFolders() = default;
    LauncherFolders(const LauncherFolders&) = delete;
    LauncherFolders& operator=(const LauncherFolders&) = delete;

    // The process's folders. The first call fixes them (init, the default user
    // folder, readLauncherPreferences, ensureCacheFolder) under std::call_once;
    // later calls return the same table at once. Any thread.
    static LauncherFolders& setup();

    // The steps of setup, on this table.
    // Defaults from the host's folders; a folder the host cannot name stays empty.
    void init();
    // init, then the default user folder, the launcher preferences and the
    // cache folder: everything setup does, without the once.
    void fix();
    // Reads the launcher folder's preferences.cfg; a missing file changes nothing.
    void readLauncherPreferences();
    void readLauncherPreferences(const FilePath& file);
    // Creates the cache folder (and its missing parents) when it is missing.
    void ensureCacheFolder() const;

    const FilePath& makerFolder() const { return m_makerFolder; }
    const FilePath& cacheFolder() const { return m_cacheFolder; }
    const FilePath& userFolder() const { return m_userFolder; }
    const FilePath& defaultUserFolder() const { return m_defaultUserFolder; }
    const FilePath& picturesFolder() const { return m_picturesFolder; }
    const FilePath& launcherFolder() const { return m_launcherFolder; }

    // The launcher folder (created with its parents when missing) joined with
    // "instance.lock".
    FilePath instanceLockPath() const;
    // Locks the first free one-byte slot 0..15 of the lock file and keeps the
    // file open for the life of this table (the process's: the process). The
    // instance number, or NoInstance when the file cannot be opened or all 16
    // slots are held; a later call tries again only while there is none.
    // Any thread.
    std::int32_t acquireInstanceSlot();
    std::int32_t instanceNumber() const { return m_instanceNumber.load(std::memory_order_acquire); }

private:
    FilePath m_makerFolder;
    FilePath m_cacheFolder;
    FilePath m_userFolder;
    FilePath m_defaultUserFolder;
    FilePath m_picturesFolder;
    FilePath m_launcherFolder;

    std::mutex m_instanceLock;
    File m_lockFile;  // held open: the slot's lock lives as long as it
    std::atomic<std::int32_t> m_instanceNumber{NoInstance};
};

}  // namespace mrth
