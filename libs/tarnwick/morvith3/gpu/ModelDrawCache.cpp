/*
 * Turns model geometry into draw records and keeps them by model id. A model is checked as a whole
 * before anything is copied, then its arrays go into a record the caller supplies, along with
 * three template vertices per face that carry the final colour and alpha. Filling a record does
 * not put it in the map: the caller passes it on to insert, and find then returns it. Storing and
 * looking up share no state but the record itself.
 */
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"

#include <algorithm>

#include "core/HslColour.h"

namespace mrth::tarnwick {
namespace {

// A face's vertex index names a vertex of the model.
bool VertexIndexValid(std::int32_t index, std::uint32_t vertexCount) {
    // The sign is tested first, because a negative index cast to unsigned would become a huge one.
    return index >= 0 && static_cast<std::uint32_t>(index) < vertexCount;
}

// Every array the counts promise is there (optional ones may be empty),
// and every index names something that exists.
bool GeometryValid(const ModelGeometry& model) {
    // Negative counts must go before the casts to size_t below.
    if (model.faceCount < 0 || model.textureCoordinateCount < 0) return false;
    if (model.vertexCount > ModelDrawCache::MaxVertices ||
        model.faceCount > ModelDrawCache::MaxFaces) {
        return false;
    }
    const auto faces = static_cast<std::size_t>(model.faceCount);
    const auto coordinates = static_cast<std::size_t>(model.textureCoordinateCount);
    const std::size_t vertices = model.vertexCount;
    if (model.vertexX.size() < vertices || model.vertexY.size() < vertices ||
        model.vertexZ.size() < vertices || model.faceA.size() < faces ||
        model.faceB.size() < faces || model.faceC.size() < faces || model.colourA.size() < faces ||
        model.colourB.size() < faces || model.colourC.size() < faces ||
        model.textureP.size() < coordinates || model.textureM.size() < coordinates ||
        model.textureN.size() < coordinates) {
        return false;
    }
    // An optional array is either absent or covers every face; one that is too short fails the
    // model.
    const auto optional = [faces](std::size_t size) { return size == 0 || size >= faces; };
    if (!optional(model.alpha.size()) || !optional(model.faceTextures.size()) ||
        !optional(model.textureCoordinateIndex.size()) || !optional(model.priorities.size())) {
        return false;
    }
    for (std::size_t f = 0; f < faces; ++f) {
        // Colour -2 marks a hidden face. Its indices may be invalid, since store replaces them
        // with HiddenFace.
        if (model.colourC[f] == -2) continue;
        if (!VertexIndexValid(model.faceA[f], model.vertexCount) ||
            !VertexIndexValid(model.faceB[f], model.vertexCount) ||
            !VertexIndexValid(model.faceC[f], model.vertexCount)) {
            return false;
        }
        // 255 is exempt from the range check: with 3 coordinates, 0 to 2 and 255 pass, and 3
        // fails.
        if (!model.textureCoordinateIndex.empty() && model.textureCoordinateIndex[f] != 255 &&
            model.textureCoordinateIndex[f] >= coordinates) {
            return false;
        }
    }
    for (std::size_t t = 0; t < coordinates; ++t) {
        if (!VertexIndexValid(model.textureP[t], model.vertexCount) ||
            !VertexIndexValid(model.textureM[t], model.vertexCount) ||
            !VertexIndexValid(model.textureN[t], model.vertexCount)) {
            return false;
        }
    }
    return true;
}

template <typename T>
void CopyInto(std::vector<T>& out, std::span<const T> in, std::size_t count) {
    // Clearing matters when a record is reused: an optional array left from the previous model
    // would otherwise apply to this one. A non-empty input must hold at least count elements,
    // which GeometryValid has checked.
    if (in.empty()) {
        out.clear();
        return;
    }
    out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

ModelDrawCache::ModelDrawCache() {
    // With a load factor of 1, the table takes InitialBuckets records before it has to rehash.
    m_models.max_load_factor(1.0f);
    m_models.rehash(InitialBuckets);
}

bool ModelDrawCache::store(ModelDrawRecord& record, const ModelGeometry& model,
                           const ModelTint& tint) {
    // Checked before the first write, so a refused model leaves the record as it was.
    if (!GeometryValid(model)) return false;
    const auto faces = static_cast<std::size_t>(model.faceCount);
    const auto coordinates = static_cast<std::size_t>(model.textureCoordinateCount);
    record.modelId = model.modelId;
    record.vertexCount = model.vertexCount;
    record.faceCount = model.faceCount;
    record.textureCoordinateCount = model.textureCoordinateCount;
    record.transient = model.transient ? 1 : 0;
    CopyInto(record.vertexX, model.vertexX, model.vertexCount);
    CopyInto(record.vertexY, model.vertexY, model.vertexCount);
    CopyInto(record.vertexZ, model.vertexZ, model.vertexCount);
    CopyInto(record.textureP, model.textureP, coordinates);
    CopyInto(record.textureM, model.textureM, coordinates);
    CopyInto(record.textureN, model.textureN, coordinates);
    CopyInto(record.faceA, model.faceA, faces);
    CopyInto(record.faceB, model.faceB, faces);
    CopyInto(record.faceC, model.faceC, faces);
    CopyInto(record.priorities, model.priorities, faces);
    CopyInto(record.faceTextures, model.faceTextures, faces);
    CopyInto(record.textureCoordinateIndex, model.textureCoordinateIndex, faces);
    CopyInto(record.alpha, model.alpha, faces);
    // The templates only grow, so a reused record may have stale entries past faceCount * 3.
    if (record.templates.size() < faces * 3) record.templates.resize(faces * 3);

    for (std::size_t f = 0; f < faces; ++f) {
        if (model.colourC[f] == -2) {
            // The face keeps its place, so face numbers still match the other arrays; its
            // templates are not written.
            record.faceA[f] = record.faceB[f] = record.faceC[f] = ModelDrawRecord::HiddenFace;
            continue;
        }
        std::int32_t colours[3] = {model.colourA[f], model.colourB[f], model.colourC[f]};
        // A third colour of -1 means a flat face: (900, 5, -1) becomes 900 at all three corners.
        // This comes before the tint, so the marker itself is never blended.
        if (colours[2] == -1) colours[1] = colours[2] = colours[0];
        // Only the first tintedFaces faces are tinted. A negative count is raised to 0, as the
        // cast would otherwise make it cover every face.
        if (tint.amount != 0 && f < static_cast<std::size_t>(std::max(tint.tintedFaces, 0))) {
            for (std::int32_t& colour : colours) {
                colour = HslBlend(static_cast<std::uint16_t>(colour), tint.hue, tint.saturation,
                                  tint.lightness, tint.amount);
            }
        }
        const bool textured = !record.faceTextures.empty() && record.faceTextures[f] != -1;
        const std::uint8_t faceAlpha = record.alpha.empty() ? 0 : record.alpha[f];
        // Textured faces and alpha 0 get the full word. Otherwise a higher face alpha gives a
        // lower word: 128 gives 128 * 256 + 255 = 33023, and 255 gives 511.
        const std::uint16_t alphaWord =
            textured || faceAlpha == 0
                ? 0xFFFF
                : static_cast<std::uint16_t>(((256 - faceAlpha) % 256) * 256 + 255);
        // Face f owns templates f * 3 to f * 3 + 2, so face 5 has 15 to 17. Other vertex fields
        // are left untouched.
        for (std::size_t corner = 0; corner < 3; ++corner) {
            SceneVertex& vertex = record.templates[f * 3 + corner];
            vertex.colour = static_cast<std::uint16_t>(colours[corner]);
            vertex.alpha = alphaWord;
            vertex.atlasSlot = 0;
            vertex.u = 0;
        }
    }
    return true;
}

ModelDrawRecord& ModelDrawCache::insert(std::int32_t modelId, ModelDrawRecord&& record) {
    // Counts replacements as well as new ids. When the id exists, try_emplace leaves the record
    // unmoved, so it can still be moved in below.
    ++m_changes;
    auto [entry, inserted] = m_models.try_emplace(modelId, std::move(record));
    // Kept, the first record would hide the changed model's new geometry.
    if (!inserted) entry->second = std::move(record);
    return entry->second;
}

// Gives null for an unknown id, otherwise the cached record itself, which a later insert under the
// same id overwrites in place.
ModelDrawRecord* ModelDrawCache::find(std::int32_t modelId) {
    const auto entry = m_models.find(modelId);
    return entry != m_models.end() ? &entry->second : nullptr;
}

}  // namespace mrth::tarnwick
