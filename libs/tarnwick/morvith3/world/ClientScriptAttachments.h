#pragma once
// The client's side of ops 7200-7299 and 6600-6699: its tile slot grid,
// the key maps of its NPCs and players, the loaded region and the op
// functions of the world map and the minimap.
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/script/ScriptAttachmentServices.h"

namespace mrth::tarnwick {

class Actor;
class Client;

class ClientScriptAttachments final : public ScriptAttachmentServices {
public:
    explicit ClientScriptAttachments(Client& client) : m_client(client) {}

    TileSlotGrid* tileSlotGrid() override;
    bool hasActor(ActorKind kind, std::int32_t index) const override;
    std::int32_t findActorSlot(ActorKind kind, std::int32_t index, std::int32_t key) const override;
    void setActorSlot(ActorKind kind, std::int32_t index, std::int32_t key,
                      std::int32_t slot) override;
    void removeActorSlot(ActorKind kind, std::int32_t index, std::int32_t key) override;
    bool toLocalTile(std::int32_t coord, std::int32_t& level, std::int32_t& x,
                     std::int32_t& y) const override;
    bool worldMapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override;
    bool minimapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override;

private:
    Actor* actor(ActorKind kind, std::int32_t index) const;

    Client& m_client;
};

}  // namespace mrth::tarnwick
