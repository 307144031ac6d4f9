#pragma once
// A scene renderer that paints into a software raster: flat floors as two
// gouraud triangles at their projected corners (hidden corners left out),
// shaped floors triangle by triangle, models through the software model
// renderer. Textured floors are drawn textured while a texture provider is
// installed (Rasteriser3D::setTextureProvider). Tile marks are not drawn.
// For tools and tests, not the client.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/scene/SceneRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareSceneRenderer.h"

namespace mrth::test {

struct ViewCameraPose {
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
    std::int32_t height = 0;  // heights grow downward
    std::int32_t pitch = 0;   // 128..383
    std::int32_t yaw = 0;     // 0..2047
};

// A camera over a tile's south-west corner, the given height above the
// ground there, pitched and turned.
struct TileCamera {
    std::int32_t tileX = 0;
    std::int32_t tileY = 0;
    std::int32_t aboveGround = 0;
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
};
ViewCameraPose PoseOver(const tarnwick::Scene& scene, const TileCamera& camera);

// The camera's view of a scene drawn through a PictureSceneRenderer: ARGB
// pixels, width x height, 0 where nothing is drawn. Resets the
// process-wide visibility maps for this viewport.
std::vector<std::uint32_t> DrawSceneView(tarnwick::Scene& scene, const ViewCameraPose& pose,
                                         std::int32_t width, std::int32_t height);

class PictureSceneRenderer final : public tarnwick::SceneRenderer {
public:
    // The rasteriser outlives this renderer.
    explicit PictureSceneRenderer(tarnwick::SoftwareRasteriser3D& rasteriser)
        : m_rasteriser(&rasteriser), m_models(rasteriser) {}

    tarnwick::Rasteriser3D& getRasteriser() override { return *m_rasteriser; }
    tarnwick::ModelRenderer& getModelRenderer() override { return m_models.getModelRenderer(); }
    void beginScene(std::int32_t, bool) override {}
    void drawTilePaint(tarnwick::Scene& scene, std::int32_t plane, std::int32_t sinPitch,
                       std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                       std::int32_t tileX, std::int32_t tileY, std::int32_t texture,
                       std::int32_t colour0, std::int32_t colour1, std::int32_t colour2,
                       std::int32_t colour3, std::int32_t alpha) override;
    void drawTileModel(tarnwick::Scene& scene, const tarnwick::TileModel& tile, std::int32_t plane,
                       std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                       std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY) override;
    void outlineTiles(tarnwick::Scene&, std::int32_t, const CameraAngles&, std::int32_t,
                      std::int32_t, std::int32_t, std::int32_t, const Highlight&) override {}
    void outlineAround(tarnwick::Scene&, std::int32_t, const CameraAngles&, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, const Highlight&) override {}

private:
    tarnwick::SoftwareRasteriser3D* m_rasteriser;
    tarnwick::SoftwareSceneRenderer m_models;
};

}  // namespace mrth::test
