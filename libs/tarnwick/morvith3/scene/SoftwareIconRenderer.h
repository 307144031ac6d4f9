#pragma once
// The item icons' renderer: the static off-screen software renderer (block
// colours off, the model renderer's perspective draw), sprite outlines and
// shadows, and boxed font text, all into the icon sprite last bound.
// Installed for the program when the rasteriser's tables are made.
//
// Logic thread only, like the icon cache that calls it.

#include "tarnwick/morvith3/config/IconRenderer.h"

namespace mrth::tarnwick {

class OffscreenSoftwareRenderer;

class SoftwareIconRenderer final : public IconRenderer {
public:
    explicit SoftwareIconRenderer(OffscreenSoftwareRenderer& target) : m_target(&target) {}

    // The one over OffscreenSoftwareRenderer::iconInstance().
    static SoftwareIconRenderer& instance();

    void bindTarget(Sprite& target) override;
    void setProjectionCentre(std::int32_t x, std::int32_t y) override;
    TrigTable sineTable() const override;
    TrigTable cosineTable() const override;
    void drawModel(const Model& model, const ModelOrientation& angles, std::int32_t x,
                   std::int32_t y, std::int32_t z) override;
    void drawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) override;
    void outline(Sprite& sprite, std::uint32_t colour) override;
    void shadow(Sprite& sprite, std::uint32_t colour) override;
    void drawLines(const Font& font, std::string_view text, const TextBox& box) override;

private:
    OffscreenSoftwareRenderer* m_target;
};

}  // namespace mrth::tarnwick
