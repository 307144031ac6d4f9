#pragma once
// The model renderer of the game view. Scene objects (slot 2) are not
// projected here: each model is sent once to the main thread's model cache
// through the frame record's upload list, then every draw costs one model
// command with its id and placement. Models drawn through slots 0 and 1 are
// projected and sorted here and recorded triangle by triangle, with screen
// points relative to the projection centre.
//
// A model drawn is tracked until it goes 100 frames without a draw; it is
// then released from the cache and stored again at its next draw.
// Transient (scratch) models are stored at each draw and never tracked.
//
// Logic thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/scene/ModelRenderer.h"

namespace mrth::tarnwick {

class GpuRasteriser3D;
class Model;
struct ModelBox;

// Figures for the statistics overlay; beginScene clears the first three
// each frame, before the scene is drawn.
struct GpuModelStatistics {
    std::atomic<std::int32_t> recorded{0};
    std::atomic<std::int32_t> cached{0};
    std::atomic<std::int64_t> latestDrawNanoseconds{0};
    std::atomic<std::int32_t> tracked{0};
};

class GpuModelRenderer final : public ModelRenderer {
public:
    static constexpr const char* ModelsCommand = "models";
    static constexpr std::int32_t EvictAfterFrames = 100;
    // Picking stops this far from the camera along x or z.
    static constexpr std::int32_t PickDistance = 5'184;
    static constexpr std::int32_t FacePickMargin = 5;

    explicit GpuModelRenderer(GpuRasteriser3D& rasteriser);
    ~GpuModelRenderer() override;

    void drawModel(const Model& model, std::int32_t pitch, std::int32_t yaw, std::int32_t roll,
                   std::int32_t cameraPitch, std::int32_t x, std::int32_t y,
                   std::int32_t z) override;
    void drawModelScaled(const Model& model, std::int32_t pitch, std::int32_t yaw,
                         std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                         std::int32_t y, std::int32_t z, std::int32_t divisor) override;
    // highlight: a ModelOutline, or null for none.
    void drawRenderable(Renderable& renderable, std::int32_t orientation, std::int32_t sinPitch,
                        std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                        std::int32_t x, std::int32_t y, std::int32_t z, SceneTagValue tag,
                        std::int32_t modelArgument, const void* highlight,
                        bool outlineOnly) override;
    // Appends the model's record to the upload list; clears its dirty mark.
    void cacheModel(Model& model) override;
    // Appends the model's id to the release list.
    void evictModel(Model& model) override;
    // The pending viewport command, then one model command.
    void recordModel(std::int32_t modelId, SceneTagValue tag, std::int32_t depthRange,
                     std::int32_t depthOffset, std::int32_t sinPitch, std::int32_t cosPitch,
                     std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t sinOrientation,
                     std::int32_t cosOrientation, std::int32_t x, std::int32_t y, std::int32_t z,
                     std::int32_t originDepth, bool mainThreadPick, bool outlineOnly,
                     const ModelOutline& outline);
    // Once a frame: the frame figures cleared, the frame counter, the
    // tracked figure, evictUnused.
    void beginScene(std::int32_t frameCounter);
    // Releases every tracked model not drawn in the last 100 frames.
    void evictUnused();
    // Whether a visible face's screen box, grown by 5 pixels, holds the
    // picking mouse; back faces count.
    bool pickFaces(const Model& model, std::int32_t orientation, std::int32_t sinPitch,
                   std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x,
                   std::int32_t y, std::int32_t z);
    // Culls and buckets the projected faces, then drawFaces far to near.
    void sortFaces(const Model& model);
    void drawFaces(const Model& model, std::int32_t face);

    [[nodiscard]] std::size_t trackedCount() const { return m_tracked.size(); }
    [[nodiscard]] std::int32_t currentFrame() const { return m_currentFrame; }

    // The process-wide models switch, on at start.
    static bool modelsEnabled();
    static bool toggleModels();
    static GpuModelStatistics& statistics();

private:
    bool withinView(const Model& model, std::int32_t sinPitch, std::int32_t cosPitch,
                    std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x, std::int32_t y,
                    std::int32_t z, std::int32_t& originDepth) const;
    void pick(const Model& model, const ModelBox& box, std::int32_t orientation,
              std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
              std::int32_t cosYaw, std::int32_t x, std::int32_t y, std::int32_t z,
              SceneTagValue tag);

    GpuRasteriser3D* m_gpu;
    std::int32_t m_currentFrame = 0;
    std::vector<std::shared_ptr<Model>> m_tracked;
};

}  // namespace mrth::tarnwick
