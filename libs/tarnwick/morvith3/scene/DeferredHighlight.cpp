/*
 * Turns the stored highlights into renderer calls. tileMarking and modelMarking translate a
 * highlight's flags into drawing settings; each draw override applies one of them to its own copy
 * of the highlight and passes it on with the stored position, models to the ModelRenderer and tile
 * areas to the SceneRenderer.
 */
#include "tarnwick/morvith3/scene/DeferredHighlight.h"

#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"

namespace mrth::tarnwick {

SceneRenderer::Highlight DeferredHighlight::tileMarking(const SceneHighlight& highlight) {
    // The braces fill Highlight by position, so the order of these four values matters.
    return SceneRenderer::Highlight{
        (highlight.flags & SceneHighlight::AllEdges) != 0, highlight.getTileOutlineWidth(),
        highlight.colour, HighlightStyle::tileFillAlpha(highlight)};
}

ModelOutline DeferredHighlight::modelMarking(const SceneHighlight& highlight) {
    ModelOutline outline;
    outline.colour = highlight.colour;
    // A width of 0 stands in when the flag is missing, whatever outlineWidth holds; the fill alpha
    // below follows the same rule.
    outline.width =
        (highlight.flags & SceneHighlight::OutlineModel) != 0 ? highlight.outlineWidth : 0;
    // Only the low byte is kept: 0x1FF becomes 0xFF, and 256 becomes 0.
    outline.fillAlpha = (highlight.flags & SceneHighlight::FillModel) != 0
                            ? static_cast<std::uint8_t>(highlight.fillAlpha & 0xFF)
                            : std::uint8_t{0};
    return outline;
}

void DeferredModelHighlight::draw(Scene&, SceneRenderer&, ModelRenderer& models,
                                  const SceneRenderer::CameraAngles& angles,
                                  std::int32_t cycle) const {
    // Built on the stack for this one call, which gets its address.
    const ModelOutline outline = modelMarking(m_highlight);
    models.drawRenderable(*m_renderable, m_orientation, angles.sinPitch, angles.cosPitch,
                          angles.sinYaw, angles.cosYaw, m_x, m_height, m_y, m_tag, cycle, &outline,
                          true);
}

void DeferredAnchorOutline::draw(Scene& scene, SceneRenderer& renderer, ModelRenderer&,
                                 const SceneRenderer::CameraAngles& angles, std::int32_t) const {
    renderer.outlineTiles(scene, m_plane, angles, m_tileX, m_tileY, m_sizeX, m_sizeY,
                          tileMarking(m_highlight));
}

void DeferredPositionOutline::draw(Scene& scene, SceneRenderer& renderer, ModelRenderer&,
                                   const SceneRenderer::CameraAngles& angles, std::int32_t) const {
    // Only the anchor's size is used; the place comes from the fine position.
    renderer.outlineAround(scene, m_plane, angles, m_fineX, m_fineY, m_anchor.sizeX, m_anchor.sizeY,
                           tileMarking(m_highlight));
}

}  // namespace mrth::tarnwick
