#pragma once
// The process-wide data folder and the open machine identifier file, fixed by
// the game client's start-up. The host services name the folders; callers
// pass them in.

#include <memory>

#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth {

// Makes dataFolder the process-wide data folder, then opens machineIdFilePath
// read-write, created and truncated ("random.dat" starts empty each run), as
// the process-wide machine identifier file, closing any previous one. When the
// open fails there is no machine identifier file. Answers whether it opened.
bool SetFileLocations(const FilePath& dataFolder, const FilePath& machineIdFilePath);

// The data folder last set; empty before SetFileLocations.
FilePath GetDataFolder();
// The data folder joined with the product's folder name.
FilePath GetProductDataFolder();

// The open machine identifier file, or null. Shared so a later
// SetFileLocations cannot close it under a user; one thread at a time uses it
// (the logic thread).
std::shared_ptr<File> GetMachineIdFile();

}  // namespace mrth
