#pragma once
// Location definitions (config group 6, one file per location id): walls,
// decorations and the larger pieces of scenery, with the three model
// builders and their caches.
//
// Record opcodes (byte 1, short 2 unsigned, int 4, text 0-terminated CP1252):
//   1: count (1), then count × (model id (2), shape (1)); nothing when 0.
//      A second list is skipped unless the client runs in low memory.
//   2: name                    5: count (1), count model ids (2); as 1, no shapes
//   14: sizeX (1)              15: sizeY (1)
//   17: collisionType 0, blocksProjectiles false    18: blocksProjectiles false
//   19: interactive (1)        21: contourGround 0   22: unlitModel
//   23: occludes               24: animationId (2, 65535 = -1)
//   27: collisionType 1        28: decorOffset (1)   29: ambient (signed 1)
//   30-34: actions (text; "Hidden" in any case is stored empty)
//   39: contrast (signed 1, × 5)
//   40: recolours, 41: retextures: count (1), count × (from (2), to (2))
//   61: category (2)           62: mirrored          64: castsShadow false
//   65-67: modelSizeX, modelHeight, modelSizeY (2)   68: mapSceneId (2)
//   69: accessMask (1)         70-72: offsetX, offsetHeight, offsetY (signed 2)
//   73: flag73                 74: nonSolid          75: tagBit (1)
//   77: transforms (MultiTarget.h)   92: transforms with a default
//   78: ambientSoundId (2), ambientSoundRange (1)
//   79: ambientSoundValueA (2), ambientSoundValueB (2), ambientSoundRange (1),
//       count (1), count ambientSoundIds (2)
//   81: contourGround (1, × 256)     82: mapElementId (2)
//   89: animationStartFlag false     249: params
// Other opcodes carry nothing.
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

// What buildModel hands out: a lit model, or model data the location keeps
// unlit. Both empty when the model is missing.
struct LocRenderable {
    std::shared_ptr<const Model> m_model;
    std::shared_ptr<const ModelData> m_data;

    explicit operator bool() const { return m_model != nullptr || m_data != nullptr; }
};

class LocType : public std::enable_shared_from_this<LocType> {
public:
    static constexpr const char* TypeName = "location";
    static constexpr std::int32_t NoShape = -1;
    static constexpr std::int32_t CentrepieceShape = 10;

    std::int32_t m_id = 0;
    std::vector<std::int32_t> m_modelIds;
    std::vector<std::int32_t> m_modelShapes;  // empty: the models carry no shapes
    std::string m_name;
    std::vector<std::uint16_t> m_recolourFrom;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureFrom;
    std::vector<std::uint16_t> m_retextureTo;
    std::int32_t m_sizeX = 1;
    std::int32_t m_sizeY = 1;
    std::int32_t m_collisionType = 2;
    bool m_blocksProjectiles = true;
    std::int32_t m_interactive = -1;
    std::int32_t m_contourGround = -1;
    bool m_unlitModel = false;
    bool m_occludes = false;
    std::int32_t m_animationId = -1;
    std::int32_t m_decorOffset = 16;
    std::int32_t m_ambient = 0;
    std::int32_t m_contrast = 0;  // 5 × the byte read
    std::array<std::string, 5> m_actions;
    std::int32_t m_mapElementId = -1;
    std::int32_t m_mapSceneId = -1;
    std::int32_t m_category = -1;
    bool m_mirrored = false;
    bool m_castsShadow = true;
    std::int32_t m_modelSizeX = 128;
    std::int32_t m_modelHeight = 128;
    std::int32_t m_modelSizeY = 128;
    std::int32_t m_offsetX = 0;
    std::int32_t m_offsetHeight = 0;
    std::int32_t m_offsetY = 0;
    std::int32_t m_accessMask = 0;
    bool m_flag73 = false;
    bool m_nonSolid = false;
    std::int32_t m_tagBit = -1;
    MultiTarget m_transforms;
    std::int32_t m_ambientSoundId = -1;
    std::int32_t m_ambientSoundRange = 0;
    std::int32_t m_ambientSoundValueA = 0;
    std::int32_t m_ambientSoundValueB = 0;
    std::vector<std::int32_t> m_ambientSoundIds;
    bool m_animationStartFlag = true;
    ParamMap m_params;

    bool decodeOpcode(int opcode, Buffer& buffer);
    void setId(std::int32_t id) { m_id = id; }
    // interactive and tagBit from the record, then nonSolid.
    void postProcess();

    // The target the variables select; empty when it is -1 or there are no
    // transforms.
    std::shared_ptr<const LocType> getMultiLoc() const;
    // The target when there is one, else this location.
    std::shared_ptr<const LocType> resolveMultiLoc() const;
    std::shared_ptr<const LocType> resolveMultiLocAt(std::int32_t index) const;
    bool hasAmbientSound() const;

    std::int32_t getIntParam(std::int32_t key, std::int32_t defaultValue) const {
        return m_params.getInt(key, defaultValue);
    }
    std::string getStringParam(std::int32_t key, std::string_view defaultValue) const {
        return m_params.getString(key, defaultValue);
    }

    // Whether the model files are in the model archive.
    bool isModelReady(std::int32_t shape) const;
    bool areModelsReady() const;

    // The shaped model data (rotation 0-7: quarter turns, above 3 mirrored);
    // a new copy the caller may change. Empty when a model is missing.
    std::shared_ptr<ModelData> loadModelData(std::int32_t shape, std::int32_t rotation) const;
    // Lit, or unlit when unlitModel (then a copy with its own render types), bent
    // to the ground when contourGround >= 0.
    LocRenderable buildModel(std::int32_t shape, std::int32_t rotation, std::int32_t plane,
                             std::int32_t x, std::int32_t height, std::int32_t y) const;
    // The cached lit model, or a copy bent to the ground.
    std::shared_ptr<const Model> getModel(std::int32_t shape, std::int32_t rotation,
                                          std::int32_t plane, std::int32_t x, std::int32_t height,
                                          std::int32_t y) const;
    // The lit model with frame of sequence applied (the sequence may be
    // null). Animated or bent results are the shared sequence work model,
    // valid until the next animate call.
    std::shared_ptr<const Model> getAnimatedModel(std::int32_t shape, std::int32_t rotation,
                                                  std::int32_t plane, std::int32_t x,
                                                  std::int32_t height, std::int32_t y,
                                                  const SeqType* sequence,
                                                  std::int32_t frame) const;

private:
    // The key of the shaped and lit model caches.
    std::uint64_t modelKey(std::int32_t shape, std::int32_t rotation) const;
    std::shared_ptr<const Model> cachedLitModel(std::int32_t shape, std::int32_t rotation) const;
};

// Never empty: a location without a file has its id and the defaults. The
// pointer stays valid whatever the cache does afterwards.
std::shared_ptr<const LocType> getLocType(std::int32_t id);
// The config archive of getLocType, the model archive of the builders and
// the client's low-memory flag.
void setLocTypeArchives(Archive* config, Archive* models, bool lowMemory);
DefinitionStore<LocType>& locTypeStore();

// The model archive of the builders and their caches. Setting the archives
// empties the caches.
struct LocModels {
    Archive* m_archive = nullptr;
    DefCache<const ModelData> m_data{500, 467};        // by model id, + 65536 mirrored
    DefCache<const LocRenderable> m_shaped{128, 127};  // buildModel
    DefCache<const Model> m_lit{128, 127};             // getModel, getAnimatedModel
};
LocModels& locModels();
// The region builder empties the model-data cache after each region.
void clearLocModelDataCache();

}  // namespace mrth::tarnwick
