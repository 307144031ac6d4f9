#include "tarnwick/morvith3/model/ModelOperations.h"

#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"

namespace mrth::tarnwick {
namespace {

// The program's model operations: decoding, lighting, bending to the
// ground, the fixed rotations, scaling and the scratch refills are the
// models' own. Adjusting model data before lighting (merging, the copies'
// own arrays, recolouring, rotating) and frame animation are placeholders
// until their code lands: copies share every array, adjustments change
// nothing, a merge holds no part, and no frame set loads. Skeletal
// animations load on the worker pool and skin the models.
class StandardModelOperations final : public ModelOperations {
public:
    std::shared_ptr<ModelData> loadModelData(Archive& models, std::int32_t id) override {
        return ModelData::tryLoad(models, id);
    }
    std::shared_ptr<ModelData> merge(std::span<const std::shared_ptr<const ModelData>>) override {
        return std::make_shared<ModelData>();
    }
    std::shared_ptr<ModelData> copy(const ModelData& source, const ModelDataSharing&) override {
        return std::make_shared<ModelData>(source);
    }
    std::shared_ptr<ModelData> copyWithOwnAlpha(const ModelData& source) override {
        return std::make_shared<ModelData>(source);
    }
    std::shared_ptr<ModelData> copyContouredToGround(const ModelData& source,
                                                     const GroundPlacement&) override {
        return std::make_shared<ModelData>(source);
    }
    void recolour(ModelData&, std::int32_t, std::int32_t) override {}
    void retexture(ModelData&, std::int32_t, std::int32_t) override {}
    void mirror(ModelData&) override {}
    void rotateY45(ModelData&) override {}
    void rotateY90(ModelData&) override {}
    void rotateY180(ModelData&) override {}
    void rotateY270(ModelData&) override {}
    void translate(ModelData&, std::int32_t, std::int32_t, std::int32_t) override {}
    void resize(ModelData&, std::int32_t, std::int32_t, std::int32_t) override {}
    void calculateNormals(ModelData& data) override { data.calculateNormals(); }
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
        model.contourGround(at.plane, at.x, at.height, at.y, at.limit);
    }
    void resetBounds(Model& model) override { model.resetBounds(); }
    std::int32_t calculateBoundsCylinder(const Model& model) override {
        // The bounds are a memo of the vertices, not a change: every model is
        // made mutable (Model::create) and only handed out as const.
        auto& memo = const_cast<Model&>(model);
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
    void animate(Model&, const AnimFrameSet&, std::int32_t) override {}
    void animateInterleaved(Model&, const AnimFrameSet&, std::int32_t,
                            std::span<const std::int32_t>, MaskSide) override {}
    void animateSkeletal(Model& model, const SkeletalAnimation& animation,
                         std::int32_t frame) override {
        tarnwick::animateSkeletal(model, animation, frame);
    }
    void animateSkeletalInterleaved(Model& model, BoneSet& bones,
                                    const SkeletalAnimation& animation, std::int32_t frame,
                                    std::span<const std::uint8_t> mask, MaskSide side,
                                    PoseApplication pose) override {
        if (!bones.skeleton) return;
        tarnwick::animateSkeletalInterleaved(model, *bones.skeleton, animation, frame, mask,
                                             static_cast<std::uint8_t>(side),
                                             pose == PoseApplication::Apply);
    }

    std::shared_ptr<AnimFrameSet> loadAnimFrameSet(Archive*, Archive*, std::int32_t) override {
        return nullptr;
    }
    std::shared_ptr<SkeletalAnimation> loadSkeletalAnimation(Archive* frames, Archive* skeletons,
                                                             std::int32_t id) override {
        if (frames == nullptr || skeletons == nullptr) return nullptr;
        return SkeletalAnimation::tryLoad(*frames, *skeletons, id, TPSingleton::Instance());
    }
    const CacheResult& pollSkeletalAnimation(SkeletalAnimation& animation) override {
        return animation.poll();
    }
};

StandardModelOperations& standard() {
    static StandardModelOperations operations;
    return operations;
}

ModelOperations* s_installed = nullptr;

}  // namespace

ModelOperations& modelOperations() {
    return s_installed != nullptr ? *s_installed : standard();
}

void installModelOperations(ModelOperations* operations) {
    s_installed = operations;
}

}  // namespace mrth::tarnwick
