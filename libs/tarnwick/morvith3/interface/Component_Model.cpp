// A component's model (types 1 to 6), lit once and kept in its cache;
// animation applies to a copy.
#include <utility>

#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/interface/ComponentModels.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t ModelAmbient = 64;
constexpr std::int32_t ModelContrast = 768;
// Type 4 models are always asked for with this one amount, so the cache key needs no quantity.
constexpr std::int32_t ObjectStackAmount = 10;

}  // namespace

// Type and id are packed as type * 65536 + id, and a head override's m_id is merged in from bit 20
// up. Type 6 with id 10 and override 3 gives 393226 | 3145728 = 3538954; without an override the
// key stays 393226.
std::uint64_t componentModelKey(std::int32_t type, std::int32_t id, const ModelOverride* npcHead) {
    const auto packed = static_cast<std::int32_t>(static_cast<std::uint32_t>(type) * 65536u +
                                                  static_cast<std::uint32_t>(id));
    auto key = static_cast<std::uint64_t>(static_cast<std::int64_t>(packed));
    if (npcHead != nullptr)
        key |= static_cast<std::uint64_t>(static_cast<std::int64_t>(npcHead->m_id)) << 20;
    return key;
}

// A refused request returns null with ready still true. Null with ready false means the model data
// could not be had; nothing was cached, so a later call tries again.
std::shared_ptr<const Model> Component::getModel(const ComponentModelRequest& request,
                                                 bool& ready) const {
    ready = true;
    const std::int32_t type = request.active ? activeModelType : modelType;
    std::int32_t id = request.active ? activeModelId : modelId;
    if (type == 6) {
        if (request.npcId < 0) return nullptr;
        id = request.npcId;
    }
    // Types 1 to 4 and 6 pass, so the switch's default case stands for type 4.
    if (type < 1 || type > 6 || type == 5 || (type == 1 && id < 0)) return nullptr;
    const ModelOverride* npcHead = type == 6 ? request.npcHead : nullptr;

    const std::uint64_t key = componentModelKey(type, id, npcHead);
    std::shared_ptr<Model> model = componentModelCache().find(key);
    if (!model) {
        std::int32_t ambient = ModelAmbient;
        std::int32_t contrast = ModelContrast;
        std::shared_ptr<ModelData> data;
        switch (type) {
            case 1:
                if (Archive* models = componentGraphicsModelArchive())
                    data = modelOperations().loadModelData(*models, id);
                break;
            case 2:
            case 6:
                if (const auto npc = getNpcType(id)) data = npc->getHeadModel(npcHead);
                break;
            case 3:
                if (request.player != nullptr) data = request.player->getHeadModel();
                break;
            default:
                if (const auto object = getObjType(id)) {
                    data = object->getModel(ObjectStackAmount);
                    ambient += object->m_ambient;
                    contrast += object->m_contrast;
                }
                break;
        }
        if (!data) {
            ready = false;
            return nullptr;
        }
        // Only type 4 shifts the light, and by values that belong to the object, so one lit model
        // per key is enough: an object with m_ambient 10 is lit at 74.
        model = componentModelCache().put(
            key, modelOperations().light(*data, Lighting{ambient, contrast, -50, -10, -50}));
    }
    // The animated result is not put in the cache, so the next frame starts again from the
    // unanimated model.
    if (request.sequence != nullptr && model)
        return request.sequence->animateModelTwoFrames(*model, request.frame);
    return model;
}

}  // namespace mrth::tarnwick
