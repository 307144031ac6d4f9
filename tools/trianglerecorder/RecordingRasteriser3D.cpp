/*
 * Takes the place of a drawing rasteriser and stores the triangle calls it receives instead of
 * filling pixels. A fill call packs its arguments into a fixed array, together with the alpha and
 * clipping flag in force at that moment. The list can then be replayed into another rasteriser or
 * printed as text. The positions in the array are a contract between the fill methods, replay and
 * trace, so a change to one needs the same change in the others.
 */
#include "trianglerecorder/RecordingRasteriser3D.h"

#include <algorithm>
#include <sstream>

namespace mrth::test {

// There is no raster to take a size from, so the target size is stored by hand and the clip opened
// over the whole of it.
RecordingRasteriser3D::RecordingRasteriser3D(std::int32_t width, std::int32_t height) {
    m_targetWidth = width;
    m_targetHeight = height;
    setClip(0, 0, width, height);
    applyClip();
}

// Flat passes 7 values, gouraud 9 and textured the full 19; slots not passed stay 0. The copy does
// not check the length, so a longer list would need a larger array.
void RecordingRasteriser3D::record(RecordedTriangle::Kind kind,
                                   std::initializer_list<std::int32_t> values) {
    RecordedTriangle triangle;
    triangle.kind = kind;
    triangle.needsClipping = m_needsClipping;
    triangle.alpha = m_alpha;
    std::copy(values.begin(), values.end(), triangle.values.begin());
    m_triangles.push_back(triangle);
}

void RecordingRasteriser3D::fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                                std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                                std::int32_t hsl1, std::int32_t hsl2,
                                                std::int32_t hsl3) {
    record(RecordedTriangle::Gouraud, {y1, y2, y3, x1, x2, x3, hsl1, hsl2, hsl3});
}

void RecordingRasteriser3D::fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                             std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                             std::uint32_t colour) {
    // The cast keeps the bit pattern: 0xFFD04030 is stored as a negative number, and replay and
    // trace cast it back.
    record(RecordedTriangle::Flat, {y1, y2, y3, x1, x2, x3, static_cast<std::int32_t>(colour)});
}

void RecordingRasteriser3D::fillTexturedTriangle(
    std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1, std::int32_t x2,
    std::int32_t x3, std::int32_t shade1, std::int32_t shade2, std::int32_t shade3, std::int32_t px,
    std::int32_t mx, std::int32_t nx, std::int32_t py, std::int32_t my, std::int32_t ny,
    std::int32_t pz, std::int32_t mz, std::int32_t nz, std::int32_t texture) {
    record(RecordedTriangle::Textured, {y1, y2, y3, x1, x2, x3, shade1, shade2, shade3, px, mx, nx,
                                        py, my, ny, pz, mz, nz, texture});
}

void RecordingRasteriser3D::fillTexturedTriangleLinear(
    std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1, std::int32_t x2,
    std::int32_t x3, std::int32_t shade1, std::int32_t shade2, std::int32_t shade3, std::int32_t px,
    std::int32_t mx, std::int32_t nx, std::int32_t py, std::int32_t my, std::int32_t ny,
    std::int32_t pz, std::int32_t mz, std::int32_t nz, std::int32_t texture) {
    // Recorded as Textured, so a linear call is replayed through fillTexturedTriangle and looks
    // the same in the trace.
    fillTexturedTriangle(y1, y2, y3, x1, x2, x3, shade1, shade2, shade3, px, mx, nx, py, my, ny, pz,
                         mz, nz, texture);
}

// Overwrites the alpha and clipping flag of r and leaves them at the last triangle's values; the
// clip rectangle and zoom stay those of r. The list must not belong to r itself, whose fills would
// grow it during the walk.
void RecordingRasteriser3D::replay(const std::vector<RecordedTriangle>& triangles,
                                   tarnwick::Rasteriser3D& r) {
    for (const RecordedTriangle& t : triangles) {
        const auto& v = t.values;
        r.m_needsClipping = t.needsClipping;
        r.m_alpha = t.alpha;
        switch (t.kind) {
            case RecordedTriangle::Flat:
                r.fillFlatTriangle(v[0], v[1], v[2], v[3], v[4], v[5],
                                   static_cast<std::uint32_t>(v[6]));
                break;
            case RecordedTriangle::Gouraud:
                r.fillGouraudTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
                break;
            case RecordedTriangle::Textured:
                r.fillTexturedTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                       v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17],
                                       v[18]);
                break;
        }
    }
}

void RecordingRasteriser3D::clear() {
    m_triangles.clear();
}

std::string RecordingRasteriser3D::trace() const {
    std::ostringstream out;
    for (const RecordedTriangle& t : m_triangles) {
        const auto& v = t.values;
        // Indexed by Kind, so the order must follow the enum.
        static constexpr const char* Names[] = {"flat", "gouraud", "textured"};
        // Points are printed as x,y pairs although rows are stored first: rows 4 60 4 with columns
        // 4 10 70 give "4,4 10,60 70,4".
        out << Names[t.kind] << ' ' << v[3] << ',' << v[0] << ' ' << v[4] << ',' << v[1] << ' '
            << v[5] << ',' << v[2];
        if (t.kind == RecordedTriangle::Flat) {
            // std::hex sticks to the stream; without std::dec the numbers after it would be
            // printed in hex too.
            out << " c=" << std::hex << static_cast<std::uint32_t>(v[6]) << std::dec;
        } else {
            out << " c=" << v[6] << ',' << v[7] << ',' << v[8];
        }
        // The plane points in v[9] to v[17] are left out, so calls that differ only there have
        // equal traces.
        if (t.kind == RecordedTriangle::Textured) out << " t=" << v[18];
        if (t.alpha != 0) out << " a=" << t.alpha;
        if (t.needsClipping) out << " clip";
        out << '\n';
    }
    return out.str();
}

}  // namespace mrth::test
