#pragma once
// A highlight the scene draws after everything else, so it shows through
// what stands in front: a model's outline or fill, or the outline and fill
// of a tile area (anchored on tiles or centred on a fine position). Queued
// by Scene::draw, drawn in order and dropped by Scene::drawDeferred.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/scene/SceneRenderer.h"

namespace mrth::tarnwick {

class DeferredHighlight {
public:
    virtual ~DeferredHighlight() = default;
    virtual void draw(Scene& scene, SceneRenderer& renderer, ModelRenderer& models,
                      const SceneRenderer::CameraAngles& angles, std::int32_t cycle) const = 0;

    // The tile-area and model marking a highlight asks for.
    static SceneRenderer::Highlight tileMarking(const SceneHighlight& highlight);
    static ModelOutline modelMarking(const SceneHighlight& highlight);

protected:
    DeferredHighlight() = default;
    DeferredHighlight(const DeferredHighlight&) = default;
    DeferredHighlight& operator=(const DeferredHighlight&) = default;
};

// The model drawn again, outline and fill only.
class DeferredModelHighlight final : public DeferredHighlight {
public:
    DeferredModelHighlight(std::shared_ptr<Renderable> renderable, std::int32_t orientation,
                           std::int32_t x, std::int32_t height, std::int32_t y, SceneTagValue tag,
                           const SceneHighlight& highlight)
        : m_renderable(std::move(renderable)),
          m_orientation(orientation),
          m_x(x),
          m_height(height),
          m_y(y),
          m_tag(tag),
          m_highlight(highlight) {}
    void draw(Scene& scene, SceneRenderer& renderer, ModelRenderer& models,
              const SceneRenderer::CameraAngles& angles, std::int32_t cycle) const override;

private:
    std::shared_ptr<Renderable> m_renderable;
    std::int32_t m_orientation;
    std::int32_t m_x;  // from the camera
    std::int32_t m_height;
    std::int32_t m_y;
    SceneTagValue m_tag;
    SceneHighlight m_highlight;
};

// sizeX x sizeY tiles from (tileX, tileY).
class DeferredAnchorOutline final : public DeferredHighlight {
public:
    DeferredAnchorOutline(std::int32_t plane, std::int32_t tileX, std::int32_t tileY,
                          std::int32_t sizeX, std::int32_t sizeY, const SceneHighlight& highlight)
        : m_plane(plane),
          m_tileX(tileX),
          m_tileY(tileY),
          m_sizeX(sizeX),
          m_sizeY(sizeY),
          m_highlight(highlight) {}
    void draw(Scene& scene, SceneRenderer& renderer, ModelRenderer& models,
              const SceneRenderer::CameraAngles& angles, std::int32_t cycle) const override;

private:
    std::int32_t m_plane;
    std::int32_t m_tileX;
    std::int32_t m_tileY;
    std::int32_t m_sizeX;
    std::int32_t m_sizeY;
    SceneHighlight m_highlight;
};

// The anchor's size, centred on a fine position.
class DeferredPositionOutline final : public DeferredHighlight {
public:
    DeferredPositionOutline(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                            const SceneAnchor& anchor, const SceneHighlight& highlight)
        : m_plane(plane),
          m_fineX(fineX),
          m_fineY(fineY),
          m_anchor(anchor),
          m_highlight(highlight) {}
    void draw(Scene& scene, SceneRenderer& renderer, ModelRenderer& models,
              const SceneRenderer::CameraAngles& angles, std::int32_t cycle) const override;

private:
    std::int32_t m_plane;
    std::int32_t m_fineX;
    std::int32_t m_fineY;
    SceneAnchor m_anchor;
    SceneHighlight m_highlight;
};

}  // namespace mrth::tarnwick
