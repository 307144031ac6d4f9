#pragma once
// What one canvas texture holds, kept on the CPU side, so that a canvas
// upload sends only what differs from it: a canvas drawn the same as the
// last time this texture was written uploads nothing, and a change uploads
// the 32 x 32 tiles it touched, merged into few rectangles. It also knows
// which tiles hold anything but transparent black, the only ones the
// canvas layer has to draw.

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

    // The tiles of the content last taken with a pixel other than 0, as
    // few rectangles, top to bottom: fully transparent black shows nothing
    // over the scene, so the rest of the canvas need not be drawn.
    const std::vector<Rect>& ContentRects();

    // The content tiles split in two, as few rectangles each, top to
    // bottom: those whose every pixel is opaque (alpha 255), which show the
    // same copied as drawn, and the rest.
    const std::vector<Rect>& SolidRects();
    const std::vector<Rect>& MixedRects();

    // Drawing those rectangles blended gives what drawing them unblended
    // gives: no pixel of them has an alpha strictly between 0 and 255 (an
    // alpha of 0 with any colour is drawn opaque), and either none is
    // transparent black or what lies under the canvas is transparent black
    // too. False while the content is not known pixel by pixel.
    bool ContentDrawsOpaque(bool overTransparentBlack);

    // The texture was made anew: its content is unknown.
    void Reset();

private:
    // Per tile of the content: any pixel but transparent black; a pixel
    // with alpha strictly between 0 and 255 (or not looked through); a
    // transparent black one.
    static constexpr std::uint8_t TileContent = 1;
    static constexpr std::uint8_t TilePartial = 2;
    static constexpr std::uint8_t TileClear = 4;
    // Every pixel has alpha 255.
    static constexpr std::uint8_t TileSolid = 8;
    // Over the canvas pixels (m_width x m_height); 0 for no content.
    // Without classify only content is looked for (and reported partial).
    std::uint8_t TileFlags(const std::uint32_t* pixels, std::int32_t tileX, std::int32_t tileY,
                           bool classify) const;
    void FindContentTiles(const std::uint32_t* pixels, bool classify);
    // Once a run of whole writes ends: the kept content looked through.
    void ClassifyAfterRun();
    // The content rectangles and tile counts from the tiles' flags.
    void Summarise();

    std::vector<std::uint32_t> m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_across = 0;
    std::int32_t m_down = 0;
    // Per tile: changed by this update; its content flags.
    std::vector<std::uint8_t> m_changedTiles;
    std::vector<std::uint8_t> m_contentTiles;
    std::vector<Rect> m_contentRects;
    std::vector<Rect> m_solidRects;
    std::vector<Rect> m_mixedRects;
    // Scratch of the summary: one kind of tile set.
    std::vector<std::uint8_t> m_kindTiles;
    std::uint32_t m_partialTiles = 0;
    std::uint32_t m_clearTiles = 0;
    bool m_contentChanged = false;
    // Whole writes in a row.
    std::uint32_t m_wholeRun = 0;
    // The tiles' flags came from a whole write not looked through.
    bool m_unclassified = false;
    // Scratch of the merge: rectangles still open at the band above.
    std::vector<std::size_t> m_open;
    std::vector<std::size_t> m_nextOpen;
};

}  // namespace mrth::tarnwick
