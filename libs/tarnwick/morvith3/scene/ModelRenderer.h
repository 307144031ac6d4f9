#pragma once
// Draws one lit model at a time through a Rasteriser3D: the abstract
// interface of the software and GPU-recording model renderers, with the
// scratch storage they share (made once per renderer: a model never
// allocates) and the far-to-near face order with the priority interleave.
//
// Limits of the storage: 6,500 vertices and faces a model, depth ranges
// below 6,000, 512 faces a depth value, 2,000 faces a priority, priorities
// 0..11. A model over the vertex or face limit is refused and counted;
// faces past a bucket's or a priority's room are dropped and counted.
//
// One thread at a time: the one drawing into the rasteriser's target.

#include <array>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {

class Model;
class Rasteriser3D;
class Renderable;

// The highlight of a scene object as drawRenderable takes it: a 16-bit HSL
// colour, the outline width (0 none) and the fill alpha (0 none).
struct ModelOutline {
    std::uint16_t colour = 0;
    std::uint16_t width = 0;
    std::uint8_t fillAlpha = 0;
    std::uint8_t flags = 0;
};

class ModelRenderer {
public:
    static constexpr std::int32_t MaxVertices = 6'500;
    static constexpr std::int32_t MaxFaces = 6'500;
    static constexpr std::int32_t MaxDepthRange = 6'000;
    static constexpr std::int32_t MaxFacesPerBucket = 512;
    static constexpr std::int32_t MaxFacesPerPriority = 2'000;
    static constexpr std::int32_t Priorities = 12;
    // A screen x that marks a vertex nearer than the near plane.
    static constexpr std::int32_t NearVertex = -5'000;

    explicit ModelRenderer(Rasteriser3D& rasteriser);
    virtual ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    // Slot 0: perspective. Angles in 2048ths of a turn; (x, y, z) from the
    // camera. The model's bounds are worked out when it has none.
    virtual void drawModel(const Model& model, std::int32_t pitch, std::int32_t yaw,
                           std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                           std::int32_t y, std::int32_t z) = 0;
    // Slot 1: parallel, every vertex divided by divisor.
    virtual void drawModelScaled(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                 std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                                 std::int32_t y, std::int32_t z, std::int32_t divisor) = 0;
    // Slot 2: a scene object at (x, y, z) from the camera, seen with the
    // camera pitch and yaw sines and cosines. The model argument, highlight
    // (a ModelOutline or null) and last flag serve the GPU renderer.
    virtual void drawRenderable(Renderable& renderable, std::int32_t orientation,
                                std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                                std::int32_t cosYaw, std::int32_t x, std::int32_t y, std::int32_t z,
                                SceneTagValue tag, std::int32_t modelArgument,
                                const void* highlight, bool outlineOnly) = 0;
    // Slots 3 and 4 serve the GPU model cache.
    virtual void cacheModel(Model&) {}
    virtual void evictModel(Model&) {}

    [[nodiscard]] Rasteriser3D& rasteriser() const { return *m_rasteriser; }
    // Models refused for their size, and faces dropped for want of room,
    // since this renderer was made.
    [[nodiscard]] std::uint64_t refusedModels() const { return m_refusedModels; }
    [[nodiscard]] std::uint64_t droppedFaces() const { return m_droppedFaces; }

protected:
    struct Storage {
        std::array<std::uint8_t, MaxFaces> edgeFlags;
        std::array<std::uint8_t, MaxFaces> nearFlags;
        std::array<std::int32_t, MaxVertices> screenX;
        std::array<std::int32_t, MaxVertices> screenY;
        std::array<std::int32_t, MaxVertices> depth;
        std::array<std::int32_t, MaxVertices> cameraX;
        std::array<std::int32_t, MaxVertices> cameraY;
        std::array<std::int32_t, MaxVertices> cameraZ;
        std::array<std::uint16_t, MaxDepthRange> bucketCounts;
        std::array<std::array<std::uint16_t, MaxFacesPerBucket>, MaxDepthRange> buckets;
        std::array<std::int32_t, Priorities> priorityCounts;
        std::array<std::array<std::int32_t, MaxFacesPerPriority>, Priorities> priorityLists;
        std::array<std::int32_t, MaxFacesPerPriority> depths10;
        std::array<std::int32_t, MaxFacesPerPriority> depths11;
        std::array<std::int32_t, Priorities> depthSums;
        std::array<std::int32_t, 10> clippedX;
        std::array<std::int32_t, 10> clippedY;
        std::array<std::int32_t, 10> clippedColour;
    };

    // Whether the model fits the storage and its arrays hold its counts;
    // one that does not is counted and must not be drawn.
    [[nodiscard]] bool accepts(const Model& model);
    // Slots 0 and 1's projection into the storage (camera coordinates too
    // when the model is textured); divisor 0 divides by each vertex's own
    // depth. False for a model over the limits or with a vertex at depth 0
    // or less (counted refused).
    bool projectModel(const Model& model, std::int32_t pitch, std::int32_t yaw, std::int32_t roll,
                      std::int32_t cameraPitch, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::int32_t divisor);
    // A scene object's vertices turned by its orientation, placed and seen
    // from the camera: screen points (NearVertex for one nearer than depth
    // 50), depths from depth0, camera points when asked. Answers whether a
    // vertex is nearer than depth 50.
    bool projectOriented(const Model& model, std::int32_t orientation, std::int32_t sinPitch,
                         std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                         std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t depth0,
                         bool storeCamera);
    // Whether faces need camera coordinates for texturing: the camera
    // points of a textured face without a coordinate set are its corners.
    [[nodiscard]] static bool hasTexturing(const Model& model);
    // The camera-space points P, M, N of a textured face: its coordinate
    // set when it has one, else its own corners.
    struct TexturePoints {
        std::size_t p;
        std::size_t m;
        std::size_t n;
    };
    [[nodiscard]] static TexturePoints texturePoints(const Model& model, std::size_t face);
    // Clears buckets 0..range - 1.
    void clearBuckets(std::int32_t range);
    // Appends the face to its bucket, clamped into 0..range - 1.
    void addToBucket(std::int32_t bucket, std::int32_t range, std::int32_t face);
    // Calls draw(face) for every bucketed face, far to near, interleaving
    // the priority lists when the model has face priorities.
    template <class DrawFace>
    void drawInOrder(const Model& model, std::int32_t range, DrawFace&& draw);

    std::unique_ptr<Storage> m_storage;
    Rasteriser3D* m_rasteriser;
    std::uint64_t m_refusedModels = 0;
    std::uint64_t m_droppedFaces = 0;

private:
    // Fills the priority lists from the buckets; answers the averages of
    // priorities 1-2, 3-4 and 6-8.
    std::array<std::int32_t, 3> fillPriorityLists(const std::uint8_t* priorities,
                                                  std::int32_t range);
};

}  // namespace mrth::tarnwick

#include "tarnwick/morvith3/scene/ModelRenderer_Order.h"
