// The location model builders: model data per model id, shaped and lit
// models per (id, shape, rotation).
#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ModelParts.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t WallDecorationShape = 4;
// Model ids are decoded as unsigned shorts, so plain keys end at 65535 and mirrored ones start at
// 65536. Model 7 is cached under 7 and, mirrored, under 65543, without a clash.
constexpr std::int32_t MirroredKeyOffset = 65536;

bool modelFileReady(std::int32_t modelId) {
    return isModelPartReady(locModels().m_archive, modelId);
}

// The model data of one model id, mirrored or not, from the 500-entry
// cache; loaded and cached on a miss. Empty (nothing cached) when missing.
std::shared_ptr<const ModelData> rawModel(std::int32_t modelId, bool mirror) {
    LocModels& models = locModels();
    const std::uint64_t key = definitionKey(modelId + (mirror ? MirroredKeyOffset : 0));
    if (std::shared_ptr<const ModelData> found = models.m_data.find(key)) return found;
    if (models.m_archive == nullptr) return nullptr;
    ModelOperations& operations = modelOperations();
    std::shared_ptr<ModelData> loaded = operations.loadModelData(*models.m_archive, modelId);
    if (!loaded) return nullptr;
    // Mirrored before it enters the cache, while this is still the sole holder; from then on the
    // data are shared and const.
    if (mirror) operations.mirror(*loaded);
    return models.m_data.insert(std::move(loaded), key);
}

// A contrast byte of 10 is held as 50 and gives 50 × 5 + 768 = 1018; an ambient byte of -10 gives
// 54.
Lighting lightingOf(const LocType& loc) {
    // contrast already holds 5 × the byte; the terms are taken as they stand.
    return {loc.m_ambient + 64, loc.m_contrast * 5 + 768, -50, -10, -50};
}

GroundPlacement placement(const LocType& loc, std::int32_t plane, std::int32_t x,
                          std::int32_t height, std::int32_t y) {
    return {plane, x, height, y, loc.m_contourGround};
}

}  // namespace

LocModels& locModels() {
    static LocModels models;
    return models;
}

void clearLocModelDataCache() {
    locModels().m_data.clear();
}

bool LocType::isModelReady(std::int32_t shape) const {
    if (!m_modelShapes.empty()) {
        // Tests the first entry with this shape, the same one loadModelData picks. An unlisted
        // shape reports ready, as there is no file to wait for, although loadModelData then
        // returns nothing.
        for (std::size_t i = 0; i < m_modelShapes.size(); ++i) {
            if (m_modelShapes[i] == shape) return modelFileReady(m_modelIds[i]);
        }
        return true;
    }
    // Without shapes only the centrepiece can be built, and it merges all the models, so each file
    // has to be there.
    return shape != CentrepieceShape || areModelsReady();
}

bool LocType::areModelsReady() const {
    for (const std::int32_t modelId : m_modelIds) {
        if (!modelFileReady(modelId)) return false;
    }
    return true;
}

// Picks or merges the base data, copies them, then turns, recolours, scales and moves the copy in
// that order. The base may be the cached object itself, so every change has to go to the copy.
std::shared_ptr<ModelData> LocType::loadModelData(std::int32_t shape, std::int32_t rotation) const {
    ModelOperations& operations = modelOperations();
    std::shared_ptr<const ModelData> base;
    if (!m_modelShapes.empty()) {
        std::size_t index = 0;
        while (index < m_modelShapes.size() && m_modelShapes[index] != shape) ++index;
        if (index == m_modelShapes.size()) return nullptr;
        // The two mirrorings cancel out: rotation 5 on a mirrored location loads the plain model,
        // and the switch below then gives it one quarter turn.
        base = rawModel(m_modelIds[index], (rotation > 3) != m_mirrored);
        if (!base) return nullptr;
    } else {
        if (shape != CentrepieceShape || m_modelIds.empty()) return nullptr;
        std::vector<std::shared_ptr<const ModelData>> parts;
        parts.reserve(m_modelIds.size());
        for (const std::int32_t modelId : m_modelIds) {
            // Mirroring comes from the definition alone here; a rotation above 3 adds none. The
            // list holds shared pointers, so a part stays alive even if loading a later one pushes
            // it out of the cache.
            parts.push_back(rawModel(modelId, m_mirrored));
            if (!parts.back()) return nullptr;
        }
        base = parts.size() == 1 ? parts.front() : operations.merge(parts);
    }

    const bool unscaled =
        m_modelSizeX == ModelUnitScale && m_modelHeight == ModelUnitScale && m_modelSizeY == ModelUnitScale;
    const bool unmoved = m_offsetX == 0 && m_offsetHeight == 0 && m_offsetY == 0;
    // Share what this location leaves alone; the cached data never change.
    const ModelDataSharing sharing{.vertices = rotation == 0 && unscaled && unmoved,
                                   .colours = m_recolourFrom.empty(),
                                   .textures = m_retextureFrom.empty(),
                                   .alpha = true};
    // The steps below write to this copy, so the arrays they change must be its own. Vertices are
    // shared only at rotation 0 exactly, not whenever rotation & 3 is 0: a wall decoration at
    // rotation 4 gets no quarter turn but is still turned by 45 degrees.
    std::shared_ptr<ModelData> data = operations.copy(*base, sharing);

    // Done before the quarter turns so that the shift swings round with the model; applied after
    // them, it would push in the same direction for all four orientations.
    if (shape == WallDecorationShape && rotation > 3) {
        operations.rotateY45(*data);
        operations.translate(*data, 45, 0, -45);
    }
    switch (rotation & 3) {
        case 1:
            operations.rotateY90(*data);
            break;
        case 2:
            operations.rotateY180(*data);
            break;
        case 3:
            operations.rotateY270(*data);
            break;
        default:
            break;
    }
    applyReplacements(*this, *data);
    // Scaling follows the turn, so the sizes apply to the axes of the turned model. The offsets
    // come last and are therefore not scaled.
    if (!unscaled) operations.resize(*data, m_modelSizeX, m_modelHeight, m_modelSizeY);
    if (!unmoved) operations.translate(*data, m_offsetX, m_offsetHeight, m_offsetY);
    return data;
}

std::uint64_t LocType::modelKey(std::int32_t shape, std::int32_t rotation) const {
    // Computed in 32 bits, as the cache keys have always been.
    const auto key = static_cast<std::uint32_t>(m_id) * 1024u +
                     (m_modelShapes.empty() ? 0u : static_cast<std::uint32_t>(shape) * 8u) +
                     static_cast<std::uint32_t>(rotation);
    // Location 2, shape 10, rotation 3 gives 2048 + 80 + 3 = 2131. Rotation takes the low three
    // bits and shapes below 128 stay under the 1024 step between ids.
    return definitionKey(static_cast<std::int32_t>(key));
}

// The cache keeps the flat model, because its key has no tile in it; bending to the ground is done
// on a copy for each call.
LocRenderable LocType::buildModel(std::int32_t shape, std::int32_t rotation, std::int32_t plane,
                                  std::int32_t x, std::int32_t height, std::int32_t y) const {
    ModelOperations& operations = modelOperations();
    DefCache<const LocRenderable>& cache = locModels().m_shaped;
    const std::uint64_t key = modelKey(shape, rotation);
    std::shared_ptr<const LocRenderable> cached = cache.find(key);
    if (!cached) {
        std::shared_ptr<ModelData> data = loadModelData(shape, rotation);
        // A missing model is not cached, so a later call tries again.
        if (!data) return {};
        const Lighting lighting = lightingOf(*this);
        auto built = std::make_shared<LocRenderable>();
        if (m_unlitModel) {
            // Unlit data carry their light terms and normals along, so that they can be lit later
            // without the definition.
            data->m_ambient = static_cast<std::int16_t>(lighting.ambient);
            data->m_contrast = static_cast<std::int16_t>(lighting.contrast);
            operations.calculateNormals(*data);
            built->m_data = std::move(data);
        } else {
            built->m_model = operations.light(*data, lighting);
        }
        cached = cache.insert(std::move(built), key);
    }

    // Copies the two pointers, so replacing them below leaves the cached entry untouched.
    LocRenderable result = *cached;
    // Callers may hide faces of unlit data: never the cached one.
    if (result.m_data) result.m_data = operations.copyWithOwnRenderTypes(*result.m_data);
    if (m_contourGround >= 0) {
        const GroundPlacement at = placement(*this, plane, x, height, y);
        if (result.m_model) result.m_model = operations.copyContouredToGround(*result.m_model, at);
        if (result.m_data) result.m_data = operations.copyContouredToGround(*result.m_data, at);
    }
    return result;
}

// Lights the data whatever unlitModel says, and keeps the result apart from the models of
// buildModel, though under the same key.
std::shared_ptr<const Model> LocType::cachedLitModel(std::int32_t shape,
                                                     std::int32_t rotation) const {
    DefCache<const Model>& cache = locModels().m_lit;
    const std::uint64_t key = modelKey(shape, rotation);
    if (std::shared_ptr<const Model> found = cache.find(key)) return found;
    const std::shared_ptr<ModelData> data = loadModelData(shape, rotation);
    if (!data) return nullptr;
    return cache.insert(modelOperations().light(*data, lightingOf(*this)), key);
}

std::shared_ptr<const Model> LocType::getModel(std::int32_t shape, std::int32_t rotation,
                                               std::int32_t plane, std::int32_t x,
                                               std::int32_t height, std::int32_t y) const {
    std::shared_ptr<const Model> model = cachedLitModel(shape, rotation);
    // Without contouring, callers get the cached model itself, shared with every other placement
    // of the same key.
    if (!model || m_contourGround < 0) return model;
    return modelOperations().copyContouredToGround(*model, placement(*this, plane, x, height, y));
}

std::shared_ptr<const Model> LocType::getAnimatedModel(std::int32_t shape, std::int32_t rotation,
                                                       std::int32_t plane, std::int32_t x,
                                                       std::int32_t height, std::int32_t y,
                                                       const SeqType* sequence,
                                                       std::int32_t frame) const {
    const std::shared_ptr<const Model> model = cachedLitModel(shape, rotation);
    if (!model) return nullptr;
    ModelOperations& operations = modelOperations();
    std::shared_ptr<Model> inHand;
    if (sequence != nullptr) {
        // The cached model has already been turned, so the rotation is passed along for the frame
        // to be applied in the same orientation.
        inHand = sequence->animateModelOriented(*model, frame, rotation);
    } else if (m_contourGround == -1) {
        return model;
    } else {
        // With no sequence but ground to follow, the model is first brought into the shared work
        // model, because contourGround below changes its argument in place and the cached model
        // must stay flat.
        inHand = operations.toSharedSequenceModel(*model, AlphaSharing::Shared);
    }
    // Bending comes after the animation, so it works on the vertices as the frame has placed them.
    if (m_contourGround >= 0)
        operations.contourGround(*inHand, placement(*this, plane, x, height, y));
    return inHand;
}

}  // namespace mrth::tarnwick
