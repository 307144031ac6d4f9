#pragma once
// What Component::getModel needs beyond the component: the local player's
// head (its appearance lives with the client) and the NPC shown by model
// type 6.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class ModelData;
class SeqType;
struct ModelOverride;

// The unlit head model of an appearance; empty while a part is not ready.
class PlayerHeadSource {
public:
    virtual ~PlayerHeadSource() = default;
    virtual std::shared_ptr<ModelData> getHeadModel() const = 0;
};

struct ComponentModelRequest {
    bool active = false;
    const SeqType* sequence = nullptr;  // none: the model as lit
    std::int32_t frame = 0;
    const PlayerHeadSource* player = nullptr;
    std::int32_t npcId = -1;                 // model type 6: -1 none
    const ModelOverride* npcHead = nullptr;  // model type 6: the NPC's head override
};

// Model type × 65536 + id in 32 bits, sign-extended; an override's id << 20
// OR'ed in.
std::uint64_t componentModelKey(std::int32_t type, std::int32_t id, const ModelOverride* npcHead);

}  // namespace mrth::tarnwick
