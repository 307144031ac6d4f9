#pragma once
// The start-parameter vector the game client reads: the seven values
// worldid, modewhere, contentmode, mem, members, lang and modegame, then
// extra tokens in their order.

#include <array>
#include <span>
#include <string>
#include <vector>

namespace mrth {

constexpr std::size_t StartParameterCount = 7;
inline constexpr std::array<const char*, StartParameterCount> StartParameterNames = {
    "worldid", "modewhere", "contentmode", "mem", "members", "lang", "modegame"};
inline constexpr std::array<const char*, StartParameterCount> StartParameterDefaults = {
    "1", "live", "live", "highmem", "members", "english", "tarnwick"};
// A launcher's link to the game; in pair mode only with the "://".
inline constexpr const char* LaunchArgumentPrefix = "morvith-jav";
inline constexpr const char* LaunchLinkPrefix = "morvith-jav://";
inline constexpr const char* AndroidMarker = "android";
// A token a desktop's document tools add; it and everything after it is not ours.
inline constexpr const char* EndOfArgumentsMarker = "-NSDocumentRevisionsDebugMode";

std::vector<std::string> DefaultStartParameters();

// From the program's arguments, the program's own place first ("android"
// there reads the rest as name-value pairs). Otherwise each token from
// position 1 replaces the default at its position, until a "--" option or a
// launch argument switches to appending every later token;
// EndOfArgumentsMarker ends the scan. Positional tokens past the seventh
// before append mode are ignored.
std::vector<std::string> BuildStartParameters(std::span<const std::string> arguments);

}  // namespace mrth
