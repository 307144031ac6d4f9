/*
 * Builds a 3D model in memory from points, triangles and whole solids, then turns it into file
 * bytes. Solids add their corners with vertex and pass the returned indices on to quads and
 * triangles, which pick a texture mapping and end in addFace, where the parallel per-face arrays
 * grow together. Vertices must therefore exist before the faces that name them. The outward
 * variants work out the winding from a point inside the solid, so callers need not order corners
 * by side. Everything gathers in one record that is never reset, so one builder makes one model.
 */
#include "sampleworld/ModelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>


namespace mrth::test {
namespace {

// Mapping indices are stored in a byte per face, where 255 marks a face without a mapping; 255
// mappings use the indices 0 to 254 and leave that value free.
constexpr std::size_t MaxTextureTriangles = 255;

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The first operand is widened before subtracting, so neither the difference nor the products
// taken from it later can overflow 32-bit integers.
Vector3 Minus(const Point3& a, const Point3& b) {
    return {static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y,
            static_cast<double>(a.z) - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Unit(const Vector3& v) {
    const double length = std::sqrt(Dot(v, v));
    // A zero vector stays zero; dividing by its length would give NaN, which Round could not turn
    // into a coordinate.
    if (length == 0) return {};
    return {v.x / length, v.y / length, v.z / length};
}

// Rounds to nearest with halves away from zero, so a value such as 63.9999 from a cosine becomes
// 64 instead of being cut to 63, and mirrored points stay mirrored.
std::int32_t Round(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

}  // namespace

// Returns the index of the new vertex. Equal points are not merged: each call adds an entry to all
// four arrays, which must stay the same length.
std::int32_t ModelBuilder::vertex(const Point3& point) {
    m_record.x.push_back(point.x);
    m_record.y.push_back(point.y);
    m_record.z.push_back(point.z);
    m_record.vertexLabels.push_back(m_label);
    return static_cast<std::int32_t>(m_record.x.size() - 1);
}

// The index is not checked, so it must come from an earlier vertex call.
Point3 ModelBuilder::at(std::int32_t vertex) const {
    const auto v = static_cast<std::size_t>(vertex);
    return {m_record.x[v], m_record.y[v], m_record.z[v]};
}

std::int32_t ModelBuilder::addMapping(std::int32_t p, const Point3& m, const Point3& n) {
    if (m_record.triangleP.size() >= MaxTextureTriangles) {
        std::fprintf(stderr, "sampleworld: a model maps more than %zu texture triangles\n",
                     MaxTextureTriangles);
        std::abort();
    }
    // The mapping's corners carry the label of its first, so that they move
    // with the face.
    const std::uint8_t label = m_label;
    // vertex takes the label from m_label, so the first corner's label is swapped in for the two
    // calls and the caller's is put back afterwards.
    m_label = m_record.vertexLabels[static_cast<std::size_t>(p)];
    const std::int32_t mv = vertex(m);
    const std::int32_t nv = vertex(n);
    m_label = label;
    m_record.triangleP.push_back(static_cast<std::uint16_t>(p));
    m_record.triangleM.push_back(static_cast<std::uint16_t>(mv));
    m_record.triangleN.push_back(static_cast<std::uint16_t>(nv));
    m_record.triangleKinds.push_back(0);
    return static_cast<std::int32_t>(m_record.triangleP.size() - 1);
}

// The normal's length doesn't matter here: one branch only compares its components and the other
// scales to unit length.
std::int32_t ModelBuilder::mappingFor(std::int32_t a, std::int32_t b, std::int32_t c,
                                      const FaceStyle& style) {
    const std::int32_t span = style.textureSpan;
    const Point3 p = at(a);
    const Vector3 normal = Cross(Minus(at(b), p), Minus(at(c), p));
    if (style.axisMapped) {
        const double ax = std::abs(normal.x), ay = std::abs(normal.y), az = std::abs(normal.z);
        // The largest component names the axis the face looks along, ties going to x, then y. A
        // level face with normal (0, -16384, 0) gives axis 1.
        const int axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        // The texture is not part of the key, so faces with different textures share a mapping
        // when axis and span agree.
        const auto key = std::make_pair(axis, span);
        if (const auto found = m_axisMappings.find(key); found != m_axisMappings.end())
            return found->second;
        const std::int32_t origin = vertex({0, 0, 0});
        const std::int32_t mapping =
            axis == 0   ? addMapping(origin, {0, 0, span}, {0, span, 0})
            : axis == 1 ? addMapping(origin, {span, 0, 0}, {0, 0, span})
                        : addMapping(origin, {span, 0, 0}, {0, span, 0});
        m_axisMappings[key] = mapping;
        return mapping;
    }
    // u runs along the edge a to b, and v lies in the face's plane at right angles to it. For a
    // (0, 0, 0), b (128, 0, 0), c (128, 128, 0) and span 64 the normal points along +z, so the
    // corners become (64, 0, 0) and (0, 64, 0).
    const Vector3 u = Unit(Minus(at(b), p));
    const Vector3 v = Unit(Cross(normal, u));
    return addMapping(a, {p.x + Round(u.x * span), p.y + Round(u.y * span), p.z + Round(u.z * span)},
                      {p.x + Round(v.x * span), p.y + Round(v.y * span), p.z + Round(v.z * span)});
}

void ModelBuilder::addFace(std::int32_t a, std::int32_t b, std::int32_t c, const FaceStyle& style,
                           std::int32_t mapping) {
    const std::size_t before = m_record.faceA.size();
    m_record.faceA.push_back(a);
    m_record.faceB.push_back(b);
    m_record.faceC.push_back(c);
    m_record.colours.push_back(style.colour);
    m_record.renderTypes.push_back(style.flat ? 1 : 0);
    m_record.faceLabels.push_back(style.label);
    m_record.priorities.push_back(style.priority);
    // The texture arrays stay empty until a textured face arrives, then are filled up for the
    // faces before it. If the third face is the first textured one, before is 2 and two entries of
    // -1 and 255 go in ahead of its own.
    if (style.texture >= 0 && !m_textured) {
        // Every face before the first textured one is untextured.
        m_textured = true;
        m_record.textures.assign(before, -1);
        m_record.textureCoords.assign(before, 255);
    }
    if (m_textured) {
        m_record.textures.push_back(style.texture);
        m_record.textureCoords.push_back(
            style.texture >= 0 ? static_cast<std::uint8_t>(mapping) : std::uint8_t{255});
    }
}

void ModelBuilder::triangle(std::int32_t a, std::int32_t b, std::int32_t c,
                            const FaceStyle& style) {
    const std::int32_t mapping = style.texture >= 0 ? mappingFor(a, b, c, style) : -1;
    addFace(a, b, c, style, mapping);
}

void ModelBuilder::triangleOutward(std::int32_t a, std::int32_t b, std::int32_t c,
                                   const Point3& inside, const FaceStyle& style) {
    const Vector3 normal = Cross(Minus(at(b), at(a)), Minus(at(c), at(a)));
    // A negative product means the normal points towards the inside point, and swapping two
    // corners reverses it. With inside (0, 0, 0), a (0, -10, 0), b (10, -10, 0) and c (0, -10,
    // 10), the normal is (0, -100, 0) and the product 1000, so the order is kept.
    if (Dot(normal, Minus(at(a), inside)) < 0) std::swap(b, c);
    triangle(a, b, c, style);
}

void ModelBuilder::quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                        const FaceStyle& style) {
    // One mapping serves both halves, so the texture runs on across the diagonal and the quad
    // costs a single texture triangle.
    const std::int32_t mapping = style.texture >= 0 ? mappingFor(a, b, c, style) : -1;
    addFace(a, b, c, style, mapping);
    addFace(a, c, d, style, mapping);
}

void ModelBuilder::quadOutward(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                               const Point3& inside, const FaceStyle& style) {
    const Vector3 normal = Cross(Minus(at(b), at(a)), Minus(at(c), at(a)));
    if (Dot(normal, Minus(at(a), inside)) < 0) {
        // Reversed but still starting at a, so the quad is split along the same diagonal a to c.
        quad(a, d, c, b, style);
    } else {
        quad(a, b, c, d, style);
    }
}

void ModelBuilder::panel(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                         const FaceStyle& style) {
    quad(a, b, c, d, style);
    quad(a, d, c, b, style);
}

void ModelBuilder::box(const Point3& min, const Point3& max, const FaceStyle& sides,
                       const FaceStyle& top, bool withBottom) {
    const Point3 inside{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    // Corners by bit: 1 x, 2 y, 4 z (set: the max side).
    std::int32_t corner[8];
    // Corner 5, for instance, is binary 101: max x, min y, max z. Each face below lists corners
    // that differ by one bit from the next, which walks round its edge without crossing.
    for (int i = 0; i < 8; ++i) {
        corner[i] = vertex({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                            (i & 4) ? max.z : min.z});
    }
    // y grows downward: the top is the min y side.
    quadOutward(corner[0], corner[1], corner[5], corner[4], inside, top);
    // The bottom takes the top's style; without it the box stays open underneath.
    if (withBottom) quadOutward(corner[2], corner[3], corner[7], corner[6], inside, top);
    quadOutward(corner[0], corner[1], corner[3], corner[2], inside, sides);  // south
    quadOutward(corner[4], corner[5], corner[7], corner[6], inside, sides);  // north
    quadOutward(corner[0], corner[4], corner[6], corner[2], inside, sides);  // west
    quadOutward(corner[1], corner[5], corner[7], corner[3], inside, sides);  // east
}

void ModelBuilder::prism(std::int32_t centreX, std::int32_t centreZ, std::int32_t top,
                         std::int32_t bottom, std::int32_t topRadius, std::int32_t bottomRadius,
                         std::int32_t sides, const FaceStyle& side, const FaceStyle* cap) {
    std::vector<std::int32_t> upper;
    std::vector<std::int32_t> lower;
    for (std::int32_t i = 0; i < sides; ++i) {
        const double angle = 2 * std::numbers::pi * i / sides;
        // A radius of 0 puts all the vertices of that ring on the axis at one point.
        upper.push_back(vertex({centreX + Round(std::cos(angle) * topRadius), top,
                                centreZ + Round(std::sin(angle) * topRadius)}));
        lower.push_back(vertex({centreX + Round(std::cos(angle) * bottomRadius), bottom,
                                centreZ + Round(std::sin(angle) * bottomRadius)}));
    }
    const Point3 inside{centreX, (top + bottom) / 2, centreZ};
    for (std::int32_t i = 0; i < sides; ++i) {
        const auto a = static_cast<std::size_t>(i);
        // The remainder closes the ring: with 6 sides, the last side joins vertex 5 to vertex 0.
        const auto b = static_cast<std::size_t>((i + 1) % sides);
        // At a cone's tip two corners of the quad would coincide and one half would have no area,
        // so a single triangle is used.
        if (topRadius == 0) {
            triangleOutward(upper[a], lower[a], lower[b], inside, side);
        } else if (bottomRadius == 0) {
            triangleOutward(upper[a], upper[b], lower[a], inside, side);
        } else {
            quadOutward(upper[a], upper[b], lower[b], lower[a], inside, side);
        }
    }
    if (topRadius > 0 && cap != nullptr) {
        // A fan from vertex 0 covers the cap with sides - 2 triangles: 6 sides give i = 1 to 4.
        for (std::int32_t i = 1; i + 1 < sides; ++i) {
            triangleOutward(upper[0], upper[static_cast<std::size_t>(i)],
                            upper[static_cast<std::size_t>(i + 1)], inside, *cap);
        }
    }
}

void ModelBuilder::lyingPrism(std::int32_t fromX, std::int32_t toX, std::int32_t centreY,
                              std::int32_t centreZ, std::int32_t radius, std::int32_t sides,
                              const FaceStyle& side, const FaceStyle& cap) {
    std::vector<std::int32_t> west;
    std::vector<std::int32_t> east;
    for (std::int32_t i = 0; i < sides; ++i) {
        const double angle = 2 * std::numbers::pi * i / sides;
        // Angle 0 falls on the lowest point, as y grows downward: with centreY -10 and radius 10
        // the first vertex lies at y = 0.
        const std::int32_t y = centreY + Round(std::cos(angle) * radius);
        const std::int32_t z = centreZ + Round(std::sin(angle) * radius);
        west.push_back(vertex({fromX, y, z}));
        east.push_back(vertex({toX, y, z}));
    }
    const Point3 inside{(fromX + toX) / 2, centreY, centreZ};
    for (std::int32_t i = 0; i < sides; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>((i + 1) % sides);
        quadOutward(west[a], west[b], east[b], east[a], inside, side);
    }
    for (std::int32_t i = 1; i + 1 < sides; ++i) {
        const auto b = static_cast<std::size_t>(i);
        const auto c = static_cast<std::size_t>(i + 1);
        // Both ends use the same corner order though they face opposite ways; triangleOutward
        // turns whichever one needs it.
        triangleOutward(west[0], west[b], west[c], inside, cap);
        triangleOutward(east[0], east[b], east[c], inside, cap);
    }
}

ModelRecord ModelBuilder::record() const {
    // Works on a copy, so m_record keeps its priorities in step with its faces and more can be
    // added afterwards.
    ModelRecord record = m_record;
    if (std::all_of(record.priorities.begin(), record.priorities.end(),
                    [](std::uint8_t priority) { return priority == 0; })) {
        record.priorities.clear();
    }
    return record;
}

std::vector<std::uint8_t> ModelBuilder::encode() const {
    EncodedModel encoded;
    std::string error;
    if (!EncodeModelFile(record(), ModelFormat::Ff, encoded, error)) {
        std::fprintf(stderr, "sampleworld: a model does not encode: %s\n", error.c_str());
        std::abort();
    }
    // A member of a local is not moved implicitly on return; without std::move the bytes would be
    // copied.
    return std::move(encoded.bytes);
}

}  // namespace mrth::test
