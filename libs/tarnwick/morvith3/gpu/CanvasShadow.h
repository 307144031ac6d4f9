#pragma once
// What one canvas texture holds, kept on the CPU side, so that a canvas
// upload sends only what differs from it: a canvas drawn the same as the
// last time this texture was written uploads nothing, and a change uploads
// the 32 x 32 tiles it touched, merged into few rectangles.

#include <cstdint>
#include <vector>

#include "core/Rect.h"

namespace mrth::tarnwick {

class CanvasShadow {
public:
    static constexpr std::int32_t TileSize = 32;

    // Compares the canvas (width x height ARGB words, row-major) with what
    // the texture holds and takes it as the texture's new content. The
    // rectangles to write into the texture go to changed, top to bottom:
    // the whole canvas when the texture's content is unknown (new, resized)
    // or most of it changed, none when nothing did.
    void Update(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                std::vector<Rect>& changed);

    // The texture was made anew: its content is unknown.
    void Reset();

private:
    std::vector<std::uint32_t> m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    // Scratch of Update: the changed tiles of one band, and the rectangles
    // still open at the band above.
    std::vector<std::uint8_t> m_bandTiles;
    std::vector<std::size_t> m_open;
    std::vector<std::size_t> m_nextOpen;
};

}  // namespace mrth::tarnwick
