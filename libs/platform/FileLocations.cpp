/*
 * Keeps one process-wide record of the data folder, the user id text and the machine identifier
 * file, guarded by one mutex. Getters hand out copies, so callers work without the lock. The user
 * folder is built on the product folder and that on the data folder, anew on each call, so a
 * changed folder or login shows at once.
 */
#include "platform/FileLocations.h"

#include <mutex>
#include <utility>

#include "core/StringUtils.h"
#include "platform/LauncherFolders.h"
#include "platform/UserFiles.h"

namespace mrth {

namespace {

struct Locations {
    std::mutex lock;
    bool dataFolderSet = false;
    FilePath dataFolder;
    std::string userIdText;
    std::shared_ptr<File> machineIdFile;
};

// Built on first use, and only once even when several threads arrive together.
Locations& TheLocations() {
    static Locations locations;
    return locations;
}

}  // namespace

bool SetFileLocations(const FilePath& dataFolder, const FilePath& machineIdFilePath) {
    Locations& locations = TheLocations();
    {
        const std::lock_guard<std::mutex> guard(locations.lock);
        locations.dataFolder = dataFolder;
        locations.dataFolderSet = true;
    }
    FileError error;
    // Only a regular file of ours: what else stands there is no identifier.
    auto file = std::make_shared<File>();
    file->SetPath(machineIdFilePath);
    if (!file->Open(
            FileOpenReadWrite | FileOpenCreate | FileOpenTruncate | FileOpenRandomAccess, error))
        file.reset();
    // Declared outside the locked block, so the old file is let go, and closed if this was its
    // last user, after the lock is released.
    std::shared_ptr<File> previous;
    {
        const std::lock_guard<std::mutex> guard(locations.lock);
        previous = std::exchange(locations.machineIdFile, file);
    }
    return file != nullptr;
}

FilePath GetDataFolder() {
    Locations& locations = TheLocations();
    {
        const std::lock_guard<std::mutex> guard(locations.lock);
        // The flag marks the folder as set, so even an empty path counts. The fallback below runs
        // without the lock and is not stored, so a later SetFileLocations still takes effect.
        if (locations.dataFolderSet) return locations.dataFolder;
    }
    return LauncherFolders::setup().userFolder();
}

FilePath GetProductDataFolder() {
    FilePath folder = GetDataFolder();
    folder.Append(ProductFolderName);
    return folder;
}

FilePath GetUserDataFolder() {
    FilePath folder = GetProductDataFolder();
    folder.Append("users");
    const std::string id = GetUserIdText();
    // Appending an empty id would leave a trailing '/'.
    if (!id.empty()) folder.Append(id.c_str());
    return folder;
}

void SetUserAccountId(std::uint64_t accountId) {
    std::string text;
    // Formatted before the lock is taken. Account 0 gives "0", which still counts as logged in, as
    // only an empty text means no player.
    AssignFormat(text, "%llu", static_cast<unsigned long long>(accountId));
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    locations.userIdText = std::move(text);
}

void ClearUserAccountId() {
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    locations.userIdText.clear();
}

std::string GetUserIdText() {
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    return locations.userIdText;
}

std::shared_ptr<File> GetMachineIdFile() {
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    return locations.machineIdFile;
}

}  // namespace mrth
