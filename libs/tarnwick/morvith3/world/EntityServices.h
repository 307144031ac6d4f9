#pragma once
// What the entity updates and the entity stepping call of the parts of the
// game not built yet: the client script triggers and their active subject,
// the attachment pool, the ignore list, the special-area flag, the chat
// filter, NPC highlights and the world map.
//
// The bodies here are the seam until those parts exist: nobody is ignored. The client's own answer (ClientEntityTriggers) runs the
// trigger scripts and asks its friend, ignore and channel lists; tests
// record the calls and answer for the lists they need.

#include <cstdint>
#include <string_view>

#include "tarnwick/morvith3/world/Coord.h"

namespace mrth::tarnwick {

class Npc;
class PlayerName;

class EntityServices {
public:
    // Trigger numbers of the world updates.
    static constexpr std::int32_t TriggerNpcAdded = 35;
    static constexpr std::int32_t TriggerNpcRemoved = 36;
    static constexpr std::int32_t TriggerPlayerAdded = 41;
    static constexpr std::int32_t TriggerPlayerRemoved = 42;
    static constexpr std::int32_t TriggerPlayerMoved = 49;
    static constexpr std::int32_t TriggerNpcMoved = 50;

    virtual ~EntityServices() = default;

    // The player or NPC the next triggered script reads.
    virtual void setScriptActivePlayer(std::int32_t) {}
    virtual void setScriptActiveNpc(std::int32_t) {}
    virtual void setScriptActiveCoord(const Coord&) {}
    // runTriggerScript (trigger, id, category).
    virtual void runTriggerScript(std::int32_t, std::int32_t, std::int32_t) {}
    // The ignore list holds the name.
    virtual bool isIgnored(const PlayerName&) { return false; }
    // The friend list holds the name.
    virtual bool isFriend(const PlayerName&) { return false; }
    // The name's rank in the joined friend channel; 0 when none is joined
    // or the name is not in it.
    virtual std::int32_t friendChannelRank(const PlayerName&) { return 0; }
    // The chat filter text scripts set; empty: none.
    virtual std::string_view chatFilter() { return {}; }
    // HighlightStore::applyToNpc for a new NPC.
    virtual void applyHighlightToNpc(Npc&) {}
};

}  // namespace mrth::tarnwick
