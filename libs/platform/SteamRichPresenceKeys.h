#pragma once
// The rich-presence keys the client may set, by id.

#include <cstdint>
#include <utility>
#include <vector>

namespace mrth {

class SteamRichPresenceKeys {
public:
    enum Id : std::int32_t {
        Status = 0,
        SteamDisplay = 1,
        StatusWithId = 2,
        StatusWithoutId = 3,
        GameStatus = 4,
        PresenceId = 5,
        World = 6,
        Lobby = 7,
    };

    SteamRichPresenceKeys();

    // The key text; null for an id not in the table.
    const char* Key(std::int32_t id) const;
    std::size_t Count() const { return m_keys.size(); }

private:
    std::vector<std::pair<std::int32_t, const char*>> m_keys;  // sorted by id
};

}  // namespace mrth
