/*
 * Draws item icons by passing each request to the parts of one off-screen software renderer.
 * bindTarget has to come first: it gives the toolkit and the rasteriser the same pixel buffer, so
 * models, sprites and text land in one image. outline and shadow do not touch that target and act
 * on the sprite they are given.
 */
#include "tarnwick/morvith3/scene/SoftwareIconRenderer.h"

#include "core/Rect.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/OffscreenSoftwareRenderer.h"

namespace mrth::tarnwick {

SoftwareIconRenderer& SoftwareIconRenderer::instance() {
    // Built on the first call and kept for the rest of the program; it holds only a pointer to the
    // icon target, which has to outlive it.
    static SoftwareIconRenderer renderer(OffscreenSoftwareRenderer::iconInstance());
    return renderer;
}

void SoftwareIconRenderer::bindTarget(Sprite& target) {
    m_target->toolkit().Init(target.m_pixels, target.m_width, target.m_height);
    // setTarget also resets the clip to the whole sprite. With block colours off, smooth-shaded
    // faces change colour at each pixel rather than in groups of four.
    SoftwareRasteriser3D& rasteriser = m_target->rasteriser();
    rasteriser.setTarget(target.m_pixels, target.m_width, target.m_height);
    rasteriser.clearBlockColours();
}

void SoftwareIconRenderer::setProjectionCentre(std::int32_t x, std::int32_t y) {
    m_target->rasteriser().setCentre(x, y);
}

TrigTable SoftwareIconRenderer::sineTable() const {
    return TrigTable(Rasteriser3D::getSineTable(), TrigTableEntries);
}

TrigTable SoftwareIconRenderer::cosineTable() const {
    return TrigTable(Rasteriser3D::getCosineTable(), TrigTableEntries);
}

void SoftwareIconRenderer::drawModel(const Model& model, const ModelOrientation& angles,
                                     std::int32_t x, std::int32_t y, std::int32_t z) {
    m_target->modelRenderer().drawModel(model, angles.pitch, angles.yaw, angles.roll,
                                        angles.cameraPitch, x, y, z);
}

void SoftwareIconRenderer::drawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) {
    m_target->toolkit().DrawSprite(sprite, x, y);
}

void SoftwareIconRenderer::outline(Sprite& sprite, std::uint32_t colour) {
    sprite.outline(colour);
}

void SoftwareIconRenderer::shadow(Sprite& sprite, std::uint32_t colour) {
    sprite.shadow(colour);
}

void SoftwareIconRenderer::drawLines(const Font& font, std::string_view text, const TextBox& box) {
    // A negative colour keeps its bits in the cast: -1 becomes 0xFFFFFFFF.
    font.drawLines(text, Rect(box.x, box.y, box.width, box.height),
                   static_cast<std::uint32_t>(box.colour), box.shadowColour,
                   box.horizontalAlignment, box.verticalAlignment, box.lineHeight,
                   m_target->toolkit());
}

}  // namespace mrth::tarnwick
