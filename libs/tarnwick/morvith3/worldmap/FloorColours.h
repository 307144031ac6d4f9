#pragma once
// The flat colour of a floor overlay on the world map: the overlay's
// secondary colour, else its texture's average colour, else its primary
// colour, darkened to three quarters of its lightness and looked up in the
// renderer's HSL palette. packHsl is in PackHsl.h.

#include <cstdint>

namespace mrth::tarnwick {

class TextureColourSource;

// ARGB (alpha 0xFF) of floor overlay definition overlayId (a stored
// overlay value less 1), or fallback when there is no such definition or
// it has no colour of its own (primary 0xFF00FF without a secondary colour
// or a texture). textures may be null: a texture then counts as absent
// (its average colour 0).
[[nodiscard]] std::uint32_t floorColourToRgb(std::int32_t overlayId, std::uint32_t fallback,
                                             TextureColourSource* textures);

// The HSL colour with its lightness scaled by 96 / 128 (truncating) and
// raised to at least 2; hue and saturation kept. Always a palette index.
[[nodiscard]] constexpr std::int32_t darkenHsl(std::int32_t hsl) {
    std::int32_t lightness = (hsl & 0x7F) * 96 / 128;
    if (lightness < 2) lightness = 2;
    return (hsl & 0xFF80) + lightness;
}

}  // namespace mrth::tarnwick
