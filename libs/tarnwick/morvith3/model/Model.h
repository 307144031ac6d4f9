#pragma once
// A lit, drawable model: integer vertices (128 units to a tile, y down),
// faces with lit colours, bounds for culling and picking. Held through
// shared pointers; a model a definition cache holds is never animated in
// place: animation refills one of two process-wide scratch models from it.
//
// The vertex, face, colour and texture-triangle arrays belong to the model;
// the per-face byte and 16-bit arrays, label groups, labels and bone lists
// are shared with its copies. Logic thread only, like the process-wide
// state here (scratch models, transform origin, id counter).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::tarnwick {

// Whether a scratch refill shares the source's face alpha or copies it.
enum class AlphaSharing { Own, Shared };

// The box of a model turned by one yaw: centre and half extents.
class AnimFrameSet;

struct ModelBox {
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::int32_t centreZ = 0;
    std::int32_t halfX = 0;
    std::int32_t halfY = 0;
    std::int32_t halfZ = 0;
};

// Transform types of an animation frame.
inline constexpr std::int32_t TransformOrigin = 0;
inline constexpr std::int32_t TransformTranslate = 1;
inline constexpr std::int32_t TransformRotate = 2;
inline constexpr std::int32_t TransformScale = 3;
inline constexpr std::int32_t TransformAlpha = 5;

class Model final : public Renderable, public std::enable_shared_from_this<Model> {
public:
    enum class Bounds : std::int32_t { None = 0, Cylinder = 1, Sphere = 2 };

    // Empty: counts 0, model height 1000, the next id, changed, no GPU slot.
    Model();
    // The parts in order, null entries skipped; see Model.cpp.
    explicit Model(std::span<const Model* const> parts);
    Model(const Model&) = default;
    Model& operator=(const Model&) = default;

    // An empty model owned by a shared pointer (getModel answers it).
    [[nodiscard]] static std::shared_ptr<Model> create();

    std::shared_ptr<Model> getModel() override { return weak_from_this().lock(); }
    bool isModel() const override { return true; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }

    // Bounds (Model.cpp). Each is kept until resetBounds.
    void calculateBoundsCylinder();
    void calculateBoundsSphere();
    // The box for a yaw (0..2047), computed once per yaw.
    ModelBox calculateBoundingBox(std::int32_t yaw);
    std::int32_t getXZRadius();
    void resetBounds();

    // The terrain (Model_Ground.cpp): plane, position x and z in model units,
    // the height there, and a limit (0: the whole model follows the ground;
    // else the part above that fraction of its height, in 65536ths, stays).
    [[nodiscard]] std::shared_ptr<Model> copyContouredToGround(std::int32_t plane, std::int32_t x,
                                                               std::int32_t height, std::int32_t z,
                                                               std::int32_t limit) const;
    void contourGround(std::int32_t plane, std::int32_t x, std::int32_t height, std::int32_t z,
                       std::int32_t limit);

    // The scratch models (Model_Scratch.cpp), refilled from this model; each
    // stays valid until its next refill.
    [[nodiscard]] std::shared_ptr<Model> toSharedSequenceModel(AlphaSharing alpha) const;
    [[nodiscard]] std::shared_ptr<Model> toSharedSpotAnimationModel(AlphaSharing alpha) const;
    // Refills target; scratchAlphaLength is the target's alpha length, which
    // only grows.
    void copyVerticesInto(AlphaSharing alpha, Model& target,
                          std::int32_t& scratchAlphaLength) const;

    // Transforms (Model_Transforms.cpp). applyTransform leaves the bounds to
    // its caller, who resets them once after the last transform.
    void applyTransform(std::int32_t type, std::span<const std::int32_t> labels, std::int32_t a,
                        std::int32_t b, std::int32_t c);
    // Frame animation (Model_Animate.cpp). animate applies one frame and
    // resets the bounds; nothing moves without label groups or at frame -1.
    void animate(const AnimFrameSet& frames, std::int32_t frame);
    // The frame's entries the mask (ascending, ending above every transform)
    // selects: with select 1 those it names, with 0 the others; origins
    // always. An empty mask is animate. The bounds are the caller's to reset.
    void animateInterleaved(const AnimFrameSet& frames, std::int32_t frame,
                            std::span<const std::int32_t> mask, std::int32_t select);
    // The origin rotations and scales turn about; (0, 0, 0) when a frame starts.
    static void resetTransformOrigin();
    void rotateY90();
    void rotateY180();
    void rotateY270();
    void rotateX(std::int32_t angle);
    void translate(std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // In 128ths.
    void scale(std::int32_t sx, std::int32_t sy, std::int32_t sz);

    // Vertex arrays may be longer than the count (scratch models keep slack).
    std::int32_t m_vertexCount = 0;
    std::vector<std::int32_t> m_vertexX;
    std::vector<std::int32_t> m_vertexY;
    std::vector<std::int32_t> m_vertexZ;
    std::int32_t m_faceCount = 0;
    std::vector<std::int32_t> m_faceA;
    std::vector<std::int32_t> m_faceB;
    std::vector<std::int32_t> m_faceC;
    // Lit colours per corner; a third colour of -1 draws the face flat in
    // its first colour, -2 hides it.
    std::vector<std::int32_t> m_faceColourA;
    std::vector<std::int32_t> m_faceColourB;
    std::vector<std::int32_t> m_faceColourC;
    SharedVector<std::uint8_t> m_facePriorities;  // absent: all m_priority
    SharedVector<std::uint8_t> m_faceAlphas;
    SharedVector<std::uint8_t> m_faceTextureCoords;  // 255: none
    SharedVector<std::int16_t> m_faceTextures;       // -1: none
    std::uint8_t m_priority = 0;
    std::int32_t m_textureTriangleCount = 0;
    std::vector<std::int32_t> m_textureP;
    std::vector<std::int32_t> m_textureM;
    std::vector<std::int32_t> m_textureN;
    SharedVector<std::vector<std::int32_t>> m_vertexGroups;  // per label, the vertices
    SharedVector<std::vector<std::int32_t>> m_faceGroups;
    SharedVector<std::int32_t> m_vertexLabels;
    SharedVector<std::int32_t> m_faceLabels;
    SharedVector<std::vector<std::int32_t>> m_skinBones;
    SharedVector<std::vector<std::int32_t>> m_skinWeights;
    // Grows each yaw box by 8 in x and z (players, small characters, items).
    std::uint8_t m_boxMargin = 0;
    // Running number; the GPU model cache keys models by it.
    std::int32_t m_id = 0;
    // Set by creation and every bounds reset; the GPU cache clears it.
    std::uint8_t m_changed = 1;
    std::int32_t m_gpuSlot = -1;
    // The frame a GPU renderer last drew it in; -1 while it tracks it not.
    std::int32_t m_lastUsedFrame = -1;
    std::uint8_t m_scratch = 0;  // 1 for a refilled scratch model
    Bounds m_bounds = Bounds::None;
    std::int32_t m_bottom = 0;  // largest y
    std::int32_t m_xzRadius = 0;
    std::int32_t m_diameter = 0;
    std::int32_t m_topRadius = 0;
    // The colour the entity code blends over the first override-face-count
    // faces; amount 0 is off.
    std::uint8_t m_overrideHue = 0;
    std::uint8_t m_overrideSaturation = 0;
    std::uint8_t m_overrideLightness = 0;
    std::uint8_t m_overrideAmount = 0;
    std::uint16_t m_overrideFaceCount = 0;

private:
    // The next value of the process-wide id counter.
    static std::int32_t nextId();

    struct YawBox {
        std::int32_t yaw = 0;
        ModelBox box;
    };
    // Few yaws are asked between resets: a short list, searched in order,
    // whose storage survives the resets.
    std::vector<YawBox> m_yawBoxes;
};

// Sizes the vertex stamp arrays of the normal merge once at start-up.
void resetModelScratchBuffers();

}  // namespace mrth::tarnwick
