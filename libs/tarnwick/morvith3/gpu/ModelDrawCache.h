#pragma once
// The main thread's models, by id, kept between frames: filled from each
// presented frame's upload list, emptied by its release list and by the
// draw of a transient model. The logic thread fills the records it sends
// with store.

#include <cstdint>
#include <span>
#include <unordered_map>

#include "tarnwick/morvith3/gpu/ModelDrawRecord.h"

namespace mrth::tarnwick {

// What store reads of a model.
struct ModelGeometry {
    std::int32_t modelId = 0;
    std::uint32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t textureCoordinateCount = 0;
    bool transient = false;
    std::span<const std::int32_t> vertexX, vertexY, vertexZ;
    std::span<const std::int32_t> faceA, faceB, faceC;
    // Face colours: c = -1 flat (a everywhere), c = -2 hidden.
    std::span<const std::int32_t> colourA, colourB, colourC;
    std::span<const std::int32_t> textureP, textureM, textureN;
    std::span<const std::uint8_t> alpha;
    std::span<const std::int16_t> faceTextures;
    std::span<const std::uint8_t> textureCoordinateIndex;
    std::span<const std::uint8_t> priorities;
};

// The model's tint: applied to the first tintedFaces faces when amount is
// not 0. A target of -1 keeps that component.
struct ModelTint {
    std::int8_t hue = 0;
    std::int8_t saturation = 0;
    std::int8_t lightness = 0;
    std::uint8_t amount = 0;
    std::int32_t tintedFaces = 0;
};

class ModelDrawCache {
public:
    // The first bucket count: the largest prime not above 32,769.
    static constexpr std::size_t InitialBuckets = 30'727;
    // Larger models are refused: the emitter's scratch holds this many.
    static constexpr std::uint32_t MaxVertices = 6'500;
    static constexpr std::int32_t MaxFaces = 6'500;

    ModelDrawCache();

    // Logic thread: fills record from the model; false (record untouched)
    // when the model's arrays are shorter than its counts or it has more
    // vertices than the emitter holds.
    [[nodiscard]] static bool store(ModelDrawRecord& record, const ModelGeometry& model,
                                    const ModelTint& tint);

    // Main thread. A model stored again replaces the record kept for it
    // (only a changed model is stored again).
    ModelDrawRecord& insert(std::int32_t modelId, ModelDrawRecord&& record);
    std::size_t erase(std::int32_t modelId) {
        const std::size_t erased = m_models.erase(modelId);
        m_changes += erased;
        return erased;
    }
    void clear() {
        m_models.clear();
        ++m_changes;
    }
    // Counts inserts, erases and clears: equal counts, the same models.
    std::uint64_t changes() const { return m_changes; }
    ModelDrawRecord* find(std::int32_t modelId);
    std::size_t size() const { return m_models.size(); }
    std::size_t bucketCount() const { return m_models.bucket_count(); }

private:
    std::unordered_map<std::int32_t, ModelDrawRecord> m_models;
    std::uint64_t m_changes = 0;
};

}  // namespace mrth::tarnwick
