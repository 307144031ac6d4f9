#pragma once
// Steps several definition types share when they build model data: loading
// a list of models as one, and the colour and texture replacements.

#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {

class Archive;

// Whether file 0 of the model's group is ready; asking requests it.
bool isModelPartReady(Archive* models, std::int32_t modelId);
// File 0 of the model's group; empty while it is missing (it is then
// requested) or without a model archive.
std::shared_ptr<ModelData> loadModelPart(Archive* models, std::int32_t modelId);

// The models of the list as one: a lone model itself (empty when it did not
// load), more merged in list order (a missing one left out). Empty for an
// empty list.
std::shared_ptr<ModelData> loadModelParts(Archive* models, std::span<const std::int32_t> modelIds);

// The definition's recolour pairs, then its retexture pairs, in order.
template <class Definition>
void applyReplacements(const Definition& definition, ModelData& data) {
    ModelOperations& operations = modelOperations();
    for (std::size_t i = 0; i < definition.m_recolourFrom.size(); ++i)
        operations.recolour(data, definition.m_recolourFrom[i], definition.m_recolourTo[i]);
    for (std::size_t i = 0; i < definition.m_retextureFrom.size(); ++i)
        operations.retexture(data, definition.m_retextureFrom[i], definition.m_retextureTo[i]);
}

}  // namespace mrth::tarnwick
