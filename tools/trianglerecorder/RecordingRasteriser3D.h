#pragma once
// Records every triangle call with the alpha and needs-clipping it was made
// with; the trace names each call ("flat", "gouraud", "textured"), its
// points and its colours, one call a line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::test {

struct RecordedTriangle {
    enum Kind : std::uint8_t { Flat, Gouraud, Textured };
    Kind kind = Flat;
    bool needsClipping = false;
    std::int32_t alpha = 0;
    // y1 y2 y3 x1 x2 x3, then the colours or shades, then the texture
    // points and the texture.
    std::array<std::int32_t, 19> values{};
};

class RecordingRasteriser3D final : public tarnwick::Rasteriser3D {
public:
    // A viewport of width x height with the centre in its middle.
    RecordingRasteriser3D(std::int32_t width, std::int32_t height);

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

    // Replays the recorded calls, with their alpha and clipping, into r.
    void replay(tarnwick::Rasteriser3D& r) const { replay(m_triangles, r); }
    static void replay(const std::vector<RecordedTriangle>& triangles, tarnwick::Rasteriser3D& r);
    void clear();

    const std::vector<RecordedTriangle>& triangles() const { return m_triangles; }
    // One line a call: "flat y1,y2,y3 x1,x2,x3 c=..." and so on.
    std::string trace() const;

private:
    void record(RecordedTriangle::Kind kind, std::initializer_list<std::int32_t> values);

    std::vector<RecordedTriangle> m_triangles;
};

}  // namespace mrth::test
