/*
 * Keeps the projection, viewport and clip of a raster view, whatever way the triangles are filled,
 * and derives the picking ray from them. setClip records a rectangle in target pixels and
 * applyClip makes it the viewport, which also recentres the projection and refreshes the row
 * offsets. setCentre reads the viewport's corner back from those offsets, so it has to follow the
 * viewport call, which would otherwise undo it. The texture provider sits outside the instances,
 * in one process-wide slot.
 */
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "tarnwick/morvith3/scene/PickRay.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {
namespace {

std::shared_ptr<TextureProvider>& TextureProviderHandle() {
    static std::shared_ptr<TextureProvider> provider;
    return provider;
}

}  // namespace

void Rasteriser3D::setZoom(std::int32_t zoom, std::int32_t) {
    m_zoom = zoom;
}

void Rasteriser3D::setViewport(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    m_viewportWidth = right - left;
    m_viewportHeight = bottom - top;
    resetCentre();
    const auto height = static_cast<std::uint32_t>(std::max(m_viewportHeight, 0));
    // The right edge is left out because no row offset depends on it. The target width is in, so a
    // new target of another width refills the rows even for the same rectangle.
    const std::array<std::int32_t, 4> rows{left, top, static_cast<std::int32_t>(height),
                                           m_targetWidth};
    if (rows == m_rowOffsetsFor && m_rowOffsets.size() >= height) return;
    m_rowOffsetsFor = rows;
    if (m_rowOffsets.size() < height) m_rowOffsets.resize(std::bit_ceil(std::max(height, 1u)));
    for (std::uint32_t y = 0; y < height; ++y) {
        // With left 4, top 10 and a target 765 wide, row 2 starts at 4 + 12 x 765 = 9184.
        m_rowOffsets[y] = left + (top + static_cast<std::int32_t>(y)) * m_targetWidth;
    }
}

// The bounds are the viewport's edges measured from the centre. An odd width rounds down: 765
// gives centre 382 and bounds -382 and 383.
void Rasteriser3D::resetCentre() {
    m_centreX = m_viewportWidth / 2;
    m_centreY = m_viewportHeight / 2;
    m_leftBound = -m_centreX;
    m_rightBound = m_viewportWidth - m_centreX;
    m_topBound = -m_centreY;
    m_bottomBound = m_viewportHeight - m_centreY;
}

void Rasteriser3D::setCentre(std::int32_t x, std::int32_t y) {
    // Row 0's offset is top x width + left, so division undoes it: 7654 at width 765 gives top 10
    // and left 4. This holds while left lies within 0 to width - 1.
    const std::int32_t first = m_rowOffsets.empty() ? 0 : m_rowOffsets[0];
    const std::int32_t leftEdge = m_targetWidth > 0 ? first % m_targetWidth : 0;
    const std::int32_t topEdge = m_targetWidth > 0 ? first / m_targetWidth : 0;
    m_centreX = x - leftEdge;
    m_centreY = y - topEdge;
    m_leftBound = -m_centreX;
    m_rightBound = m_viewportWidth - m_centreX;
    m_topBound = -m_centreY;
    m_bottomBound = m_viewportHeight - m_centreY;
}

void Rasteriser3D::setDrawDistance(std::int32_t tiles) {
    m_farDistance = tiles * DrawDistanceUnitsPerTile;
}

// The target size must be set beforehand, as right and bottom are cut to it here. The viewport
// stays as it was until applyClip.
void Rasteriser3D::setClip(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom) {
    m_clipLeft = std::max(left, 0);
    m_clipTop = std::max(top, 0);
    m_clipRight = std::min(right, m_targetWidth);
    m_clipBottom = std::min(bottom, m_targetHeight);
}

void Rasteriser3D::applyClip() {
    setViewport(m_clipLeft, m_clipTop, m_clipRight, m_clipBottom);
}

// An x equal to the viewport width still counts as inside. The y values play no part in the flag.
void Rasteriser3D::checkClipping(std::int32_t x1, std::int32_t x2, std::int32_t x3) {
    const auto outside = [this](std::int32_t x) { return x < 0 || x > m_viewportWidth; };
    m_needsClipping = outside(x1) || outside(x2) || outside(x3);
}

void Rasteriser3D::fillClippedTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                       std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                       std::uint32_t rgb) {
    const std::int32_t left = m_clipLeft;
    const std::int32_t top = m_clipTop;
    // The filler reads alpha and the clipping flag from the members, so both are set before the
    // call. Alpha stays 0 afterwards.
    m_alpha = 0;
    checkClipping(x0 - left, x1 - left, x2 - left);
    fillFlatTriangle(y0 - top, y1 - top, y2 - top, x0 - left, x1 - left, x2 - left,
                     rgb | 0xFF000000U);
}

bool Rasteriser3D::computePickRay(std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                                  std::int32_t cosYaw) const {
    PickRay& ray = PickRay::current();
    // Later calls in a pass return the first result and ignore their arguments, so a pass must
    // keep to one camera. computed is set before the zoom test, so a failure is remembered as
    // well.
    if (ray.computed) return ray.valid;
    ray = PickRay{};
    ray.computed = true;
    if (m_zoom <= 0) return false;
    struct Point {
        std::int64_t x, y, z;
    };
    // A point on the mouse's line at a depth, taken back from camera axes to
    // world axes: the inverse of the pitch, then of the yaw, that the model
    // renderers apply.
    const auto unproject = [&](std::int64_t depth) {
        // Undoes the perspective division: a mouse 100 pixels right of the centre at zoom 512 and
        // depth 1024 gives x = 200.
        const std::int64_t x = (PickedTags::getMouseX() - std::int64_t{m_centreX}) * depth / m_zoom;
        const std::int64_t y = (PickedTags::getMouseY() - std::int64_t{m_centreY}) * depth / m_zoom;
        // The sines and cosines are 16.16, hence each shift by 16. The pitch is undone first
        // because the yaw step needs the resulting z.
        const std::int64_t worldY = (y * cosPitch + depth * sinPitch) >> 16;
        const std::int64_t z = (depth * cosPitch - y * sinPitch) >> 16;
        const std::int64_t worldX = (x * cosYaw - z * sinYaw) >> 16;
        const std::int64_t worldZ = (z * cosYaw + x * sinYaw) >> 16;
        return Point{worldX, worldY, worldZ};
    };
    const Point nearPoint = unproject(NearPlaneDepth);
    // The far end comes from setDrawDistance, which therefore has to be called before picking.
    const Point farPoint = unproject(m_farDistance);
    const auto narrow = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
    // Ends at x 10 and 700 become midpoint 355 and half extent 345, the form crossesBox works
    // with. The signed halves keep the direction for its cross products; the absolute ones give
    // the reach along each axis.
    ray.midX = narrow((nearPoint.x + farPoint.x) / 2);
    ray.midY = narrow((nearPoint.y + farPoint.y) / 2);
    ray.midZ = narrow((nearPoint.z + farPoint.z) / 2);
    ray.halfX = narrow((farPoint.x - nearPoint.x) / 2);
    ray.halfY = narrow((farPoint.y - nearPoint.y) / 2);
    ray.halfZ = narrow((farPoint.z - nearPoint.z) / 2);
    ray.absHalfX = std::abs(ray.halfX);
    ray.absHalfY = std::abs(ray.halfY);
    ray.absHalfZ = std::abs(ray.halfZ);
    ray.valid = true;
    return true;
}

void Rasteriser3D::setTextureProvider(std::shared_ptr<TextureProvider> provider) {
    TextureProviderHandle() = std::move(provider);
}

// The reference is to the slot itself, so it shows a later replacement; a caller that needs the
// present provider to outlive one must copy the pointer.
const std::shared_ptr<TextureProvider>& Rasteriser3D::getTextureProvider() {
    return TextureProviderHandle();
}

}  // namespace mrth::tarnwick
