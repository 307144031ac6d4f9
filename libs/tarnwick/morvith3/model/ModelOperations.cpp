/*
 * Gives callers one replaceable entry point for work on models. A caller asks modelOperations()
 * for the current set, which is the one last installed or, failing that, a built-in set that
 * passes each request on to the models, the animation types or the skinning functions. Unlit data
 * is loaded, merged and adjusted first, then lit into a Model, which is what the animation calls
 * work on. The built-in set has no fields of its own; the one piece of shared state for choosing
 * between sets is the installed pointer.
 */
#include "tarnwick/morvith3/model/ModelOperations.h"

#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"

namespace mrth::tarnwick {
namespace {

// The program's model operations: decoding, adjusting, lighting, bending to
// the ground, the fixed rotations, scaling and the scratch refills are the
// models' own, and so are frame sets and frame animation. Skeletal
// animations load on the worker pool and skin the models.
class StandardModelOperations final : public ModelOperations {
public:
    std::shared_ptr<ModelData> loadModelData(Archive& models, std::int32_t id) override {
        return ModelData::tryLoad(models, id);
    }
    std::shared_ptr<ModelData> merge(
        std::span<const std::shared_ptr<const ModelData>> parts) override {
        return ModelData::merge(parts);
    }
    // Whether the result may be changed without touching the source depends on sharing: what is
    // shared there stays common to both.
    std::shared_ptr<ModelData> copy(const ModelData& source,
                                    const ModelDataSharing& sharing) override {
        return source.copy(sharing);
    }
    std::shared_ptr<ModelData> copyWithOwnRenderTypes(const ModelData& source) override {
        return source.copyWithOwnRenderTypes();
    }
    std::shared_ptr<ModelData> copyContouredToGround(const ModelData& source,
                                                     const GroundPlacement& at) override {
        // The placement's y is the map's second ground axis and goes in as z; the vertical
        // position is height. Swapping them would bend the model to the wrong tile.
        return source.copyContouredToGround(at.plane, at.x, at.height, at.y, at.limit);
    }
    void recolour(ModelData& data, std::int32_t from, std::int32_t to) override {
        data.recolour(from, to);
    }
    void retexture(ModelData& data, std::int32_t from, std::int32_t to) override {
        data.retexture(from, to);
    }
    void mirror(ModelData& data) override { data.mirror(); }
    void rotateY45(ModelData& data) override { data.rotateY45(); }
    void rotateY90(ModelData& data) override { data.rotateY90(); }
    void rotateY180(ModelData& data) override { data.rotateY180(); }
    void rotateY270(ModelData& data) override { data.rotateY270(); }
    void translate(ModelData& data, std::int32_t dx, std::int32_t dy, std::int32_t dz) override {
        data.translate(dx, dy, dz);
    }
    void resize(ModelData& data, std::int32_t sx, std::int32_t sy, std::int32_t sz) override {
        data.resize(sx, sy, sz);
    }
    void calculateNormals(ModelData& data) override { data.calculateNormals(); }
    // Takes the data as mutable and unpacks the lighting by position: ambient, contrast, then the
    // light direction.
    std::shared_ptr<Model> light(ModelData& data, const Lighting& lighting) override {
        return data.light(lighting.ambient, lighting.contrast, lighting.x, lighting.y, lighting.z);
    }

    std::shared_ptr<Model> copyContouredToGround(const Model& source,
                                                 const GroundPlacement& at) override {
        return source.copyContouredToGround(at.plane, at.x, at.height, at.y, at.limit);
    }
    void scale(Model& model, std::int32_t sx, std::int32_t sy, std::int32_t sz) override {
        model.scale(sx, sy, sz);
    }
    void rotateY90(Model& model) override { model.rotateY90(); }
    void rotateY180(Model& model) override { model.rotateY180(); }
    void rotateY270(Model& model) override { model.rotateY270(); }
    void contourGround(Model& model, const GroundPlacement& at) override {
        // Unlike copyContouredToGround() above, this bends the given model itself.
        model.contourGround(at.plane, at.x, at.height, at.y, at.limit);
    }
    void resetBounds(Model& model) override { model.resetBounds(); }
    std::int32_t calculateBoundsCylinder(const Model& model) override {
        // The bounds are a memo of the vertices, not a change: every model is
        // made mutable (Model::create) and only handed out as const.
        auto& memo = const_cast<Model&>(model);
        // Has to run before the height is read, so that the value returned belongs to the current
        // bounds.
        memo.calculateBoundsCylinder();
        return memo.m_modelHeight;
    }
    std::shared_ptr<Model> toSharedSequenceModel(const Model& source, AlphaSharing alpha) override {
        return source.toSharedSequenceModel(alpha);
    }
    std::shared_ptr<Model> toSharedSpotAnimationModel(const Model& source,
                                                      AlphaSharing alpha) override {
        return source.toSharedSpotAnimationModel(alpha);
    }
    void animate(Model& model, const AnimFrameSet& frames, std::int32_t frame) override {
        model.animate(frames, frame);
    }
    void animateInterleaved(Model& model, const AnimFrameSet& frames, std::int32_t frame,
                            std::span<const std::int32_t> mask, MaskSide side) override {
        // The side travels as a plain number, so the values of MaskSide have to match what the
        // animation code expects. The skeletal version below passes the same enum as a byte.
        model.animateInterleaved(frames, frame, mask, static_cast<std::int32_t>(side));
    }
    void animateSkeletal(Model& model, const SkeletalAnimation& animation,
                         std::int32_t frame) override {
        // The namespace is spelled out because the member of the same name hides the free
        // function; without it the call would look for a member overload and not compile.
        tarnwick::animateSkeletal(model, animation, frame);
    }
    void animateSkeletalInterleaved(Model& model, BoneSet& bones,
                                    const SkeletalAnimation& animation, std::int32_t frame,
                                    std::span<const std::uint8_t> mask, MaskSide side,
                                    PoseApplication pose) override {
        // Without a skeleton there is nothing to pose: the model stays as it was and no error is
        // reported.
        if (!bones.skeleton) return;
        tarnwick::animateSkeletalInterleaved(model, *bones.skeleton, animation, frame, mask,
                                             static_cast<std::uint8_t>(side),
                                             pose == PoseApplication::Apply);
    }

    // Both archives are needed, since frames refer to a skeleton. The pointers are tested here
    // because tryLoad() takes references; a missing archive gives null.
    std::shared_ptr<AnimFrameSet> loadAnimFrameSet(Archive* frames, Archive* skeletons,
                                                   std::int32_t id) override {
        if (frames == nullptr || skeletons == nullptr) return nullptr;
        return AnimFrameSet::tryLoad(*frames, *skeletons, id);
    }
    std::shared_ptr<SkeletalAnimation> loadSkeletalAnimation(Archive* frames, Archive* skeletons,
                                                             std::int32_t id) override {
        if (frames == nullptr || skeletons == nullptr) return nullptr;
        // The pool is handed over so that loading can go on in the background. A non-null result
        // may therefore still be unfinished, and pollSkeletalAnimation() reports how far it is.
        return SkeletalAnimation::tryLoad(*frames, *skeletons, id, TPSingleton::Instance());
    }
    const CacheResult& pollSkeletalAnimation(SkeletalAnimation& animation) override {
        return animation.poll();
    }
};

// Built on the first call, which the language makes thread-safe, so it is ready even for code that
// runs during static initialisation.
StandardModelOperations& standard() {
    static StandardModelOperations operations;
    return operations;
}

// Null stands for the built-in set. The pointer does not own what it refers to.
ModelOperations* s_installed = nullptr;

}  // namespace

// Looked up on each call. A reference kept from earlier goes on naming the old set after another
// is installed.
ModelOperations& modelOperations() {
    return s_installed != nullptr ? *s_installed : standard();
}

// The caller keeps ownership and has to keep the object alive until it installs another or null,
// which brings back the built-in set. The pointer is not synchronised, so install before other
// threads use the operations.
void installModelOperations(ModelOperations* operations) {
    s_installed = operations;
}

}  // namespace mrth::tarnwick
