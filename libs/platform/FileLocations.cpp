#include "platform/FileLocations.h"

#include <mutex>
#include <utility>

#include "platform/UserFiles.h"

namespace mrth {

namespace {

struct Locations {
    std::mutex lock;
    FilePath dataFolder;
    std::shared_ptr<File> machineIdFile;
};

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
    }
    FileError error;
    auto file = std::make_shared<File>(
        machineIdFilePath, FileOpenReadWrite | FileOpenCreate | FileOpenTruncate | FileOpenRandomAccess, error);
    if (!file->IsOpen()) file.reset();
    std::shared_ptr<File> previous;
    {
        const std::lock_guard<std::mutex> guard(locations.lock);
        previous = std::exchange(locations.machineIdFile, file);
    }
    return file != nullptr;
}

FilePath GetDataFolder() {
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    return locations.dataFolder;
}

FilePath GetProductDataFolder() {
    FilePath folder = GetDataFolder();
    folder.Append(ProductFolderName);
    return folder;
}

std::shared_ptr<File> GetMachineIdFile() {
    Locations& locations = TheLocations();
    const std::lock_guard<std::mutex> guard(locations.lock);
    return locations.machineIdFile;
}

}  // namespace mrth
