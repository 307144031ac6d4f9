// Moving every database of the store to another folder.
#include <chrono>
#include <thread>

#include "core/MonotonicTime.h"
#include "platform/os/OsFiles.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"

namespace mrth::tarnwick {

void DornSqlCache::moveTo(const FilePath& folder) {
    std::lock_guard lock(m_moveMutex);
    if (m_stopping.load()) return;
    // One move at a time; the store owns the thread and joins it.
    if (m_moveThread.Joinable()) static_cast<void>(m_moveThread.Join());
    static_cast<void>(m_moveThread.Start(MoveThreadName, [this, folder] { moveFiles(folder); }));
}

void DornSqlCache::moveFiles(const FilePath& target) {
    const FilePath oldFolder = folder();
    if (target.View() == oldFolder.View() || target.IsEmpty()) return;
    m_moving.store(true);
    {
        std::lock_guard lock(m_folderMutex);
        m_folder = target;
    }
    FileError error;
    static_cast<void>(target.CreateDirectories(error));

    // Every database of a listed archive; its path is looked at only under
    // the archive's claim, as the store thread sets it under the claim too.
    struct Entry {
        SqlArchiveDb* db;
        FilePath oldPath;  // where it is unless the record says otherwise
        FilePath newPath;
    };
    std::vector<Entry> pending;
    for (std::int32_t i = 0; i < MaxArchives; ++i) {
        if (!m_archives[i].listed) continue;
        for (SqlArchiveDb* db : {&m_writable[i], &m_core[i]}) {
            if (db->archive() != i) continue;
            const std::string name = SqlArchiveDb::fileName(i, db->kind());
            FilePath folderOfArchive = archiveFolderIn(target, i);
            static_cast<void>(folderOfArchive.CreateDirectories(error));
            pending.push_back({db, FilePath::Combine(archiveFolderIn(oldFolder, i), name.c_str()),
                               FilePath::Combine(folderOfArchive, name.c_str())});
        }
    }

    std::uint64_t since = GetMonotonicTimeMs();
    while (!pending.empty() && !m_stopping.load() &&
           GetMonotonicTimeMs() - since < MoveGiveUpMilliseconds) {
        for (auto entry = pending.begin(); entry != pending.end() && !m_stopping.load();) {
            const std::int32_t archive = entry->db->archive();
            if (!tryClaim(archive)) {
                ++entry;
                continue;
            }
            recordClaim(archive);
            SqlArchiveDb& db = *entry->db;
            const bool wasOpen = db.isOpen();
            const FilePath from = db.path().IsEmpty() ? entry->oldPath : db.path();
            bool moved = true;
            if (from.IsFile()) {
                static_cast<void>(db.close());
                // rename replaces an existing target in one step.
                moved = os::RenameReplace(from.CStr(), entry->newPath.CStr()) == 0;
            }
            // With no file yet, the database is made in the new folder.
            if (moved) db.setPath(entry->newPath);
            if (wasOpen) static_cast<void>(db.ensureOpen());
            releaseClaim(archive);
            if (moved) {
                since = GetMonotonicTimeMs();
                entry = pending.erase(entry);
            } else {
                ++entry;
            }
        }
        if (!pending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Leave no empty folders behind: the language folders, then the store's.
    if (!m_settings.languageCode.empty()) {
        FilePath translate = FilePath::Combine(oldFolder, TranslateFolder);
        FilePath language = FilePath::Combine(translate, m_settings.languageCode.c_str());
        if (language.IsDirectory() && language.IsEmptyDirectory())
            static_cast<void>(language.RemoveDirectory(error));
        if (translate.IsDirectory() && translate.IsEmptyDirectory())
            static_cast<void>(translate.RemoveDirectory(error));
    }
    if (oldFolder.IsDirectory() && oldFolder.IsEmptyDirectory())
        static_cast<void>(oldFolder.RemoveDirectory(error));
    m_moving.store(false);
}

}  // namespace mrth::tarnwick
