/*
 * Turns build, server and system details into short texts whose lines are separated by <br>. Small
 * lookups translate mode numbers and names, and the build values come from compile-time macros.
 * Three functions each format one section, and the last joins them under headings. All of them
 * format through one helper with a fixed size limit.
 */
#include "platform/BuildInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/BuildSettings.h"
#include "platform/SystemInfo.h"

namespace mrth {

namespace {

constexpr std::size_t ServerTextBytes = 1024;
constexpr std::size_t ClientTextBytes = 512;
constexpr std::size_t OsTextBytes = 512;
constexpr std::size_t CombinedTextBytes = 2048;

// Cuts instead of failing: snprintf writes at most Bytes - 1 characters and a terminator, so a
// limit of 1024 keeps 1023 characters. Arguments pass through C varargs, so strings must be given
// as char pointers that match the format.
template <std::size_t Bytes, typename... Args>
std::string FormatCut(const char* format, Args... args) {
    char buffer[Bytes];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

}  // namespace

// The match is exact and case-sensitive: "live" gives Error, as null does.
BuildType ParseBuildType(const char* text) {
    if (text == nullptr) return BuildType::Error;
    if (std::strcmp(text, "LIVE") == 0) return BuildType::Live;
    if (std::strcmp(text, "BUILDLIVE") == 0) return BuildType::BuildLive;
    if (std::strcmp(text, "RC") == 0) return BuildType::Rc;
    if (std::strcmp(text, "WIP") == 0) return BuildType::Wip;
    return BuildType::Error;
}

const char* BuildTypeName(std::int32_t buildType) {
    switch (buildType) {
        case -1: return "ERROR";
        case 0: return "LIVE";
        case 1: return "RC";
        case 2: return "WIP";
        case 3: return "BUILDLIVE";
        default: return "INVALID";
    }
}

// The numbering differs from BuildTypeName, where 0 is LIVE and 1 is RC; here 0 is RC and 2 is
// LIVE. A number must go to the function of its own kind.
const char* EngineModeName(std::int32_t engineMode) {
    switch (engineMode) {
        case -1: return "ERROR";
        case 0: return "RC";
        case 1: return "WIP";
        case 2: return "LIVE";
        default: return "INVALID";
    }
}

const char* BuildBranch() { return MRTH_BUILD_BRANCH; }
const char* BuildCommitHash() { return MRTH_BUILD_COMMIT_HASH; }
std::int32_t ClientVersionMajor() { return MRTH_CLIENT_VERSION_MAJOR; }
std::int32_t ClientVersionMinor() { return MRTH_CLIENT_VERSION_MINOR; }
const char* BuildKind() { return MRTH_BUILD_KIND; }
std::int32_t BuildFlavour() { return MRTH_BUILD_FLAVOUR; }

std::string GetServerInfoText(const ClientBuildInfo& client) {
    return FormatCut<ServerTextBytes>(
        "content mode: %s<br>engine mode: %s<br>account type: %s<br>where: %s<br>version: %s<br>"
        "content dir: %s<br>branch: %s<br>commit hash: %s<br>node: %d",
        BuildTypeName(client.contentMode), EngineModeName(client.engineMode), client.members ? "members" : "free", "",
        client.serverVersion.c_str(), client.contentFolder.c_str(), client.branch.c_str(), client.commitHash.c_str(),
        client.node);
}

std::string GetClientBuildText() {
    return FormatCut<ClientTextBytes>("version: %d.%d<br>branch: %s<br>commit hash: %s<br>build type: %s",
                                      ClientVersionMajor(), ClientVersionMinor(), BuildBranch(), BuildCommitHash(),
                                      BuildKind());
}

std::string GetOsText() {
    const SystemInfo* info = SystemInfo::Current();
    // Without system information the numbers fall back to zero, and the text reads "version: 0.0
    // build 0".
    const unsigned major = info != nullptr ? info->m_osMajor : 0;
    const unsigned minor = info != nullptr ? info->m_osMinor : 0;
    const unsigned build = info != nullptr ? info->m_osBuild : 0;
    return FormatCut<OsTextBytes>("name: %s<br>version: %u.%u build %u", "Linux", major, minor, build);
}

std::string GetServerClientOsText(const ClientBuildInfo& client) {
    const std::string server = GetServerInfoText(client);
    const std::string build = GetClientBuildText();
    const std::string system = GetOsText();
    // The joined text fits its limit: at most 1023 characters for the server, 511 for the client,
    // 62 for the system with 32-bit numbers and 51 for the headings make 1647 of the 2047
    // available. Raising a section's limit or adding headings uses up that margin.
    return FormatCut<CombinedTextBytes>("Server:<br>%s<br>Client:<br>%s<br>Operating System:<br>%s", server.c_str(),
                                        build.c_str(), system.c_str());
}

}  // namespace mrth
