/*
 * Turns a floor overlay into a map colour: picks a packed HSL value, darkens it and looks it up in
 * the rasteriser's palette.
 */
#include "tarnwick/morvith3/worldmap/FloorColours.h"

#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"
#include "tarnwick/morvith3/worldmap/PackHsl.h"

namespace mrth::tarnwick {

std::uint32_t floorColourToRgb(std::int32_t overlayId, std::uint32_t fallback,
                               TextureColourSource* textures) {
    const FloorOverlayType* overlay = getFloorOverlayType(overlayId);
    if (overlay == nullptr) return fallback;
    std::int32_t hsl = 0;
    // The secondary colour wins even when the overlay also has a texture.
    if (overlay->m_secondaryRgb >= 0) {
        hsl = packHsl(overlay->m_secondaryHue, overlay->m_secondarySaturation,
                      overlay->m_secondaryLightness);
    } else if (overlay->m_texture >= 0) {
        // Without a texture source the value is 0 and still goes through the palette, not to the
        // fallback.
        hsl = textures != nullptr ? textures->getAverageColour(overlay->m_texture) : 0;
    } else if (overlay->m_rgb == FloorOverlayType::NoColour) {
        return fallback;
    } else {
        hsl = packHsl(overlay->m_hue, overlay->m_saturation, overlay->m_lightness);
    }
    // Sets the top byte to full alpha; the fallback is returned unchanged.
    return Rasteriser3D::getHslPalette()[darkenHsl(hsl)] | 0xFF000000u;
}

}  // namespace mrth::tarnwick
