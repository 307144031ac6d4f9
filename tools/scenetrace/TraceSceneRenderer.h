#pragma once
// Writes every call a scene draw makes, one line each:
//   paint P X Y tex=T c=SW,SE,NE,NW      a flat floor on plane P
//   shape P X Y                          a shaped floor
//   tiles P X Y SXxSY w=W c=C a=A [all]  a tile area outlined
//   around P FX FY SXxSY w=W c=C a=A [all]
//   model NAME o=O at X,H,Y tag=T [w=W a=A] [only]
// Model positions are from the camera; NAME is a TraceRenderable's name
// ("?" for any other renderable).

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/scene/SceneRenderer.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace mrth::test {

class TraceSceneRenderer final : public tarnwick::SceneRenderer {
public:
    TraceSceneRenderer();

    const std::vector<std::string>& lines() const { return m_lines; }
    // The lines, each ended by a newline.
    std::string text() const;
    void clear() { m_lines.clear(); }
    // A line of the caller's between calls.
    void note(std::string line) { m_lines.push_back(std::move(line)); }

    tarnwick::Rasteriser3D& getRasteriser() override { return m_rasteriser; }
    tarnwick::ModelRenderer& getModelRenderer() override { return m_models; }
    void beginScene(std::int32_t, bool) override {}
    void drawTilePaint(tarnwick::Scene& scene, std::int32_t plane, std::int32_t sinPitch,
                       std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                       std::int32_t tileX, std::int32_t tileY, std::int32_t texture,
                       std::int32_t colour0, std::int32_t colour1, std::int32_t colour2,
                       std::int32_t colour3, std::int32_t alpha) override;
    void drawTileModel(tarnwick::Scene& scene, const tarnwick::TileModel& tile, std::int32_t plane,
                       std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                       std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY) override;
    void outlineTiles(tarnwick::Scene& scene, std::int32_t plane, const CameraAngles& angles,
                      std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                      std::int32_t sizeY, const Highlight& highlight) override;
    void outlineAround(tarnwick::Scene& scene, std::int32_t plane, const CameraAngles& angles,
                       std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                       std::int32_t sizeY, const Highlight& highlight) override;

private:
    class Models final : public tarnwick::ModelRenderer {
    public:
        Models(tarnwick::Rasteriser3D& rasteriser, std::vector<std::string>& lines)
            : ModelRenderer(rasteriser), m_lines(&lines) {}
        void drawModel(const tarnwick::Model&, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
        void drawModelScaled(const tarnwick::Model&, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) override {}
        void drawRenderable(tarnwick::Renderable& renderable, std::int32_t orientation,
                            std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                            std::int32_t cosYaw, std::int32_t x, std::int32_t y, std::int32_t z,
                            tarnwick::SceneTagValue tag, std::int32_t modelArgument,
                            const void* highlight, bool outlineOnly) override;

    private:
        std::vector<std::string>* m_lines;
    };

    std::vector<std::string> m_lines;
    RecordingRasteriser3D m_rasteriser;
    Models m_models;
};

}  // namespace mrth::test
