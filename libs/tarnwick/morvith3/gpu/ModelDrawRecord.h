#pragma once
// One model as the main thread draws it: its geometry, and per face the
// three vertex templates with colour and alpha already baked in (positions
// and texture coordinates are written per draw). Made on the logic thread
// (ModelDrawCache::store), moved to the main thread's cache at the batch
// build; its arrays are moved, never copied.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/gpu/SceneVertex.h"

namespace mrth::tarnwick {

struct ModelDrawRecord {
    // Hidden faces carry this in all three vertex indices.
    static constexpr std::int32_t HiddenFace = -2;

    std::int32_t modelId = 0;
    std::uint32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t textureCoordinateCount = 0;
    // faceCount x 3; never shrinks when the record is refilled.
    std::vector<SceneVertex> templates;
    std::vector<std::int32_t> vertexX;
    std::vector<std::int32_t> vertexY;
    std::vector<std::int32_t> vertexZ;
    std::vector<std::int32_t> faceA;
    std::vector<std::int32_t> faceB;
    std::vector<std::int32_t> faceC;
    std::vector<std::uint8_t> priorities;  // empty: none
    std::vector<std::uint8_t> alpha;       // empty: none
    std::vector<std::int32_t> textureP;
    std::vector<std::int32_t> textureM;
    std::vector<std::int32_t> textureN;
    std::vector<std::int16_t> faceTextures;  // -1 untextured; empty: none
    // 255: the face's own vertices; empty: none.
    std::vector<std::uint8_t> textureCoordinateIndex;
    std::uint8_t transient = 0;

    // Everything but the id: two records that draw the same.
    [[nodiscard]] bool sameModel(const ModelDrawRecord& o) const {
        return vertexCount == o.vertexCount && faceCount == o.faceCount &&
               textureCoordinateCount == o.textureCoordinateCount && transient == o.transient &&
               templates == o.templates && vertexX == o.vertexX && vertexY == o.vertexY &&
               vertexZ == o.vertexZ && faceA == o.faceA && faceB == o.faceB && faceC == o.faceC &&
               priorities == o.priorities && alpha == o.alpha && textureP == o.textureP &&
               textureM == o.textureM && textureN == o.textureN &&
               faceTextures == o.faceTextures &&
               textureCoordinateIndex == o.textureCoordinateIndex;
    }
};
// A field added here must join sameModel too: a frame matched without it
// would show the scene before the change.
static_assert(sizeof(ModelDrawRecord) == 16 + 14 * sizeof(std::vector<std::int32_t>) + 8);

}  // namespace mrth::tarnwick
