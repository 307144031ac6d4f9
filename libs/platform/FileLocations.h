#pragma once
// The process-wide data folder and the open machine identifier file, fixed by
// the game client's start-up, and the folders of the product's own files.
// The base data folder is the launcher folders' user folder
// ($XDG_DATA_HOME/Morvith unless the launcher moved it); the start-up hands
// it over through SetFileLocations.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth {

// Makes dataFolder the process-wide data folder, then opens machineIdFilePath
// read-write, created and truncated ("random.dat" starts empty each run), as
// the process-wide machine identifier file, closing any previous one. When the
// open fails there is no machine identifier file. Answers whether it opened.
bool SetFileLocations(const FilePath& dataFolder, const FilePath& machineIdFilePath);

// The data folder last set; before SetFileLocations, the launcher folders'
// user folder (LauncherFolders::setup runs then).
FilePath GetDataFolder();
// The data folder joined with the product's folder name ("Vethra Valdrenn").
FilePath GetProductDataFolder();
// The product data folder + "users" + the user id text: the "users" folder
// itself while no player is logged in.
FilePath GetUserDataFolder();

// The logged-in account, as the user id text ("%llu"); set when a login
// completes, cleared when the player logs out.
void SetUserAccountId(std::uint64_t accountId);
void ClearUserAccountId();
// Empty while no player is logged in.
std::string GetUserIdText();

// The open machine identifier file, or null. Shared so a later
// SetFileLocations cannot close it under a user; one thread at a time uses it
// (the logic thread).
std::shared_ptr<File> GetMachineIdFile();

}  // namespace mrth
