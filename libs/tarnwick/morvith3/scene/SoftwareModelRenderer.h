#pragma once
// The model renderer of the software rasteriser: projects a model's
// vertices into the scratch arrays, culls back faces, orders the faces far
// to near, clips faces that cross the near plane and hands each to the
// rasteriser's triangle operations. Scene objects are also picked here
// (their tags go to PickedTags).
//
// Arithmetic follows the 16.16 fixed-point rules of the other renderers;
// products that could leave 32 bits are formed in 64 (the same results
// wherever 32 suffice). Vertex projection and face drawing are in
// SoftwareModelRenderer.cpp, the face operations in
// SoftwareModelRenderer_Faces.cpp.

#include <cstdint>

#include "tarnwick/morvith3/scene/ModelRenderer.h"

namespace mrth::tarnwick {

struct ModelBox;

class SoftwareModelRenderer final : public ModelRenderer {
public:
    explicit SoftwareModelRenderer(Rasteriser3D& rasteriser) : ModelRenderer(rasteriser) {}

    // A vertex at depth 0 or less skips the model (it is counted refused).
    void drawModel(const Model& model, std::int32_t pitch, std::int32_t yaw, std::int32_t roll,
                   std::int32_t cameraPitch, std::int32_t x, std::int32_t y,
                   std::int32_t z) override;
    void drawModelScaled(const Model& model, std::int32_t pitch, std::int32_t yaw,
                         std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                         std::int32_t y, std::int32_t z, std::int32_t divisor) override;
    void drawRenderable(Renderable& renderable, std::int32_t orientation, std::int32_t sinPitch,
                        std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                        std::int32_t x, std::int32_t y, std::int32_t z, SceneTagValue tag,
                        std::int32_t modelArgument, const void* highlight,
                        bool outlineOnly) override;

    // The common second half: culls and buckets the faces, picks (pick set:
    // the tag is added at most once), draws them in order.
    void projectAndSort(const Model& model, bool nearPlane, bool pick, SceneTagValue tag);
    void drawFace(const Model& model, std::int32_t face);
    // A face crossing the near plane (depth 50), cut into one or two
    // triangles.
    void drawClippedFace(const Model& model, std::int32_t face);

private:
    // Slots 0 and 1: divisor 0 projects with each vertex's own depth.
    void drawOriented(const Model& model, std::int32_t pitch, std::int32_t yaw, std::int32_t roll,
                      std::int32_t cameraPitch, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::int32_t divisor);
    // Whether the mouse ray crosses the model's box; no ray, no pick.
    bool rayHitsBox(const ModelBox& box, std::int32_t sinPitch, std::int32_t cosPitch,
                    std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x, std::int32_t y,
                    std::int32_t z) const;
    // The point where the edge from vertex u (behind) to v (in front) meets
    // the near plane, appended to the clipped polygon.
    void addCut(std::int32_t u, std::int32_t v, std::int32_t colourU, std::int32_t colourV,
                std::int32_t& points);
    void drawClippedTriangle(const Model& model, std::int32_t face, std::int32_t p0,
                             std::int32_t p1, std::int32_t p2);
};

}  // namespace mrth::tarnwick
