/*
 * Draws a cached model using one shared set of scratch arrays: vertices are rotated, placed and
 * projected, then faces turned towards the camera are sorted into depth buckets while their
 * positions and texture coordinates go into the cached templates. Copying those templates out also
 * records the face order, which the outline and the opacity test read afterwards. The steps must
 * run in sequence, because later ones read what earlier ones left in the scratch or the templates.
 * Room in the output buffer is checked ahead of each group of writes, and a transient model leaves
 * the cache after its last use.
 */
#include "tarnwick/morvith3/gpu/ModelEmitter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "tarnwick/morvith3/gpu/AtlasOpacity.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"
#include "tarnwick/morvith3/model/FacePriorityOrder.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t Priorities = 12;
constexpr std::size_t MaxVertices = ModelDrawCache::MaxVertices;

// Per-model working storage, made once for the process.
struct Scratch {
    // Turned by the model's own orientation but not yet moved or seen from the camera; texture
    // planes are solved in this space.
    std::array<std::int32_t, MaxVertices> orientedX;
    std::array<std::int32_t, MaxVertices> orientedY;
    std::array<std::int32_t, MaxVertices> orientedZ;
    std::array<std::int16_t, MaxVertices> cameraX;
    std::array<std::int16_t, MaxVertices> cameraY;
    std::array<std::int16_t, MaxVertices> cameraZ;
    // Camera depth less the placement's originDepth, so bucket numbers stay relative to the model
    // and not to its distance.
    std::array<std::int16_t, MaxVertices> depth;
    // Whole-number projection, truncated towards zero, for the mouse test and the fill box; the
    // float pair below keeps the fraction for the facing test.
    std::array<std::int16_t, MaxVertices> screenX;
    std::array<std::int16_t, MaxVertices> screenY;
    std::array<float, MaxVertices> screenFloatX;
    std::array<float, MaxVertices> screenFloatY;
    // Entries at or beyond the current model's range may hold counts from an earlier model and
    // must not be read.
    std::array<std::int32_t, ModelEmitter::MaxBuckets> bucketCounts;
    std::array<std::array<std::uint16_t, ModelEmitter::MaxFacesPerBucket>, ModelEmitter::MaxBuckets>
        buckets;
    // The span of buckets in use; lowest above highest means that no face was added.
    std::int32_t lowestBucket = 0;
    std::int32_t highestBucket = 0;
    std::array<std::int32_t, Priorities> priorityCounts;
    std::array<std::array<std::uint16_t, ModelEmitter::MaxFacesPerPriority>, Priorities>
        priorityLists;
    std::array<std::int32_t, Priorities> priorityDepthSums;
    // Runs parallel to priorityLists[10]: entry k is the bucket of that list's face k. The next
    // array does the same for list 11.
    std::array<std::int32_t, ModelEmitter::MaxFacesPerPriority> depths10;
    std::array<std::int32_t, ModelEmitter::MaxFacesPerPriority> depths11;
    // The faces in the order they were written.
    std::array<std::uint16_t, ModelDrawCache::MaxFaces> ordered;
    std::int32_t orderedCount = 0;
    std::uint64_t dropped = 0;
};

// The bucket table alone takes 6,000 x 512 x 2 bytes, about 6 MB, so the scratch lives on the heap
// and not on the stack. It is built at the first call and then reused without clearing, so each
// step resets the counts it depends on.
Scratch& TheScratch() {
    static const std::unique_ptr<Scratch> scratch = std::make_unique<Scratch>();
    return *scratch;
}

// Keeps the low 32 bits, so a product too large for 32 bits wraps as 32-bit arithmetic would. The
// sums are formed in 64 bits first, and the wrap has to come before the shift by 16 for the result
// to match.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

void TransformVertices(const ModelDrawRecord& model, const ModelPlacement& p, std::int32_t zoom,
                       Scratch& s) {
    for (std::uint32_t i = 0; i < model.vertexCount; ++i) {
        const std::int64_t x = model.vertexX[i];
        const std::int64_t y = model.vertexY[i];
        const std::int64_t z = model.vertexZ[i];
        // Sines and cosines are fixed point with 16 fraction bits, so 65536 stands for 1.0 and the
        // shift brings the product back to whole units.
        const std::int32_t z1 = Wrap(p.cosOrientation * z - p.sinOrientation * x) >> 16;
        const std::int32_t x1 = Wrap(p.cosOrientation * x + p.sinOrientation * z) >> 16;
        s.orientedX[i] = x1;
        s.orientedY[i] = static_cast<std::int32_t>(y);
        s.orientedZ[i] = z1;
        const std::int64_t xa = Wrap(std::int64_t{x1} + p.x);
        const std::int64_t ya = Wrap(y + p.y);
        const std::int64_t za = Wrap(std::int64_t{z1} + p.z);
        // Yaw is applied first and its depth result feeds the pitch step below; swapping the two
        // would give a different view.
        const std::int32_t xc = Wrap(xa * p.cosYaw + za * p.sinYaw) >> 16;
        const std::int64_t zy = Wrap(za * p.cosYaw - xa * p.sinYaw) >> 16;
        const std::int32_t yc = Wrap(ya * p.cosPitch - zy * p.sinPitch) >> 16;
        const std::int32_t d = Wrap(zy * p.cosPitch + ya * p.sinPitch) >> 16;
        s.depth[i] = static_cast<std::int16_t>(d - p.originDepth);
        s.cameraX[i] = static_cast<std::int16_t>(xc);
        s.cameraY[i] = static_cast<std::int16_t>(yc);
        s.cameraZ[i] = static_cast<std::int16_t>(d);
        // Setting the lowest bit keeps the divisor from ever being 0: a depth of 0 becomes 1 and
        // 1000 becomes 1001. With zoom 512 and xc 100 at depth 1000, zx is 51200, giving screenX
        // 51 and screenFloatX about 51.15.
        const std::int32_t e = static_cast<std::int16_t>(d) | 1;
        const std::int32_t zx = Wrap(std::int64_t{zoom} * xc);
        const std::int32_t zyc = Wrap(std::int64_t{zoom} * yc);
        s.screenX[i] = static_cast<std::int16_t>(zx / e);
        s.screenY[i] = static_cast<std::int16_t>(zyc / e);
        const float inverse = 1.0f / static_cast<float>(e);
        s.screenFloatX[i] = static_cast<float>(zx) * inverse;
        s.screenFloatY[i] = static_cast<float>(zyc) * inverse;
    }
}

// Compares the two halves of a cross product of the projected edges at b. With a (0,0), b (0,10)
// and c (10,0) it tests 0 > -100 and the face is kept; swapping a and c gives -100 > 0 and it is
// culled. The strict comparison also culls faces with no area. Float positions are used because
// rounding to whole pixels could flatten or flip a small face.
bool FacesTowards(const Scratch& s, std::int32_t a, std::int32_t b, std::int32_t c) {
    return (s.screenFloatX[a] - s.screenFloatX[b]) * (s.screenFloatY[c] - s.screenFloatY[b]) >
           (s.screenFloatX[c] - s.screenFloatX[b]) * (s.screenFloatY[a] - s.screenFloatY[b]);
}

// Overwrites just the positions in the cached templates; the colour and alpha baked in by store
// stay. The next draw of the same model overwrites them again, so the vertices must be copied out
// before then.
void PlaceTemplates(ModelDrawRecord& model, std::size_t face, const Scratch& s) {
    const std::int32_t corners[3] = {model.faceA[face], model.faceB[face], model.faceC[face]};
    for (std::size_t k = 0; k < 3; ++k) {
        SceneVertex& vertex = model.templates[face * 3 + k];
        const auto v = static_cast<std::size_t>(corners[k]);
        vertex.x = s.cameraX[v];
        vertex.y = s.cameraY[v];
        vertex.z = s.cameraZ[v];
    }
}

// Saturates instead of wrapping, so a coordinate of 40000 becomes 32767 and not a negative number.
std::int16_t Clamp16(double value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// Texture coordinates from the plane through the face's texture set; a set
// that spans no plane leaves the face untextured.
void PlaceTexture(ModelDrawRecord& model, std::size_t face, std::int32_t texture,
                  const GpuFrameRecord& record, const Scratch& s) {
    std::int32_t p = model.faceA[face];
    std::int32_t m = model.faceB[face];
    std::int32_t n = model.faceC[face];
    // Index 255 keeps the face's own corners as the texture set, which puts A at (0,0), B at (1,0)
    // and C at (0,1).
    if (!model.textureCoordinateIndex.empty() && model.textureCoordinateIndex[face] != 255) {
        const std::size_t set = model.textureCoordinateIndex[face];
        p = model.textureP[set];
        m = model.textureM[set];
        n = model.textureN[set];
    }
    const auto at = [&s](std::int32_t v, int axis) {
        const auto i = static_cast<std::size_t>(v);
        return static_cast<float>(axis == 0   ? s.orientedX[i]
                                  : axis == 1 ? s.orientedY[i]
                                              : s.orientedZ[i]);
    };
    const float px = at(p, 0), py = at(p, 1), pz = at(p, 2);
    // Edges from P to M and from P to N; the three products below are the components of their
    // cross product, the normal of the texture plane.
    const float mx = at(m, 0) - px, my = at(m, 1) - py, mz = at(m, 2) - pz;
    const float nx = at(n, 0) - px, ny = at(n, 1) - py, nz = at(n, 2) - pz;
    const float t = nz * my - ny * mz;
    const float w = ny * mx - nx * my;
    const float b = nx * mz - nz * mx;
    // The u axis is perpendicular to both N and the normal, so moving along N leaves u unchanged;
    // e scales it so that M lands on u = 1. The v axis does the same with M and N exchanged. With
    // P at the origin, M (128,0,0) and N (0,128,0), a corner at (64,32,0) gets u 0.5 and v 0.25.
    const float pu = t * nz - w * nx, qu = w * ny - b * nz, ru = b * nx - t * ny;
    const float e = 1.0f / (pu * my + qu * mx + ru * mz);
    const float pv = t * mz - w * mx, qv = w * my - b * mz, rv = b * mx - t * my;
    const float f = 1.0f / (pv * ny + qv * nx + rv * nz);
    const std::int32_t corners[3] = {model.faceA[face], model.faceB[face], model.faceC[face]};
    float us[3];
    float vs[3];
    for (int k = 0; k < 3; ++k) {
        const float dx = at(corners[k], 0) - px;
        const float dy = at(corners[k], 1) - py;
        const float dz = at(corners[k], 2) - pz;
        us[k] = (pu * dy + qu * dx + ru * dz) * e;
        vs[k] = (pv * dy + qv * dx + rv * dz) * f;
        // A flat set divides by zero above and shows up here as an infinity or NaN. All three
        // corners are tested before the first write, so a face is never left partly textured.
        if (!std::isfinite(us[k]) || !std::isfinite(vs[k])) return;
    }
    const std::int32_t tile = texture + 1;
    // Tile column in the low byte and row in the high byte, 16 tiles to a row. Texture 20 is tile
    // 21, column 5 of row 1, so the slot is 5 + 256 = 261.
    const auto slot = static_cast<std::int16_t>(tile % 16 + tile / 16 * 256);
    // The unsigned cast turns a negative id into a huge number, so this one comparison guards both
    // ends of the scroll arrays.
    const bool scrolled = static_cast<std::size_t>(texture) < GpuFrameRecord::TextureScrollEntries;
    const std::int32_t scrollU =
        scrolled ? record.textureScrollU[static_cast<std::size_t>(texture)] : 0;
    const std::int32_t scrollV =
        scrolled ? record.textureScrollV[static_cast<std::size_t>(texture)] : 0;
    for (std::size_t k = 0; k < 3; ++k) {
        SceneVertex& vertex = model.templates[face * 3 + k];
        vertex.atlasSlot = slot;
        // Here u is held to one tile either way, while v is bounded just by the 16-bit range.
        const float u = std::clamp(us[k], -1.0f, 1.0f);
        // One tile is 128 units, so u 0.5 with a scroll of 10 is stored as 74. The fraction is cut
        // towards zero before the scroll is added.
        vertex.u = Clamp16(static_cast<std::int16_t>(scrollU) + std::trunc(double{u} * 128.0));
        vertex.v = Clamp16(static_cast<std::int16_t>(scrollV) + std::trunc(double{vs[k]} * 128.0));
    }
}

// The bucket must lie below the range cleared by OrderFaces. Faces keep their arrival order within
// a bucket, so when one is full it is the later faces that are left out and counted.
void AddToBucket(Scratch& s, std::int32_t bucket, std::size_t face) {
    std::int32_t& count = s.bucketCounts[static_cast<std::size_t>(bucket)];
    if (count >= ModelEmitter::MaxFacesPerBucket) {
        ++s.dropped;
        return;
    }
    s.buckets[static_cast<std::size_t>(bucket)][static_cast<std::size_t>(count++)] =
        static_cast<std::uint16_t>(face);
    s.lowestBucket = std::min(s.lowestBucket, bucket);
    s.highestBucket = std::max(s.highestBucket, bucket);
}

// Whether the mouse lies in the face's integer screen box, edges included.
bool UnderMouse(const Scratch& s, std::int32_t a, std::int32_t b, std::int32_t c,
                const GpuFrameRecord& record) {
    const auto ia = static_cast<std::size_t>(a);
    const auto ib = static_cast<std::size_t>(b);
    const auto ic = static_cast<std::size_t>(c);
    // This is a box test, not a triangle test: for corners (0,0), (10,0) and (0,10), a mouse at
    // (9,9) counts as a hit.
    const std::int32_t minX = std::min({s.screenX[ia], s.screenX[ib], s.screenX[ic]});
    const std::int32_t maxX = std::max({s.screenX[ia], s.screenX[ib], s.screenX[ic]});
    const std::int32_t minY = std::min({s.screenY[ia], s.screenY[ib], s.screenY[ic]});
    const std::int32_t maxY = std::max({s.screenY[ia], s.screenY[ib], s.screenY[ic]});
    return record.pickMouseX >= minX && record.pickMouseX <= maxX && record.pickMouseY >= minY &&
           record.pickMouseY <= maxY;
}

void OrderFaces(ModelDrawRecord& model, const ModelPlacement& placement, GpuFrameRecord& record,
                Scratch& s, std::int32_t& range) {
    // Clearing stops at the model's range, which saves touching all 6,000 counts for a shallow
    // model. faceBucket clamps to the same range, so no face lands in an uncleared bucket.
    range = std::clamp(placement.depthRange, 1, ModelEmitter::MaxBuckets);
    std::fill_n(s.bucketCounts.begin(), range, 0);
    // Starting above any bucket lets the first added face set the minimum, and tells WriteFaces
    // when nothing was added.
    s.lowestBucket = INT_MAX;
    s.highestBucket = 0;
    const bool textures = !model.faceTextures.empty();
    // Picking: the first visible face under the mouse names the model.
    bool picking = placement.mainThreadPick != 0 && placement.outlineOnly == 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.faceCount); ++i) {
        const std::int32_t a = model.faceA[i];
        // Must come before the corners are used, since the marker -2 is not a valid vertex index.
        if (a == ModelDrawRecord::HiddenFace) continue;
        const std::int32_t b = model.faceB[i];
        const std::int32_t c = model.faceC[i];
        if (!FacesTowards(s, a, b, c)) continue;
        PlaceTemplates(model, i, s);
        if (placement.outlineOnly != 0) {
            // An outline-only model needs neither depth order nor texture, so its faces share
            // bucket 0 in index order and no more than 512 of them are kept.
            AddToBucket(s, 0, i);
            continue;
        }
        if (picking && UnderMouse(s, a, b, c, record)) {
            // The high half is shifted before the low half is joined: high 1 and low 5 give
            // 4294967301. Clearing picking afterwards limits the model to one tag per call,
            // however many faces lie under the mouse.
            record.pickedTags.push_back(std::uint64_t{placement.tagHigh} << 32 | placement.tagLow);
            picking = false;
        }
        AddToBucket(s,
                    ModelEmitter::faceBucket(
                        s.depth[static_cast<std::size_t>(a)], s.depth[static_cast<std::size_t>(b)],
                        s.depth[static_cast<std::size_t>(c)], placement.depthOffset, range),
                    i);
        if (textures && model.faceTextures[i] != -1) {
            PlaceTexture(model, i, model.faceTextures[i], record, s);
        }
    }
}

SceneVertex* WriteFace(const ModelDrawRecord& model, std::uint16_t face, SceneVertex* out,
                       Scratch& s) {
    // Faces dropped from a full bucket or list never get here, so the outline and the opacity test
    // cover exactly the faces written.
    s.ordered[static_cast<std::size_t>(s.orderedCount++)] = face;
    const SceneVertex* const from = &model.templates[std::size_t{face} * 3];
    return std::copy(from, from + 3, out);
}

// Far to near; with priorities, the shared priority order.
std::uint32_t WriteFaces(const ModelDrawRecord& model, SceneVertex* out, Scratch& s) {
    s.orderedCount = 0;
    SceneVertex* const start = out;
    // No face was added, and the bucket counts must not be walked with lowestBucket still at
    // INT_MAX.
    if (s.lowestBucket > s.highestBucket) return 0;
    if (model.priorities.empty()) {
        for (std::int32_t bucket = s.highestBucket; bucket >= s.lowestBucket; --bucket) {
            const auto b = static_cast<std::size_t>(bucket);
            for (std::int32_t k = 0; k < s.bucketCounts[b]; ++k) {
                out = WriteFace(model, s.buckets[b][static_cast<std::size_t>(k)], out, s);
            }
        }
        return static_cast<std::uint32_t>(out - start);
    }
    s.priorityCounts.fill(0);
    s.priorityDepthSums.fill(0);
    // Walking the buckets from the far end fills each priority list far to near, so the lists need
    // no sort of their own.
    for (std::int32_t bucket = s.highestBucket; bucket >= s.lowestBucket; --bucket) {
        const auto b = static_cast<std::size_t>(bucket);
        for (std::int32_t k = 0; k < s.bucketCounts[b]; ++k) {
            const std::uint16_t face = s.buckets[b][static_cast<std::size_t>(k)];
            // Priorities above 11 share the last list, which keeps the index inside the arrays.
            const std::size_t p = std::min<std::size_t>(model.priorities[face], Priorities - 1);
            std::int32_t& count = s.priorityCounts[p];
            // Checked before the sums and depths are touched, so a dropped face does not shift the
            // averages.
            if (count >= ModelEmitter::MaxFacesPerPriority) {
                ++s.dropped;
                continue;
            }
            if (p < 10) s.priorityDepthSums[p] += bucket;
            if (p == 10) s.depths10[static_cast<std::size_t>(count)] = bucket;
            if (p == 11) s.depths11[static_cast<std::size_t>(count)] = bucket;
            s.priorityLists[p][static_cast<std::size_t>(count++)] = face;
        }
    }
    // Mean bucket over two priorities together, with 0 when both are empty to avoid dividing by
    // zero. Buckets 30 and 20 in the first and 11 in the second give 61 / 3 = 20.
    const auto average = [&s](std::size_t first, std::size_t second) {
        const std::int32_t count = s.priorityCounts[first] + s.priorityCounts[second];
        return count > 0 ? (s.priorityDepthSums[first] + s.priorityDepthSums[second]) / count : 0;
    };
    drawInPriorityOrder(s.priorityLists, s.priorityCounts, s.depths10, s.depths11,
                        {average(1, 2), average(3, 4), average(6, 8)},
                        [&](std::uint16_t face) { out = WriteFace(model, face, out, s); });
    return static_cast<std::uint32_t>(out - start);
}

// Untextured, fully opaque vertex: the texture fields keep their defaults. Coordinates are cut to
// 16 bits, as the templates' own are.
SceneVertex OutlineVertex(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t colour) {
    SceneVertex vertex{};
    vertex.x = static_cast<std::int16_t>(x);
    vertex.y = static_cast<std::int16_t>(y);
    vertex.z = static_cast<std::int16_t>(z);
    vertex.colour = colour;
    vertex.alpha = 0xFFFF;
    return vertex;
}

std::uint32_t WriteOutline(const ModelDrawRecord& model, const ModelPlacement& placement,
                           std::int32_t zoom, SceneVertex* out, const Scratch& s) {
    // Zoom 512 gives -256 + 1024 = 768. The result is 0 at zoom -1024, which the thickness below
    // has to allow for.
    const std::int32_t scale = (zoom - 1024) / 2 + 1024;
    const std::int32_t width = placement.outlineWidth;
    const std::uint16_t colour = placement.outlineColour;
    SceneVertex* const start = out;
    for (std::int32_t k = 0; k < s.orderedCount; ++k) {
        const SceneVertex* const v =
            &model.templates[std::size_t{s.ordered[static_cast<std::size_t>(k)]} * 3];
        // Picks the corner with the smallest y, and the smallest x on a tie. The other two follow
        // in the face's winding order, which the side choices below rely on.
        std::size_t top = 0;
        for (std::size_t c = 1; c < 3; ++c) {
            if (v[c].y < v[top].y || (v[c].y == v[top].y && v[c].x < v[top].x)) top = c;
        }
        const SceneVertex& t = v[top];
        const SceneVertex& e = v[(top + 1) % 3];
        const SceneVertex& f = v[(top + 2) % 3];
        // Grows with depth to offset the shrinking of the projection: with zoom 512 and width 2,
        // depth 1536 gives 4 units and depth 3072 gives 8, both about 1.3 pixels wide. The floor
        // of 1 keeps the band from vanishing close up.
        const std::int32_t thickness =
            std::max<std::int32_t>(1, scale != 0 ? width * t.z / scale : 1);
        const std::int32_t T = thickness;
        const SceneVertex corner = OutlineVertex(t.x - T, t.y - T, t.z, colour);
        // The corners of the swollen face are those of a box of half-width T around each vertex.
        // This choice and the two after it pick which box corner bridges one side, depending on
        // how that side leans.
        const SceneVertex g1 = f.x < t.x ? OutlineVertex(t.x + T, t.y + T, t.z, colour)
                                         : OutlineVertex(f.x + T, f.y - T, f.z, colour);
        const SceneVertex p2 = e.y < f.y ? OutlineVertex(f.x - T, f.y + T, f.z, colour)
                                         : OutlineVertex(e.x + T, e.y + T, e.z, colour);
        const SceneVertex q = t.x < e.x ? OutlineVertex(t.x - T, t.y + T, t.z, colour)
                                        : OutlineVertex(e.x - T, e.y - T, e.z, colour);
        const SceneVertex fPlus = OutlineVertex(f.x + T, f.y + T, f.z, colour);
        const SceneVertex eMinus = OutlineVertex(e.x - T, e.y + T, e.z, colour);
        // A fan of five triangles around corner, 15 vertices in all; this must agree with
        // OutlineVerticesPerFace, from which emitModel works out the room needed.
        const SceneVertex triangles[15] = {
            corner, g1,     OutlineVertex(t.x + T, t.y - T, t.z, colour),
            corner, fPlus,  g1,
            corner, p2,     fPlus,
            corner, eMinus, p2,
            corner, q,      eMinus};
        out = std::copy(std::begin(triangles), std::end(triangles), out);
    }
    return static_cast<std::uint32_t>(out - start);
}

void WriteFill(const ModelDrawRecord& model, const ModelPlacement& placement, std::int32_t zoom,
               SceneVertex* out, const Scratch& s) {
    // Starts inverted at the 16-bit limits so that the first vertex replaces all four. Faces
    // turned away count too, so the box spans the whole model apart from its hidden faces.
    std::int32_t minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.faceCount); ++i) {
        if (model.faceA[i] == ModelDrawRecord::HiddenFace) continue;
        for (const std::int32_t v : {model.faceA[i], model.faceB[i], model.faceC[i]}) {
            const auto index = static_cast<std::size_t>(v);
            minX = std::min<std::int32_t>(minX, s.screenX[index]);
            maxX = std::max<std::int32_t>(maxX, s.screenX[index]);
            minY = std::min<std::int32_t>(minY, s.screenY[index]);
            maxY = std::max<std::int32_t>(maxY, s.screenY[index]);
        }
    }
    const std::int32_t corners[6][2] = {{minX, minY}, {minX, maxY}, {maxX, minY},
                                        {maxX, minY}, {minX, maxY}, {maxX, maxY}};
    for (const auto& corner : corners) {
        // Placing the quad at a depth equal to zoom cancels the projection: zoom * x / zoom gives
        // x again, so screen positions can be stored as camera positions.
        SceneVertex vertex = OutlineVertex(corner[0], corner[1], zoom, placement.outlineColour);
        // The alpha goes in the high byte with the low byte full: 128 becomes 33023, and 255
        // becomes 65535, the same as an opaque outline.
        vertex.alpha = static_cast<std::uint16_t>(placement.fillAlpha * 256 + 255);
        *out++ = vertex;
    }
}

}  // namespace

std::int32_t ModelEmitter::faceBucket(std::int32_t depthA, std::int32_t depthB, std::int32_t depthC,
                                      std::int32_t depthOffset, std::int32_t depthRange) {
    // Multiplying by 21845 and shifting by 16 divides by just under 3, and the added 1 makes up
    // the shortfall. Depths adding up to 30 give 31 * 21845 >> 16 = 10, where 30 alone would give
    // 9.
    const std::int64_t sum = std::int64_t{depthA} + depthB + depthC + 1;
    std::int64_t bucket = depthOffset + ((sum * 21845) >> 16);
    // Outside the model's range the face still draws, at the nearest end.
    const std::int32_t range = std::clamp(depthRange, 1, MaxBuckets);
    // With range 200, a bucket of 250 becomes 199 and one of -5 becomes 0.
    bucket = std::clamp<std::int64_t>(bucket, 0, range - 1);
    return static_cast<std::int32_t>(bucket);
}

std::uint64_t ModelEmitter::droppedFaces() {
    return TheScratch().dropped;
}

ExecuteResult ModelEmitter::emitModel(const ModelPlacement& placement, SceneVertex* buffer,
                                      std::uint32_t used, GpuFrameRecord& record,
                                      ModelDrawCache& cache, std::uint32_t capacity,
                                      const AtlasOpacity* opacity) {
    ExecuteResult result;
    result.kind = ExecuteResult::Plain;
    ModelDrawRecord* const model = cache.find(placement.modelId);
    if (model == nullptr) return result;
    // The comparison keeps the unsigned subtraction from wrapping when used is already past
    // capacity.
    const std::uint64_t free = used < capacity ? capacity - used : 0;
    // Asks for room as if every face were drawn, since the visible count is not known yet. Failing
    // here leaves the scratch, the templates and the picked tags untouched.
    if (free < std::uint64_t{3} * static_cast<std::uint64_t>(model->faceCount)) {
        result.kind = ExecuteResult::NoRoom;
        return result;
    }
    Scratch& s = TheScratch();
    const std::int32_t zoom = record.viewportZoom;
    TransformVertices(*model, placement, zoom, s);
    std::int32_t range = 0;
    OrderFaces(*model, placement, record, s, range);
    SceneVertex* const out = buffer + used;
    const std::uint32_t main = WriteFaces(*model, out, s);
    result.mainCount = main;
    // With no face written there is nothing to surround or cover, so the outline and fill are
    // skipped. It also means WriteFill has at least one face to measure.
    if (main != 0) {
        std::uint64_t left = free - main;
        bool stencil = false;
        if (placement.outlineWidth != 0) {
            const std::uint64_t needed =
                std::uint64_t{OutlineVerticesPerFace} * static_cast<std::uint64_t>(s.orderedCount);
            if (left < needed) {
                // Drops the counts gathered so far, so the result does not report the faces
                // already copied into the buffer.
                result = ExecuteResult{};
                result.kind = ExecuteResult::NoRoom;
                return result;
            }
            result.outsideCount = WriteOutline(*model, placement, zoom, out + main, s);
            left -= result.outsideCount;
            stencil = true;
        }
        if (placement.fillAlpha != 0) {
            if (left < static_cast<std::uint64_t>(FillVertices)) {
                result = ExecuteResult{};
                result.kind = ExecuteResult::NoRoom;
                return result;
            }
            // Follows the main and outline vertices directly; outsideCount must already be set,
            // and is relied on to be 0 when there is no outline.
            WriteFill(*model, placement, zoom, out + main + result.outsideCount, s);
            result.insideCount = FillVertices;
            stencil = true;
        }
        if (stencil) {
            result.kind = placement.outlineOnly != 0 ? ExecuteResult::StencilMaskOnly
                                                     : ExecuteResult::StencilMark;
        } else if (opacity != nullptr) {
            // Read back from the templates: the buffer may be a write-only mapping.
            bool opaque = true;
            // Stops at the first face that is not opaque, since one is enough to settle the
            // answer.
            for (std::int32_t k = 0; k < s.orderedCount && opaque; ++k) {
                opaque = opacity->facesOpaque(
                    &model->templates[std::size_t{s.ordered[static_cast<std::size_t>(k)]} * 3], 3);
            }
            result.opaque = opaque;
        }
    }
    // Must stay last, because erasing destroys the record that model points to. The NoRoom returns
    // above skip it, so a transient model that did not fit stays cached.
    if (model->transient != 0) cache.erase(placement.modelId);
    return result;
}

}  // namespace mrth::tarnwick
