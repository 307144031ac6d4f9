#pragma once
// Build-type names and the build-information texts (server, client,
// operating system) that the overlay and the console show.

#include <cstdint>
#include <string>

namespace mrth {

enum class BuildType : std::int32_t { Error = -1, Live = 0, Rc = 1, Wip = 2, BuildLive = 3 };

// "LIVE", "RC", "WIP", "BUILDLIVE" (exact case); anything else is Error.
BuildType ParseBuildType(const char* text);
// "ERROR", "LIVE", "RC", "WIP", "BUILDLIVE" for -1..3; "INVALID" otherwise.
const char* BuildTypeName(std::int32_t buildType);
// "ERROR", "RC", "WIP", "LIVE" for -1..2; "INVALID" otherwise.
const char* EngineModeName(std::int32_t engineMode);

// The build's settings (CMake cache values).
const char* BuildBranch();
const char* BuildCommitHash();
std::int32_t ClientVersionMajor();
std::int32_t ClientVersionMinor();
const char* BuildKind();
// The build flavour number fixed when the program was built (0: release).
std::int32_t BuildFlavour();

// What the texts read of the game client. A plain record until the client
// object carries these fields itself.
struct ClientBuildInfo {
    std::int32_t contentMode = 0;   // a BuildType number
    std::int32_t engineMode = 0;    // an engine-mode number
    bool members = false;
    std::string serverVersion;
    std::string contentFolder;
    std::string branch;
    std::string commitHash;
    std::int32_t node = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
};

// The texts use "<br>" between lines and are cut at the sizes of their
// buffers (1024 for the server, 512 for client and system, 2048 combined).
std::string GetServerInfoText(const ClientBuildInfo& client);
std::string GetClientBuildText();
// "Linux" and the kernel version of the process-wide SystemInfo (zeros
// before it exists).
std::string GetOsText();
std::string GetServerClientOsText(const ClientBuildInfo& client);

}  // namespace mrth
