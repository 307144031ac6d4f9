#pragma once
// How the scene drawing reaches a rasteriser and a model renderer, draws
// floors and marks tile areas: the software implementation
// (SoftwareSceneRenderer) draws models only; the game view's renderer also
// draws floors and marks.

#include <cstdint>

namespace mrth::tarnwick {

class ModelRenderer;
class Rasteriser3D;
class Scene;
class TileModel;

class SceneRenderer {
public:
    // The camera's pitch and yaw as table sines and cosines (65536 = 1).
    struct CameraAngles {
        std::int32_t sinPitch;
        std::int32_t cosPitch;
        std::int32_t sinYaw;
        std::int32_t cosYaw;
    };
    // How a tile area is marked: every cell edge or only the rim, the
    // outline width in pixels (0 none), a 16-bit HSL colour and the fill's
    // alpha (0 none).
    struct Highlight {
        bool allEdges = false;
        std::int32_t width = 0;
        std::int32_t colour = 0;
        std::int32_t fillAlpha = 0;
    };

    virtual ~SceneRenderer() = default;

    // Slots 0-4.
    virtual Rasteriser3D& getRasteriser() = 0;
    virtual ModelRenderer& getModelRenderer() = 0;
    // Once a frame, before the scene is prepared.
    virtual void beginScene(std::int32_t frameCounter, bool mouseInView) = 0;
    // A flat tile: corner colours 0-3 (16-bit HSL, or 12345678 hidden),
    // texture -1 for none, and the paint's alpha.
    virtual void drawTilePaint(Scene& scene, std::int32_t plane, std::int32_t sinPitch,
                               std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                               std::int32_t tileX, std::int32_t tileY, std::int32_t texture,
                               std::int32_t colour0, std::int32_t colour1, std::int32_t colour2,
                               std::int32_t colour3, std::int32_t alpha) = 0;
    virtual void drawTileModel(Scene& scene, const TileModel& tile, std::int32_t plane,
                               std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                               std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY) = 0;
    // Outlines and fills sizeX x sizeY tiles from (tileX, tileY), or the
    // same area centred on a fine position.
    virtual void outlineTiles(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                              std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                              std::int32_t sizeY, const Highlight& highlight) = 0;
    virtual void outlineAround(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                               std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                               std::int32_t sizeY, const Highlight& highlight) = 0;

protected:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = default;
    SceneRenderer& operator=(const SceneRenderer&) = default;
};

}  // namespace mrth::tarnwick
