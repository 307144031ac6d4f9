/*
 * Maps a Steam language name to the game's code by binary search in a small constant table, with
 * names compared byte for byte.
 */
#include "platform/SteamLanguageTable.h"

#include <algorithm>
#include <iterator>

namespace mrth {

namespace {

struct LanguageEntry {
    std::string_view steamName;
    const char* gameCode;
};

// Sorted by Steam name.
constexpr LanguageEntry Languages[] = {
    {"brazilian", "pt"},
    {"english", "en"},
    {"french", "fr"},
    {"german", "de"},
};
// The lookup's binary search relies on this order; an entry added out of place stops the build.
static_assert(std::is_sorted(std::begin(Languages), std::end(Languages),
                             [](const LanguageEntry& a, const LanguageEntry& b) {
                                 return a.steamName < b.steamName;
                             }));

}  // namespace

SteamLanguageTable::SteamLanguageTable(std::uint32_t appId) : m_appId(appId) {
    m_steamLanguage.reserve(SteamLanguageReserveBytes);
    m_gameLanguage.reserve(GameLanguageReserveBytes);
}

const char* SteamLanguageTable::GameLanguageCode(std::string_view steamLanguage) {
    const auto found = std::lower_bound(
        std::begin(Languages), std::end(Languages), steamLanguage,
        [](const LanguageEntry& entry, std::string_view name) { return entry.steamName < name; });
    // The search gives the first name not less than the one asked for, which may be another name:
    // "dutch" lands on "english" and gives null, "spanish" runs past the end, "german" gives "de".
    if (found == std::end(Languages) || found->steamName != steamLanguage) return nullptr;
    return found->gameCode;
}

}  // namespace mrth
