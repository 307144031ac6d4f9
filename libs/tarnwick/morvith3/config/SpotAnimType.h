#pragma once
// Spot animations (config group 13, one file per id): a model shown for a
// short time at a place or on an entity, animated by a sequence, scaled,
// turned by quarter turns, lit, with colour and texture replacements.
//
// Record opcodes (byte 1, short 2 unsigned):
//   1: modelId (2)   2: sequenceId (2)   4: scaleXZ (2)   5: scaleY (2)
//   6: rotation (2, degrees)   7: ambient (1)   8: contrast (1)
//   40: recolours, 41: retextures: count (1), count × (from (2), to (2))
// Other opcodes carry nothing.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class SpotAnimType {
public:
    static constexpr const char* TypeName = "spot animation";

    std::int32_t m_id = -1;
    std::int32_t m_modelId = 0;
    std::int32_t m_sequenceId = -1;  // -1: not animated
    std::vector<std::uint16_t> m_recolourFrom;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureFrom;
    std::vector<std::uint16_t> m_retextureTo;
    std::int32_t m_scaleXZ = 128;
    std::int32_t m_scaleY = 128;
    std::int32_t m_rotation = 0;  // only 90, 180 and 270 turn the model
    std::int32_t m_ambient = 0;
    std::int32_t m_contrast = 0;

    bool decodeOpcode(int opcode, Buffer& buffer);
    void setId(std::int32_t id) { m_id = id; }
    friend bool operator==(const SpotAnimType&, const SpotAnimType&) = default;

    // The lit model at frame of the sequence (-1: unanimated), scaled and
    // turned, in the shared spot-animation work model: valid until the next
    // such call. Empty while the model file is missing (nothing cached).
    std::shared_ptr<Model> getModel(std::int32_t frame) const;
};

// Never empty: an id without a file has its id, model 0 and no sequence.
std::shared_ptr<const SpotAnimType> getSpotAnimType(std::int32_t id);
void setSpotAnimTypeArchives(Archive* config, Archive* models);
DefinitionStore<SpotAnimType>& spotAnimTypeStore();

// The model archive and the lit-model cache (30 entries, by spot animation
// id). Setting the archives empties it.
struct SpotAnimModels {
    Archive* m_archive = nullptr;
    DefCache<const Model> m_lit{30, 31};
};
SpotAnimModels& spotAnimModels();

}  // namespace mrth::tarnwick
