#pragma once
// The 3D raster view that scan-converts triangles itself into a 32-bit ARGB
// pixel array in fixed-point arithmetic: item icons and interface models.
// The raster is shared with whoever else holds it (the 2D toolkit bound to
// the same image); destroying the rasteriser releases only its reference.
//
// Spans are always clamped to the viewport, whatever needs clipping says,
// so a caller's wrong flag cannot write outside the raster.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {

class SoftwareRasteriser3D final : public Rasteriser3D {
public:
    SoftwareRasteriser3D(SharedArray<std::uint32_t> raster, std::int32_t width,
                         std::int32_t height);

    // Holds the array, sets the target size, clips to the whole target and
    // sets the viewport to it.
    void setTarget(SharedArray<std::uint32_t> raster, std::int32_t width, std::int32_t height);
    [[nodiscard]] const SharedArray<std::uint32_t>& raster() const { return m_raster; }

    void beginFrame() override {}
    void fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                             std::int32_t x2, std::int32_t x3, std::int32_t hsl1, std::int32_t hsl2,
                             std::int32_t hsl3) override;
    void fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                          std::int32_t x2, std::int32_t x3, std::uint32_t colour) override;
    void fillTexturedTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                              std::int32_t x2, std::int32_t x3, std::int32_t shade1,
                              std::int32_t shade2, std::int32_t shade3, std::int32_t px,
                              std::int32_t mx, std::int32_t nx, std::int32_t py, std::int32_t my,
                              std::int32_t ny, std::int32_t pz, std::int32_t mz, std::int32_t nz,
                              std::int32_t texture) override;
    void fillTexturedTriangleLinear(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                    std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                    std::int32_t shade1, std::int32_t shade2, std::int32_t shade3,
                                    std::int32_t px, std::int32_t mx, std::int32_t nx,
                                    std::int32_t py, std::int32_t my, std::int32_t ny,
                                    std::int32_t pz, std::int32_t mz, std::int32_t nz,
                                    std::int32_t texture) override;

    // Blend of source s over destination d at alpha 2..255.
    [[nodiscard]] static std::uint32_t blend(std::uint32_t source, std::uint32_t destination,
                                             std::int32_t alpha);

private:
    enum class TexturedVariant { PerspectiveEvery8, SpanEnds };

    void fillTextured(TexturedVariant variant, std::int32_t y1, std::int32_t y2, std::int32_t y3,
                      std::int32_t x1, std::int32_t x2, std::int32_t x3, std::int32_t shade1,
                      std::int32_t shade2, std::int32_t shade3, std::int32_t px, std::int32_t mx,
                      std::int32_t nx, std::int32_t py, std::int32_t my, std::int32_t ny,
                      std::int32_t pz, std::int32_t mz, std::int32_t nz, std::int32_t texture);
    // What a span is cut to, copied once a triangle: held in locals, the
    // fillers' pixel stores cannot alias it.
    struct SpanBounds {
        std::uint32_t* raster;
        const std::int32_t* rowOffsets;
        std::size_t rows;
        std::int64_t size;
        std::int32_t viewportWidth;

        // The span cut to the viewport and the raster, and its row's first
        // pixel; nullptr when nothing is left.
        [[nodiscard]] std::uint32_t* cut(std::int32_t y, std::int32_t& start,
                                         std::int32_t& end) const {
            start = std::max(start, 0);
            end = std::min(end, viewportWidth);
            if (start >= end || y < 0 || static_cast<std::size_t>(y) >= rows) return nullptr;
            const std::int64_t offset = rowOffsets[y];
            start = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset + start, 0, size) -
                                              offset);
            end =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(offset + end, 0, size) - offset);
            return start < end ? raster + offset : nullptr;
        }
        // Whether every span of a triangle with these corners lies inside
        // the viewport: an edge's x stays between its ends' (18.14 without
        // wrapping below 2^17), and the rows drawn, below the viewport's
        // height, have offsets.
        [[nodiscard]] bool holds(std::int32_t viewportHeight, std::int32_t x1, std::int32_t x2,
                                 std::int32_t x3) const {
            const auto width = static_cast<std::uint32_t>(viewportWidth);
            return (static_cast<std::uint32_t>(x1) <= width) &
                   (static_cast<std::uint32_t>(x2) <= width) &
                   (static_cast<std::uint32_t>(x3) <= width) & (width < (1u << 17)) &
                   (size >= viewportWidth) & (static_cast<std::uint32_t>(viewportHeight) <= rows);
        }
        // cut(), straight to the row when the triangle's spans need no cut
        // (inside: holds() was true) and its whole row lies in the raster.
        [[nodiscard]] std::uint32_t* row(bool inside, std::int32_t y, std::int32_t& start,
                                         std::int32_t& end) const {
            if (inside) {
                const std::int64_t offset = rowOffsets[y];
                if (holdsRow(offset)) [[likely]]
                    return raster + offset;
            }
            return cut(y, start, end);
        }
        // Whether the whole viewport row at this offset lies in the raster,
        // once holds() is true.
        [[nodiscard]] bool holdsRow(std::int64_t offset) const {
            return static_cast<std::uint64_t>(offset) <=
                   static_cast<std::uint64_t>(size - viewportWidth);
        }
    };
    // Out of line: the rare opaque span that needs cutting.
    [[gnu::cold]] void fillFlatSpanCut(std::int32_t y, std::int32_t start, std::int32_t end,
                                       std::uint32_t colour);
    [[nodiscard]] SpanBounds spanBounds() {
        return {m_raster.data(), m_rowOffsets.data(), m_rowOffsets.size(),
                static_cast<std::int64_t>(m_raster.size()), m_viewportWidth};
    }

    SharedArray<std::uint32_t> m_raster;
    // What the texture provider reports while a textured triangle asks for
    // its pixels; nobody reads it (a texture without pixels is drawn in
    // its average colour).
    ErrorStatus m_textureStatus;
};

}  // namespace mrth::tarnwick
