// The object models: stack variants, the inventory model and its lit
// cache, worn and head models for a body type.
#include <array>
#include <vector>

#include "tarnwick/morvith3/config/ModelParts.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {
namespace {

// Only this value selects the B fields below. Every other body type, even an unknown one, falls
// through to the A fields.
constexpr std::int32_t BodyTypeB = 1;

struct WornSelection {
    std::array<std::int32_t, 3> models;
    std::int32_t offset;
};

// Body type 1 gets the B models and B offset. Any other value gets the A models, but the A offset
// goes with body type 0 alone: body type 2 yields the A models with offset 0.
WornSelection wornModels(const ObjType& obj, std::int32_t bodyType) {
    if (bodyType == BodyTypeB)
        return {{obj.m_wornModelB0, obj.m_wornModelB1, obj.m_wornModelB2}, obj.m_wornOffsetB};
    const std::int32_t offset = bodyType == 0 ? obj.m_wornOffsetA : 0;
    return {{obj.m_wornModelA0, obj.m_wornModelA1, obj.m_wornModelA2}, offset};
}

std::array<std::int32_t, 2> headModels(const ObjType& obj, std::int32_t bodyType) {
    if (bodyType == BodyTypeB) return {obj.m_headModelB0, obj.m_headModelB1};
    return {obj.m_headModelA0, obj.m_headModelA1};
}

// An id of -1 marks an empty slot and counts as ready, so a definition that leaves optional slots
// unused is not held back by them.
bool modelReady(std::int32_t modelId) {
    return modelId == -1 || isModelPartReady(objModels().m_archive, modelId);
}

// The model of this object itself (the variant step done).
std::shared_ptr<ModelData> inventoryModel(const ObjType& obj) {
    std::shared_ptr<ModelData> data = loadModelPart(objModels().m_archive, obj.m_modelId);
    if (!data) return nullptr;
    // One axis off the unit scale is enough to resize all three; a definition with unit scales
    // skips the call.
    if (obj.m_resizeX != ModelUnitScale || obj.m_resizeY != ModelUnitScale || obj.m_resizeZ != ModelUnitScale)
        modelOperations().resize(*data, obj.m_resizeX, obj.m_resizeY, obj.m_resizeZ);
    applyReplacements(obj, *data);
    return data;
}

}  // namespace

// Walks every threshold without stopping, so the last match in list order wins, not the largest.
// With thresholds {2, 3, 5, 0} and count 4, indices 0 and 1 match and the id at index 1 is used;
// the 0 entry is skipped. Thresholds and ids are paired by index, so m_countObjIds needs an id for
// every threshold.
std::shared_ptr<const ObjType> ObjType::getStackVariant(std::int32_t count) const {
    if (m_countObjIds.empty() || count <= 1) return shared_from_this();
    std::int32_t candidate = -1;
    for (std::size_t i = 0; i < m_countThresholds.size(); ++i) {
        if (m_countThresholds[i] != 0 && count >= m_countThresholds[i])
            candidate = m_countObjIds[i];
    }
    return candidate == -1 ? shared_from_this() : getObjType(candidate);
}

std::shared_ptr<ModelData> ObjType::getModel(std::int32_t count) const {
    return inventoryModel(*getStackVariant(count));
}

std::shared_ptr<const Model> ObjType::getLitModel(std::int32_t count) const {
    const std::shared_ptr<const ObjType> variant = getStackVariant(count);
    DefCache<const Model>& cache = objModels().m_lit;
    // Keyed by the variant's id, not by this object or the count, so all counts that resolve to
    // one variant share one lit model.
    const std::uint64_t key = definitionKey(variant->m_id);
    if (std::shared_ptr<const Model> found = cache.find(key)) return found;
    const std::shared_ptr<ModelData> data = inventoryModel(*variant);
    // Nothing is cached on failure, so a later call tries to load again.
    if (!data) return nullptr;
    std::shared_ptr<Model> model = modelOperations().light(
        *data, {variant->m_ambient + 64, variant->m_contrast + 768, -50, -10, -50});
    // Set before the insert, because the cache hands the model out as const.
    model->m_boxMargin = 1;
    return cache.insert(std::move(model), key);
}

bool ObjType::isWornModelReady(std::int32_t bodyType) const {
    const WornSelection worn = wornModels(*this, bodyType);
    // An empty first slot means there is nothing to wear. That reads as ready while getWornModel
    // returns null, so callers need a null check even after true.
    if (worn.models[0] == -1) return true;
    for (const std::int32_t modelId : worn.models) {
        if (!modelReady(modelId)) return false;
    }
    return true;
}

std::shared_ptr<ModelData> ObjType::getWornModel(std::int32_t bodyType) const {
    const WornSelection worn = wornModels(*this, bodyType);
    if (worn.models[0] == -1) return nullptr;
    std::vector<std::int32_t> listed{worn.models[0]};
    // The third counts only beside a second.
    if (worn.models[1] != -1) {
        listed.push_back(worn.models[1]);
        if (worn.models[2] != -1) listed.push_back(worn.models[2]);
    }
    std::shared_ptr<ModelData> data = loadModelParts(objModels().m_archive, listed);
    if (!data) return nullptr;
    // The shift comes after the parts are joined, so they all move together by the same amount.
    if (worn.offset != 0) modelOperations().translate(*data, 0, worn.offset, 0);
    applyReplacements(*this, *data);
    return data;
}

bool ObjType::isHeadModelReady(std::int32_t bodyType) const {
    const std::array<std::int32_t, 2> head = headModels(*this, bodyType);
    // The second head slot may be -1, which modelReady accepts; an empty first slot settles the
    // answer alone.
    return head[0] == -1 || (modelReady(head[0]) && modelReady(head[1]));
}

std::shared_ptr<ModelData> ObjType::getHeadModel(std::int32_t bodyType) const {
    const std::array<std::int32_t, 2> head = headModels(*this, bodyType);
    if (head[0] == -1) return nullptr;
    std::vector<std::int32_t> listed{head[0]};
    if (head[1] != -1) listed.push_back(head[1]);
    std::shared_ptr<ModelData> data = loadModelParts(objModels().m_archive, listed);
    if (!data) return nullptr;
    applyReplacements(*this, *data);
    return data;
}

}  // namespace mrth::tarnwick
