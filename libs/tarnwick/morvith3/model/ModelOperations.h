#pragma once
// The model and animation operations the definitions call to build and
// animate the models of locations, characters and objects. The one
// installed by default decodes, adjusts, lights, bends and refills real
// models, and loads and applies frame sets and skeletal animations. Tests
// install a recording one.
//
// In-place operations change the record they are given; copies share the
// arrays they are told to share with their source. Logic thread only.

#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"

namespace mrth::tarnwick {

// A resize or scale of this leaves a model as it is.
inline constexpr std::int32_t ModelUnitScale = 128;

class Archive;
class CacheResult;

// Which arrays a model-data copy shares with its source (the rest are copied).
struct ModelDataSharing {
    bool vertices = false;
    bool colours = false;
    bool textures = false;
    bool alpha = false;
};

// The terms of ModelData lighting.
struct Lighting {
    std::int32_t ambient = 0;
    std::int32_t contrast = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// Where a model is bent to the terrain: plane, fine x and y (128ths of a
// tile), the height at the location, and the bending limit.
struct GroundPlacement {
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t height = 0;
    std::int32_t y = 0;
    std::int32_t limit = 0;
};

// The transforms of an interleaved frame: those outside the mask, or inside.
enum class MaskSide { Outside = 0, Inside = 1 };
// Whether an interleaved skeletal pose is applied to the vertices now, or
// only accumulated in the bone set.
enum class PoseApplication { Accumulate, Apply };

class ModelOperations {
public:
    virtual ~ModelOperations() = default;

    // File 0 of group id of the model archive; empty while it is missing or
    // still being fetched (it is then requested).
    virtual std::shared_ptr<ModelData> loadModelData(Archive& models, std::int32_t id) = 0;
    // The present parts in order (empty entries left out); no parts give a
    // model data without vertices.
    virtual std::shared_ptr<ModelData> merge(
        std::span<const std::shared_ptr<const ModelData>> parts) = 0;
    virtual std::shared_ptr<ModelData> copy(const ModelData& source,
                                            const ModelDataSharing& sharing) = 0;
    // Render types of its own, everything else shared.
    virtual std::shared_ptr<ModelData> copyWithOwnRenderTypes(const ModelData& source) = 0;
    // Own vertex heights bent to the terrain; no normals.
    virtual std::shared_ptr<ModelData> copyContouredToGround(const ModelData& source,
                                                             const GroundPlacement& placement) = 0;
    virtual void recolour(ModelData& data, std::int32_t from, std::int32_t to) = 0;
    virtual void retexture(ModelData& data, std::int32_t from, std::int32_t to) = 0;
    virtual void mirror(ModelData& data) = 0;
    virtual void rotateY45(ModelData& data) = 0;
    virtual void rotateY90(ModelData& data) = 0;
    virtual void rotateY180(ModelData& data) = 0;
    virtual void rotateY270(ModelData& data) = 0;
    virtual void translate(ModelData& data, std::int32_t dx, std::int32_t dy, std::int32_t dz) = 0;
    // Scales in 128ths.
    virtual void resize(ModelData& data, std::int32_t sx, std::int32_t sy, std::int32_t sz) = 0;
    virtual void calculateNormals(ModelData& data) = 0;
    // Keeps the normals and label groups it derives on data.
    virtual std::shared_ptr<Model> light(ModelData& data, const Lighting& lighting) = 0;

    virtual std::shared_ptr<Model> copyContouredToGround(const Model& source,
                                                         const GroundPlacement& placement) = 0;
    // Scales in 128ths.
    virtual void scale(Model& model, std::int32_t sx, std::int32_t sy, std::int32_t sz) = 0;
    virtual void rotateY90(Model& model) = 0;
    virtual void rotateY180(Model& model) = 0;
    virtual void rotateY270(Model& model) = 0;
    virtual void contourGround(Model& model, const GroundPlacement& placement) = 0;
    virtual void resetBounds(Model& model) = 0;
    // Computes the cylinder bounds, which the model keeps as a memo, and
    // answers its height: the largest -y of its vertices.
    virtual std::int32_t calculateBoundsCylinder(const Model& model) = 0;

    // The process-wide work models the animate operations return: the
    // sequence one and the spot-animation one, overwritten with a copy of
    // the source's vertices (and its face alpha unless shared). The source
    // is not changed; the result is valid until the next such call.
    virtual std::shared_ptr<Model> toSharedSequenceModel(const Model& source,
                                                         AlphaSharing alpha) = 0;
    virtual std::shared_ptr<Model> toSharedSpotAnimationModel(const Model& source,
                                                              AlphaSharing alpha) = 0;
    virtual void animate(Model& model, const AnimFrameSet& frames, std::int32_t frame) = 0;
    // An empty mask applies the whole frame.
    virtual void animateInterleaved(Model& model, const AnimFrameSet& frames, std::int32_t frame,
                                    std::span<const std::int32_t> mask, MaskSide side) = 0;
    virtual void animateSkeletal(Model& model, const SkeletalAnimation& animation,
                                 std::int32_t frame) = 0;
    // labelMask has a byte per bone (256 entries), or none; bones.skeleton
    // is the skeleton whose bones are posed.
    virtual void animateSkeletalInterleaved(Model& model, BoneSet& bones,
                                            const SkeletalAnimation& animation, std::int32_t frame,
                                            std::span<const std::uint8_t> labelMask, MaskSide side,
                                            PoseApplication pose) = 0;

    // Empty until the set's frame files and their skeletons are available.
    virtual std::shared_ptr<AnimFrameSet> loadAnimFrameSet(Archive* frames, Archive* skeletons,
                                                           std::int32_t id) = 0;
    // An animation whose loading has started; empty when a file is missing.
    virtual std::shared_ptr<SkeletalAnimation> loadSkeletalAnimation(Archive* frames,
                                                                     Archive* skeletons,
                                                                     std::int32_t id) = 0;
    // Pending while the animation loads, then Ready.
    virtual const CacheResult& pollSkeletalAnimation(SkeletalAnimation& animation) = 0;
};

// The installed operations.
ModelOperations& modelOperations();
// Installs operations that outlive their use; null restores the default.
void installModelOperations(ModelOperations* operations);

}  // namespace mrth::tarnwick
