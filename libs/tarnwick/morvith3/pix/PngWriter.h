#pragma once
// ARGB pixels to a PNG file (8-bit RGB, no alpha: the canvas is opaque).
// Safe on any thread.

#include <cstdint>
#include <span>
#include <string>

namespace mrth::tarnwick {

// Writes width x height pixels, rows top to bottom, to path (made or
// replaced). False with a reason when the size does not match the pixels
// or the file cannot be written; a half-written file is removed.
[[nodiscard]] bool WritePngArgb(const std::string& path, std::span<const std::uint32_t> pixels,
                                std::int32_t width, std::int32_t height, std::string& error);

}  // namespace mrth::tarnwick
