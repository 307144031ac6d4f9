/*
 * Draws a fixed set of triangles through one software rasteriser into a 384 by 256 buffer, and
 * hands the result out as ARGB pixels or as a PNG. Three square panels of flat and gouraud
 * triangles go along the top, then four textured quads along the bottom. The clip, alpha, zoom and
 * block-colour flag live in the shared rasteriser and carry over from one drawing function to the
 * next, so the order of the calls is part of the picture. The texture provider is process-wide and
 * is swapped between the two pairs of quads.
 */
#include "trianglecard/TriangleCard.h"

#include <memory>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::test {

// The list's size is read before the push, so the records are numbered 0, 1, 2 and so on in the
// second field, under the one first number 0.
std::vector<ConfigFile> SampleTextureArchiveFiles() {
    std::vector<ConfigFile> files;
    for (const TextureRecord& record : SampleTextures())
        files.push_back({0, static_cast<std::int32_t>(files.size()), EncodeTextureRecord(record)});
    return files;
}

// Numbered the other way round from the texture records: the first number counts up from
// SampleTextureSpriteFirstId and the second stays 0.
std::vector<ConfigFile> SampleTextureSpriteFiles() {
    std::vector<ConfigFile> files;
    std::int32_t id = SampleTextureSpriteFirstId;
    for (const SpriteArchiveLayout& layout : SampleTextureSprites())
        files.push_back({id++, 0, EncodeSpriteArchive(layout)});
    return files;
}

namespace {

using tarnwick::Rasteriser3D;
using tarnwick::SoftwareRasteriser3D;

// Three panels of 128 and four quads of 96 both fill the card's width of 384.
constexpr std::int32_t Panel = 128;
constexpr std::int32_t QuadWidth = 96;

// Arguments are three rows, then three columns: the first triangle has its corners at (4, 4), (10,
// 60) and (70, 4) in x, y.
void DrawFlatPanel(SoftwareRasteriser3D& r) {
    r.setClip(0, 0, Panel, Panel);
    r.applyClip();
    r.m_alpha = 0;
    r.fillFlatTriangle(4, 60, 4, 4, 10, 70, 0xFFD04030u);       // tied top
    r.fillFlatTriangle(4, 4, 60, 80, 124, 100, 0xFF30D040u);    // the other winding: nothing
    r.fillFlatTriangle(-20, 40, 30, 60, 70, 140, 0xFF4050E0u);  // above row 0, past the right
    r.fillFlatTriangle(70, 124, 100, 10, 40, 90, 0xFFE0C020u);
    r.fillFlatTriangle(90, 200, 110, -30, 60, 20, 0xFF20C0C0u);  // past the bottom and left
    r.fillFlatTriangle(64, 64, 64, 0, 60, 120, 0xFFFFFFFFu);     // one row: nothing
}

// Within a triangle the corner colours differ only in their low seven bits, as in 0x2A10, 0x2A7A
// and 0x2A40. With block set, the flag is used as it was found.
void DrawGouraudPanel(SoftwareRasteriser3D& r, std::int32_t left, bool block) {
    r.setClip(left, 0, left + Panel, Panel);
    r.applyClip();
    r.m_alpha = 0;
    if (!block) r.clearBlockColours();
    r.fillGouraudTriangle(2, 126, 10, 2, 30, 125, 0x2A10, 0x2A7A, 0x2A40);
    r.fillGouraudTriangle(100, 126, 126, 60, 20, 126, 0x8808, 0x8870, 0x8840);
    if (block) return;
    r.m_alpha = 128;
    r.fillFlatTriangle(20, 80, 40, 20, 40, 110, 0xFFFFFF00u);
    r.m_alpha = 200;
    r.fillGouraudTriangle(60, 120, 70, 70, 90, 126, 0x1C7F, 0x1C10, 0x1C40);
    r.m_alpha = 254;
    r.fillFlatTriangle(0, 127, 0, 100, 100, 128, 0xFF000000u);  // shifts the right edge left
    // The next user of this rasteriser would otherwise inherit the cleared flag.
    r.m_blockColours = true;
}

// A quad of texture 0 in perspective: texel (0, 0) at the top left, the
// plane leaning away to the right.
void DrawTexturedQuad(SoftwareRasteriser3D& r, std::int32_t index, bool linear, std::int32_t size) {
    const std::int32_t left = index * QuadWidth;
    r.setClip(left, Panel, left + QuadWidth, 2 * Panel);
    r.applyClip();
    // Dividing the plane by scale keeps the quad in place on screen for both sizes: the left edge
    // is -40 * 300 / 320 = -37 from the centre at size 128, and -20 * 300 / 160 = -37 at size 64.
    const std::int32_t scale = 128 / size;
    r.setZoom(300, 0);
    const std::int32_t z = 320 / scale;
    const std::int32_t px = -40 / scale, py = -50 / scale;
    const std::int32_t mx = px + size, my = py, mz = z + 60 / scale;
    const std::int32_t nx = px, ny = py + size, nz = z;
    const auto sx = [&](std::int32_t x, std::int32_t depth) {
        return r.m_centreX + x * r.getZoom() / depth;
    };
    const auto sy = [&](std::int32_t y, std::int32_t depth) {
        return r.m_centreY + y * r.getZoom() / depth;
    };
    // The fourth corner closes the parallelogram, m + n - p. At size 128 that is (88, 78, 380).
    const std::int32_t qx = mx + nx - px, qy = my + ny - py, qz = mz + nz - z;
    const auto fill = [&](std::int32_t ya, std::int32_t yb, std::int32_t yc, std::int32_t xa,
                          std::int32_t xb, std::int32_t xc, std::int32_t sa, std::int32_t sb,
                          std::int32_t sc) {
        if (linear) {
            r.fillTexturedTriangleLinear(ya, yb, yc, xa, xb, xc, sa, sb, sc, px, mx, nx, py, my, ny,
                                         z, mz, nz, 0);
        } else {
            r.fillTexturedTriangle(ya, yb, yc, xa, xb, xc, sa, sb, sc, px, mx, nx, py, my, ny, z,
                                   mz, nz, 0);
        }
    };
    // One check serves both triangles: q has the same x and depth as m, so it lands in a column
    // already passed here.
    r.checkClipping(sx(px, z), sx(nx, nz), sx(mx, mz));
    // The halves share the edge from m to n with the same shades, 60 and 90, so the shading meets
    // without a seam. Both keep the same winding.
    fill(sy(py, z), sy(ny, nz), sy(my, mz), sx(px, z), sx(nx, nz), sx(mx, mz), 127, 90, 60);
    fill(sy(my, mz), sy(ny, nz), sy(qy, qz), sx(mx, mz), sx(nx, nz), sx(qx, qz), 60, 90, 30);
    r.setZoom(Rasteriser3D::InitialZoom, 0);
}

}  // namespace

std::vector<std::uint32_t> TriangleCardPixels() {
    // The seed comes first because the palette built by setBrightness draws on the generator;
    // swapped, the colours would depend on earlier use.
    SetLcgSeed(LcgInitialSeed);
    Rasteriser3D::setBrightness(0.8);
    auto raster = SharedArray<std::uint32_t>::Make(
        static_cast<std::size_t>(TriangleCardWidth) * TriangleCardHeight, 0xFF202020u);
    SoftwareRasteriser3D rasteriser(raster, TriangleCardWidth, TriangleCardHeight);
    DrawFlatPanel(rasteriser);
    DrawGouraudPanel(rasteriser, Panel, true);
    DrawGouraudPanel(rasteriser, 2 * Panel, false);

    InMemoryArchive textures(SampleTextureArchiveFiles(), 9, {});
    InMemoryArchive sprites(SampleTextureSpriteFiles(), 8, {});
    std::int32_t quad = 0;
    for (const std::int32_t size : {128, 64}) {
        Rasteriser3D::setTextureProvider(std::make_shared<tarnwick::TextureProvider>(
            textures.archive(), sprites.archive(), 20, 0.8, size));
        DrawTexturedQuad(rasteriser, quad++, false, size);
        DrawTexturedQuad(rasteriser, quad++, true, size);
    }
    // The last provider was built over archives local to this function, so it is dropped before
    // they are destroyed.
    Rasteriser3D::setTextureProvider(nullptr);
    return {raster.begin(), raster.end()};
}

std::vector<std::uint8_t> TriangleCardPng() {
    return ArgbPng(TriangleCardWidth, TriangleCardHeight, TriangleCardPixels());
}

}  // namespace mrth::test
