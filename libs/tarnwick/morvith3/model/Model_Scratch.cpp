// The two process-wide scratch models that animation refills from cached
// lit models, and the other scratch buffers of the model code.
#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/VertexStamps.h"

namespace mrth::tarnwick {
namespace {

// Scratch arrays grow with this slack when short and never shrink, so a
// steady state allocates nothing.
constexpr std::size_t ScratchSlack = 100;

// One reusable model with the length its own alpha arrays are given.
struct Scratch {
    std::shared_ptr<Model> model = Model::create();
    std::int32_t alphaLength = 0;  // only grows
};

// Built on first use and separate from the spot-animation one, so a sequence result and a
// spot-animation result can be held at the same time.
Scratch& sequenceScratch() {
    static Scratch scratch;
    return scratch;
}

Scratch& spotAnimationScratch() {
    static Scratch scratch;
    return scratch;
}

// The target may stay longer than count, so readers must go by the model's counts and not by
// vector sizes. A target of 400 asked for 500 grows to 600, and a later 550 then fits. The source
// must hold at least count elements.
template <class T>
void copyGrowing(const std::vector<T>& source, std::size_t count, std::vector<T>& target) {
    if (target.size() < count) target.resize(count + ScratchSlack);
    std::copy_n(source.begin(), count, target.begin());
}

// Returns the same model object on each call for a given scratch, so a refill also changes what
// earlier callers still hold.
std::shared_ptr<Model> refill(const Model& source, AlphaSharing alpha, Scratch& scratch) {
    source.copyVerticesInto(alpha, *scratch.model, scratch.alphaLength);
    return scratch.model;
}

}  // namespace

// Resets only the vertex stamps; the two scratch models keep their contents and size.
void resetModelScratchBuffers() {
    VertexStamps::Instance().reset();
}

std::shared_ptr<Model> Model::toSharedSequenceModel(AlphaSharing alpha) const {
    return refill(*this, alpha, sequenceScratch());
}

std::shared_ptr<Model> Model::toSharedSpotAnimationModel(AlphaSharing alpha) const {
    return refill(*this, alpha, spotAnimationScratch());
}

void Model::copyVerticesInto(AlphaSharing alpha, Model& target,
                             std::int32_t& scratchAlphaLength) const {
    // Grows only for own alpha: 300 faces set the length to 400, and a later model of 350 faces
    // leaves it there.
    if (alpha == AlphaSharing::Own && scratchAlphaLength < m_faceCount)
        scratchAlphaLength = m_faceCount + static_cast<std::int32_t>(ScratchSlack);
    const auto vertices = static_cast<std::size_t>(m_vertexCount);
    const auto faces = static_cast<std::size_t>(m_faceCount);
    const auto triangles = static_cast<std::size_t>(m_textureTriangleCount);
    // These counts mark how much of the oversized arrays belongs to the current model.
    target.m_vertexCount = m_vertexCount;
    target.m_faceCount = m_faceCount;
    target.m_textureTriangleCount = m_textureTriangleCount;
    copyGrowing(m_vertexX, vertices, target.m_vertexX);
    copyGrowing(m_vertexY, vertices, target.m_vertexY);
    copyGrowing(m_vertexZ, vertices, target.m_vertexZ);
    if (alpha == AlphaSharing::Shared) {
        // Alpha transforms write through this pointer into the source's array, so sharing fits
        // only animations that leave alpha alone.
        target.m_faceAlphas = m_faceAlphas;
    } else {
        // A new vector is needed because the target may still point at the alphas of an earlier
        // source after a shared refill; copying into those would change that model. It is made
        // even when the source has no alphas, so alpha transforms have somewhere to write.
        target.m_faceAlphas =
            makeSharedVector<std::uint8_t>(static_cast<std::size_t>(scratchAlphaLength));
        if (m_faceAlphas) std::copy_n(m_faceAlphas->begin(), faces, target.m_faceAlphas->begin());
    }
    copyGrowing(m_faceA, faces, target.m_faceA);
    copyGrowing(m_faceB, faces, target.m_faceB);
    copyGrowing(m_faceC, faces, target.m_faceC);
    copyGrowing(m_faceColourA, faces, target.m_faceColourA);
    copyGrowing(m_faceColourB, faces, target.m_faceColourB);
    copyGrowing(m_faceColourC, faces, target.m_faceColourC);
    copyGrowing(m_textureP, triangles, target.m_textureP);
    copyGrowing(m_textureM, triangles, target.m_textureM);
    copyGrowing(m_textureN, triangles, target.m_textureN);
    target.m_facePriorities = m_facePriorities;
    target.m_faceTextureCoords = m_faceTextureCoords;
    target.m_faceTextures = m_faceTextures;
    // Animation only reads the groups, labels and skin lists, so pointers to the source's are
    // enough.
    target.m_vertexGroups = m_vertexGroups;
    target.m_faceGroups = m_faceGroups;
    target.m_vertexLabels = m_vertexLabels;
    target.m_faceLabels = m_faceLabels;
    target.m_skinBones = m_skinBones;
    target.m_skinWeights = m_skinWeights;
    target.m_priority = m_priority;
    target.m_boxMargin = m_boxMargin;
    // The object is reused while its geometry changes, so each refill takes a new id.
    target.m_id = nextId();
    target.m_scratch = 1;
    // Bounds computed for the previous contents do not describe these vertices.
    target.resetBounds();
    target.m_overrideAmount = 0;
}

}  // namespace mrth::tarnwick
