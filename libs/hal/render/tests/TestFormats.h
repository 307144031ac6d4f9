#pragma once

#include <cstdint>

// Texture format ids the GL tests create their textures and targets with.
namespace mrth::render::testformat {

inline constexpr std::uint32_t Rgba8 = 7;
inline constexpr std::uint32_t Depth24Stencil8 = 14;
inline constexpr std::uint32_t Depth24 = 15;
inline constexpr std::uint32_t Dxt1 = 25;

}  // namespace mrth::render::testformat
