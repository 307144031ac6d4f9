#pragma once
// Models made in code, for the sample world: vertices in model units (a
// tile is 128; y grows downward, so a point above the base has negative
// y), faces with a 16-bit HSL colour and optionally a texture, wound so
// that they face away from the solid they close. The record is written in
// the FF FF format (ModelRecord.h).

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "cachebuilder/ModelRecord.h"
#include "core/HslColour.h"

namespace mrth::test {

struct Point3 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

struct FaceStyle {
    std::uint16_t colour = 0;     // 16-bit HSL
    std::int16_t texture = -1;    // -1 untextured
    std::int32_t textureSpan = 128;  // model units one repeat of the texture covers
    bool flat = false;             // one shade for the whole face
    std::uint8_t label = 0;        // face label (alpha transforms)
    // Faces of a higher priority are drawn over those of a lower one within
    // the model: for details laid on a larger face.
    std::uint8_t priority = 0;
    // Textured faces facing mostly the same axis share one mapping, laid
    // on that axis's plane through the model's origin (so that a rounded
    // solid takes few texture triangles); otherwise a face has its own,
    // along its first edge.
    bool axisMapped = false;
};

// The 16-bit HSL code of a 24-bit RGB colour (0xRRGGBB).
[[nodiscard]] std::uint16_t Hsl(std::uint32_t rgb);

class ModelBuilder {
public:
    // New vertices carry the label until it is changed (0 at first).
    void setLabel(std::uint8_t label) { m_label = label; }
    std::int32_t vertex(const Point3& point);
    std::int32_t vertex(std::int32_t x, std::int32_t y, std::int32_t z) { return vertex({x, y, z}); }

    // A triangle, front face seen with a, b, c counterclockwise.
    void triangle(std::int32_t a, std::int32_t b, std::int32_t c, const FaceStyle& style);
    // The same turned, when needed, to face away from the point inside.
    void triangleOutward(std::int32_t a, std::int32_t b, std::int32_t c, const Point3& inside,
                         const FaceStyle& style);
    // Two triangles a, b, c and a, c, d of a flat convex quad.
    void quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
              const FaceStyle& style);
    void quadOutward(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                     const Point3& inside, const FaceStyle& style);
    // Both faces of a thin panel.
    void panel(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
               const FaceStyle& style);

    // A box from min to max; top and bottom styles apart from the sides.
    void box(const Point3& min, const Point3& max, const FaceStyle& sides, const FaceStyle& top,
             bool withBottom = false);
    // An upright prism of n sides (a cylinder, or a cone where a radius is
    // 0), its axis through centre (x, z) from height top to bottom, radii at
    // each end; closed at the top by the cap when one is given.
    void prism(std::int32_t centreX, std::int32_t centreZ, std::int32_t top, std::int32_t bottom,
               std::int32_t topRadius, std::int32_t bottomRadius, std::int32_t sides,
               const FaceStyle& side, const FaceStyle* cap);
    // A prism along x (a log lying east-west).
    void lyingPrism(std::int32_t fromX, std::int32_t toX, std::int32_t centreY,
                    std::int32_t centreZ, std::int32_t radius, std::int32_t sides,
                    const FaceStyle& side, const FaceStyle& cap);

    Point3 at(std::int32_t vertex) const;

    // The record; per-face priorities only when some face has one.
    [[nodiscard]] ModelRecord record() const;
    [[nodiscard]] std::vector<std::uint8_t> encode() const;

private:
    void addFace(std::int32_t a, std::int32_t b, std::int32_t c, const FaceStyle& style,
                 std::int32_t mapping);
    // The texture triangle mapping a face of the plane through a, b, c.
    std::int32_t mappingFor(std::int32_t a, std::int32_t b, std::int32_t c, const FaceStyle& style);
    std::int32_t addMapping(std::int32_t p, const Point3& m, const Point3& n);

    ModelRecord m_record;
    std::uint8_t m_label = 0;
    bool m_textured = false;
    // Shared mappings by axis (0 x, 1 y, 2 z) and span.
    std::map<std::pair<int, std::int32_t>, std::int32_t> m_axisMappings;
};

}  // namespace mrth::test
