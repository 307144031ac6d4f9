/*
 * Loads model data through the shared model operations, one model or a list merged into one, and
 * treats an absent archive as nothing ready and nothing loaded.
 */
#include "tarnwick/morvith3/config/ModelParts.h"

#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {

bool isModelPartReady(Archive* models, std::int32_t modelId) {
    return models != nullptr && models->isFileReady(modelId, 0);
}

std::shared_ptr<ModelData> loadModelPart(Archive* models, std::int32_t modelId) {
    if (models == nullptr) return nullptr;
    return modelOperations().loadModelData(*models, modelId);
}

std::shared_ptr<ModelData> loadModelParts(Archive* models, std::span<const std::int32_t> modelIds) {
    // front() below needs at least one id.
    if (modelIds.empty()) return nullptr;
    std::shared_ptr<ModelData> first = loadModelPart(models, modelIds.front());
    if (modelIds.size() == 1) return first;
    // A part that failed to load stays in the list as a null pointer; leaving it out is up to
    // merge.
    std::vector<std::shared_ptr<const ModelData>> parts{std::move(first)};
    for (std::size_t i = 1; i < modelIds.size(); ++i)
        parts.push_back(loadModelPart(models, modelIds[i]));
    return modelOperations().merge(parts);
}

}  // namespace mrth::tarnwick
