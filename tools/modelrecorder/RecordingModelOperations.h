#pragma once
// Model operations that log each call as one line of text, naming the
// records they made: model data d1, d2, ..., lit models m1, m2, ..., the
// work models "seq" and "spot", frame sets f<id> and skeletal animations
// k<id> (their bone sets by the same name). Model data load from file 0 of
// the model's group when the archive answers Ready; frame sets and skeletal
// animations come from what the test adds. Every record made is kept alive
// for the recorder's life, so names never point at reused addresses.
//
// Lines:
//   load <id> -> dN | none          merge <parts, - for empty> -> dN
//   copy <src> <vcta> -> dN         (each share flag a letter, or -)
//   copyOwnRenderTypes <src> -> dN  contour <src> <plane x height y limit> -> dN|mN
//   recolour <d> <from> <to>        retexture <d> <from> <to>
//   mirror|rotateY45|rotateY90|rotateY180|rotateY270|normals|resetBounds <record>
//   translate <d> <dx dy dz>        resize <d> <sx sy sz>     scale <m> <sx sy sz>
//   light <d> <ambient contrast x y z> -> mN
//   contourGround <m> <plane x height y limit>
//   bounds <m> -> <height>          (the height setModelHeight gave, 0 by default)
//   toSequence|toSpot <m> own|shared -> seq|spot
//   animate <m> <f> <frame>         animateInterleaved <m> <f> <frame> [mask] outside|inside
//   animateSkeletal <m> <k> <frame>
//   animateSkeletalInterleaved <m> <bones> <k> <frame> [labels] outside|inside accumulate|apply
//   loadFrames <id> -> f<id> | none      loadSkeletal <id> -> k<id> | none
//   poll <k> Ready|Pending

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::test {

class RecordingModelOperations final : public tarnwick::ModelOperations {
public:
    using ModelData = tarnwick::ModelData;
    using Model = tarnwick::Model;
    using AnimFrameSet = tarnwick::AnimFrameSet;
    using SkeletalAnimation = tarnwick::SkeletalAnimation;

    const std::vector<std::string>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // Lets go of the records it made and their names (a long run would keep
    // them all); later records still get new names.
    void forgetRecords() {
        m_names.clear();
        m_kept.clear();
    }
    // Lines that start with prefix.
    std::size_t count(const std::string& prefix) const;
    // The name the recorder gave the record, or "?".
    std::string nameOf(const void* record) const;

    // A frame set of one flag per frame (true: the frame holds an alpha transform).
    void addFrameSet(std::int32_t id, std::vector<bool> alphaFrames);
    // A skeletal animation; it polls Pending until setSkeletalReady.
    void addSkeletalAnimation(std::int32_t id, bool hasAlpha, bool ready);
    void setSkeletalReady(std::int32_t id, bool ready);
    // The height every model's bounds answer.
    void setModelHeight(std::int32_t height) { m_modelHeight = height; }

    std::shared_ptr<ModelData> loadModelData(tarnwick::Archive& models, std::int32_t id) override;
    std::shared_ptr<ModelData> merge(
        std::span<const std::shared_ptr<const ModelData>> parts) override;
    std::shared_ptr<ModelData> copy(const ModelData& source,
                                    const tarnwick::ModelDataSharing& sharing) override;
    std::shared_ptr<ModelData> copyWithOwnRenderTypes(const ModelData& source) override;
    std::shared_ptr<ModelData> copyContouredToGround(
        const ModelData& source, const tarnwick::GroundPlacement& placement) override;
    void recolour(ModelData& data, std::int32_t from, std::int32_t to) override;
    void retexture(ModelData& data, std::int32_t from, std::int32_t to) override;
    void mirror(ModelData& data) override;
    void rotateY45(ModelData& data) override;
    void rotateY90(ModelData& data) override;
    void rotateY180(ModelData& data) override;
    void rotateY270(ModelData& data) override;
    void translate(ModelData& data, std::int32_t dx, std::int32_t dy, std::int32_t dz) override;
    void resize(ModelData& data, std::int32_t sx, std::int32_t sy, std::int32_t sz) override;
    void calculateNormals(ModelData& data) override;
    std::shared_ptr<Model> light(ModelData& data, const tarnwick::Lighting& lighting) override;

    std::shared_ptr<Model> copyContouredToGround(
        const Model& source, const tarnwick::GroundPlacement& placement) override;
    void scale(Model& model, std::int32_t sx, std::int32_t sy, std::int32_t sz) override;
    void rotateY90(Model& model) override;
    void rotateY180(Model& model) override;
    void rotateY270(Model& model) override;
    void contourGround(Model& model, const tarnwick::GroundPlacement& placement) override;
    void resetBounds(Model& model) override;
    std::int32_t calculateBoundsCylinder(const Model& model) override;
    std::shared_ptr<Model> toSharedSequenceModel(const Model& source,
                                                 tarnwick::AlphaSharing alpha) override;
    std::shared_ptr<Model> toSharedSpotAnimationModel(const Model& source,
                                                      tarnwick::AlphaSharing alpha) override;
    void animate(Model& model, const AnimFrameSet& frames, std::int32_t frame) override;
    void animateInterleaved(Model& model, const AnimFrameSet& frames, std::int32_t frame,
                            std::span<const std::int32_t> mask, tarnwick::MaskSide side) override;
    void animateSkeletal(Model& model, const SkeletalAnimation& animation,
                         std::int32_t frame) override;
    void animateSkeletalInterleaved(Model& model, tarnwick::BoneSet& bones,
                                    const SkeletalAnimation& animation, std::int32_t frame,
                                    std::span<const std::uint8_t> labelMask,
                                    tarnwick::MaskSide side,
                                    tarnwick::PoseApplication pose) override;

    std::shared_ptr<AnimFrameSet> loadAnimFrameSet(tarnwick::Archive* frames,
                                                   tarnwick::Archive* skeletons,
                                                   std::int32_t id) override;
    std::shared_ptr<SkeletalAnimation> loadSkeletalAnimation(tarnwick::Archive* frames,
                                                             tarnwick::Archive* skeletons,
                                                             std::int32_t id) override;
    const tarnwick::CacheResult& pollSkeletalAnimation(SkeletalAnimation& animation) override;

private:
    std::shared_ptr<ModelData> newData(const ModelData& from);
    std::shared_ptr<Model> newModel(const Model& from);
    void name(const void* record, std::string name, std::shared_ptr<const void> keep);
    void line(std::string text) { m_log.push_back(std::move(text)); }

    std::vector<std::string> m_log;
    std::unordered_map<const void*, std::string> m_names;
    std::vector<std::shared_ptr<const void>> m_kept;
    std::uint32_t m_dataCount = 0;
    std::uint32_t m_modelCount = 0;
    std::int32_t m_modelHeight = 0;
    std::shared_ptr<Model> m_sequenceModel;
    std::shared_ptr<Model> m_spotModel;
    std::map<std::int32_t, std::vector<bool>> m_frameSets;
    struct Skeletal {
        bool hasAlpha = false;
        bool ready = false;
    };
    std::map<std::int32_t, Skeletal> m_skeletal;
    std::unordered_map<const SkeletalAnimation*, std::int32_t> m_skeletalIds;
};

// Installs the recorder for the life of the scope.
class ScopedModelOperations {
public:
    explicit ScopedModelOperations(tarnwick::ModelOperations& operations) {
        tarnwick::installModelOperations(&operations);
    }
    ~ScopedModelOperations() { tarnwick::installModelOperations(nullptr); }
    ScopedModelOperations(const ScopedModelOperations&) = delete;
    ScopedModelOperations& operator=(const ScopedModelOperations&) = delete;
};

// Files of a model archive: file 0 of each listed model's group.
std::vector<ConfigFile> ModelFiles(const std::vector<std::int32_t>& modelIds);

}  // namespace mrth::test
