#include "tarnwick/morvith3/model/ModelOperations.h"

#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {
namespace {

// Installed until the model subsystem brings its decoders: no model or
// animation can be decoded yet, so every load answers empty. The records
// hold no geometry, so the operations on them have nothing to move.
class UndecodedModelOperations final : public ModelOperations {
public:
    std::shared_ptr<ModelData> loadModelData(Archive&, std::int32_t) override { return nullptr; }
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
    void calculateNormals(ModelData&) override {}
    std::shared_ptr<Model> light(const ModelData&, const Lighting&) override {
        return std::make_shared<Model>();
    }

    std::shared_ptr<Model> copyContouredToGround(const Model& source,
                                                 const GroundPlacement&) override {
        return std::make_shared<Model>(source);
    }
    void scale(Model&, std::int32_t, std::int32_t, std::int32_t) override {}
    void rotateY90(Model&) override {}
    void rotateY180(Model&) override {}
    void rotateY270(Model&) override {}
    void contourGround(Model&, const GroundPlacement&) override {}
    void resetBounds(Model&) override {}
    std::int32_t calculateBoundsCylinder(const Model&) override { return 0; }
    std::shared_ptr<Model> toSharedSequenceModel(const Model& source, AlphaSharing) override {
        *m_sequenceModel = source;
        return m_sequenceModel;
    }
    std::shared_ptr<Model> toSharedSpotAnimationModel(const Model& source, AlphaSharing) override {
        *m_spotAnimationModel = source;
        return m_spotAnimationModel;
    }
    void animate(Model&, const AnimFrameSet&, std::int32_t) override {}
    void animateInterleaved(Model&, const AnimFrameSet&, std::int32_t,
                            std::span<const std::int32_t>, MaskSide) override {}
    void animateSkeletal(Model&, const SkeletalAnimation&, std::int32_t) override {}
    void animateSkeletalInterleaved(Model&, BoneSet&, const SkeletalAnimation&, std::int32_t,
                                    std::span<const std::uint8_t>, MaskSide,
                                    PoseApplication) override {}

    std::shared_ptr<AnimFrameSet> loadAnimFrameSet(Archive*, Archive*, std::int32_t) override {
        return nullptr;
    }
    std::shared_ptr<SkeletalAnimation> loadSkeletalAnimation(Archive*, Archive*,
                                                             std::int32_t) override {
        return nullptr;
    }
    const CacheResult& pollSkeletalAnimation(SkeletalAnimation&) override {
        return CacheResult::NotFound;
    }

private:
    std::shared_ptr<Model> m_sequenceModel = std::make_shared<Model>();
    std::shared_ptr<Model> m_spotAnimationModel = std::make_shared<Model>();
};

UndecodedModelOperations& undecoded() {
    static UndecodedModelOperations operations;
    return operations;
}

ModelOperations* s_installed = nullptr;

}  // namespace

ModelOperations& modelOperations() {
    return s_installed != nullptr ? *s_installed : undecoded();
}

void installModelOperations(ModelOperations* operations) {
    s_installed = operations;
}

}  // namespace mrth::tarnwick
