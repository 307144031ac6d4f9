#pragma once
// Reads what GL drew into the bound framebuffer, as a picture.

#include <cstdint>

#include "rendertest/PngWriter.h"

namespace mrth::test {

// The framebuffer's bottom-left width x height pixels as RGBA rows from the
// top, on the thread whose context is current.
void ReadFramebuffer(std::int32_t width, std::int32_t height, RgbaImage& image);

}  // namespace mrth::test
