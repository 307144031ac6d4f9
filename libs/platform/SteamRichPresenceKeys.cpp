/*
 * Looks up presence key texts by id with a binary search over a list filled once at construction.
 */
#include "platform/SteamRichPresenceKeys.h"

#include <algorithm>

namespace mrth {

// Entries must stay in ascending id order, because Key searches by halves: 5 finds "id", while 8
// runs past the end and gives null.
SteamRichPresenceKeys::SteamRichPresenceKeys()
    : m_keys{{Status, "status"},
             {SteamDisplay, "steam_display"},
             {StatusWithId, "#StatusWithID"},
             {StatusWithoutId, "#StatusWithoutID"},
             {GameStatus, "gamestatus"},
             {PresenceId, "id"},
             {World, "World"},
             {Lobby, "Lobby"}} {}

const char* SteamRichPresenceKeys::Key(std::int32_t id) const {
    const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), id,
                                        [](const std::pair<std::int32_t, const char*>& entry,
                                           std::int32_t wanted) { return entry.first < wanted; });
    if (found == m_keys.end() || found->first != id) return nullptr;
    return found->second;
}

}  // namespace mrth
