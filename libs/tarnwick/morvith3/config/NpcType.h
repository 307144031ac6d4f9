#pragma once
// Character definitions (config group 9, one file per id), the multi-
// character rule and the body and head model builders.
//
// Record opcodes (byte 1, short 2 unsigned, int 4, text 0-terminated CP1252):
//   1: count (1), count modelIds (2)     2: name      12: size (1)
//   13: standSequence (2)    14: walkSequences[0] (2)
//   15, 16: turnSequences[0], [1] (2)    17: walkSequences[0..3] (4 × 2)
//   18: category (2)         30-34: actions ("Hidden" in any case reads empty)
//   40: recolours, 41: retextures: count (1), count × (from (2), to (2))
//   60: count (1), count headModelIds (2)   93: showOnMinimap false
//   95: combatLevel (2)      97: widthScale (2)      98: heightScale (2)
//   99: renderPriority       100: ambient (signed 1) 101: contrast (signed 1, × 5)
//   102: head icons: mask (1); for each slot up to its highest set bit, when
//        the bit is set an archive id (smart int) and a sprite index (a byte
//        below 128 minus 1, else a short minus 32769), else -1 and -1
//   103: turnSpeed (2)       106: transforms (MultiTarget.h)
//   107: interactable false  109: flag109 false     111: follower
//   114: runSequences[0] (2) 115: runSequences[0..3] (4 × 2)
//   116: altSequences[0] (2) 117: altSequences[0..3] (4 × 2)
//   118: transforms with a default      249: params
// Other opcodes carry nothing. Sequence ids are kept as read (65535 too).
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/MultiTarget.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;
class SeqType;
struct ModelOverride;

class NpcType : public std::enable_shared_from_this<NpcType> {
public:
    static constexpr const char* TypeName = "character";

    std::int32_t m_id = 0;
    std::string m_name;
    std::int32_t m_size = 1;
    std::vector<std::int32_t> m_modelIds;
    std::vector<std::int32_t> m_headModelIds;
    std::int32_t m_standSequence = -1;
    std::array<std::int32_t, 2> m_turnSequences{-1, -1};
    std::array<std::int32_t, 4> m_walkSequences{-1, -1, -1, -1};
    std::array<std::int32_t, 4> m_runSequences{-1, -1, -1, -1};
    std::array<std::int32_t, 4> m_altSequences{-1, -1, -1, -1};
    std::int32_t m_category = -1;
    std::vector<std::uint16_t> m_recolourFrom;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureFrom;
    std::vector<std::uint16_t> m_retextureTo;
    std::array<std::string, 5> m_actions;
    bool m_showOnMinimap = true;
    std::int32_t m_combatLevel = -1;
    std::int32_t m_widthScale = 128;
    std::int32_t m_heightScale = 128;
    bool m_renderPriority = false;
    std::int32_t m_ambient = 0;
    std::int32_t m_contrast = 0;  // 5 × the byte read
    std::int32_t m_turnSpeed = 32;
    MultiTarget m_transforms;
    bool m_interactable = true;
    bool m_flag109 = true;
    bool m_follower = false;
    ParamMap m_params;
    std::vector<std::int32_t> m_headIconArchiveIds;
    std::vector<std::int32_t> m_headIconSpriteIndexes;

    bool decodeOpcode(int opcode, Buffer& buffer);
    void setId(std::int32_t id) { m_id = id; }

    // The target the variables select; empty when it is -1 or there are no
    // transforms.
    std::shared_ptr<const NpcType> getMultiNpc() const;
    // The target when there is one, else this character.
    std::shared_ptr<const NpcType> resolveMultiNpc() const;
    std::shared_ptr<const NpcType> resolveMultiNpcAt(std::int32_t index) const;
    // True without transforms; else whether the selected target is not -1.
    bool isTransformVisible() const;
    // -1 for a slot the definition does not have.
    std::int32_t getHeadIconArchive(std::int32_t slot) const;

    std::int32_t getIntParam(std::int32_t key, std::int32_t defaultValue) const {
        return m_params.getInt(key, defaultValue);
    }
    std::string getStringParam(std::int32_t key, std::string_view defaultValue) const {
        return m_params.getString(key, defaultValue);
    }

    // The lit body model animated by the sequences (either may be null) in a
    // shared work model, scaled. Empty while a model file is missing, and
    // for a multi-character without a target.
    std::shared_ptr<Model> getModel(const SeqType* primary, std::int32_t primaryFrame,
                                    const SeqType* secondary, std::int32_t secondaryFrame,
                                    const ModelOverride* override) const;
    // The unlit head model, uncached.
    std::shared_ptr<ModelData> getHeadModel(const ModelOverride* override) const;
    // The models of the list (or of the override's), merged and recoloured;
    // empty until every listed model file is ready.
    std::shared_ptr<ModelData> loadModelData(const std::vector<std::int32_t>& modelIds,
                                             const ModelOverride* override) const;
};

// Never empty: a character without a file has its id and the defaults.
std::shared_ptr<const NpcType> getNpcType(std::int32_t id);
void setNpcTypeArchives(Archive* config, Archive* models);
DefinitionStore<NpcType>& npcTypeStore();

// The model archive of the builders and the lit-model cache (64 entries,
// keyed by id | override id << 16). Setting the archives empties it.
struct NpcModels {
    Archive* m_archive = nullptr;
    DefCache<const Model> m_lit{64, 61};
};
NpcModels& npcModels();

}  // namespace mrth::tarnwick
