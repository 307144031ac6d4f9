#pragma once
// Who the local player is, for the lists that mark the local player among
// their members. The game client implements it.

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {

class LocalPlayerNameSource {
public:
    virtual ~LocalPlayerNameSource() = default;
    // The local player's name; the empty name while there is none.
    virtual const PlayerName& getLocalPlayerName() const = 0;
};

}  // namespace mrth::tarnwick
