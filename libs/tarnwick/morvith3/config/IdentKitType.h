#pragma once
// Identity kits (config group 3, one file per id): one choosable piece of a
// player's body, its models, colour and texture replacements and up to five
// head models.
//
// Record opcodes (byte 1, short 2 unsigned):
//   1: bodyPart (1)   2: models: count (1), count ids (2)   3: nonSelectable
//   40: recolours, 41: retextures: count (1), count × (from (2), to (2))
//   60-64: headModels[opcode - 60] (2)   65-69: 2 bytes, unused
// Other opcodes carry nothing. Model ids are kept as read (65535 too).
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class IdentKitType {
public:
    static constexpr const char* TypeName = "identity kit";
    static constexpr std::size_t HeadModels = 5;

    std::int32_t m_bodyPart = -1;
    std::vector<std::int32_t> m_models;
    std::vector<std::uint16_t> m_recolourFrom;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureFrom;
    std::vector<std::uint16_t> m_retextureTo;
    std::array<std::int32_t, HeadModels> m_headModels{-1, -1, -1, -1, -1};
    bool m_nonSelectable = false;

    bool decodeOpcode(int opcode, Buffer& buffer);
    friend bool operator==(const IdentKitType&, const IdentKitType&) = default;

    // Whether every listed model file is ready; each one is asked for, so
    // every missing one is requested. True for none.
    bool isModelReady() const;
    bool isHeadModelReady() const;
    // The models merged in order (a lone one used itself), recoloured and
    // retextured. Empty without models, and for a lone model that is not
    // available.
    std::shared_ptr<ModelData> getModel() const;
    // The head models always merged (a model without faces when there are
    // none), recoloured and retextured.
    std::shared_ptr<ModelData> getHeadModel() const;
};

// Never empty.
std::shared_ptr<const IdentKitType> getIdentKitType(std::int32_t id);
// Also sets identKitCount from the config archive's index.
void setIdentKitTypeArchives(Archive* config, Archive* models);
DefinitionStore<IdentKitType>& identKitTypeStore();
// The file slots of group 3, or -1 when the index has no such group.
std::int32_t identKitCount();

}  // namespace mrth::tarnwick
