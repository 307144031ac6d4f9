#pragma once
// The 500-face model of the model-drawing benchmarks.

#include <algorithm>
#include <memory>
#include <string>

#include "cachebuilder/ModelRecord.h"
#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace mrth::bench {

// A 25 x 10 grid of cells (500 faces, with priorities and alphas), lit and
// centred on its origin; null when it does not decode.
inline std::shared_ptr<tarnwick::Model> LitGridModel() {
    std::string error;
    const auto data = tarnwick::ModelData::decode(
        test::EncodeModel(test::GridModelRecord(25, 10), test::ModelFormat::Ff), error);
    if (!data) return nullptr;
    auto model = data->light(64, 768, -50, -10, -50);
    const auto [minX, maxX] = std::minmax_element(model->m_vertexX.begin(),
                                                  model->m_vertexX.begin() + model->m_vertexCount);
    const auto [minZ, maxZ] = std::minmax_element(model->m_vertexZ.begin(),
                                                  model->m_vertexZ.begin() + model->m_vertexCount);
    model->translate(-(*minX + *maxX) / 2, 0, -(*minZ + *maxZ) / 2);
    model->resetBounds();
    return model;
}

}  // namespace mrth::bench
