#pragma once
// What the entity updates and the entity stepping call of the rest of the
// game: the client script triggers and their active subject, the friend and
// ignore lists, the friend channel's ranks, the chat filter and NPC
// highlights.
//
// The bodies here run no script and answer for no list: nobody is ignored.
// The client's answer (ClientEntityTriggers) runs the trigger scripts, asks
// its friend, ignore and channel lists and hands new NPCs to the highlight
// store; it keeps the empty chat filter, so every public chat is shown.
// Tests record the calls and answer for the lists they need.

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
