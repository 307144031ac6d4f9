/*
 * Records scene triangles and view settings into the renderer's current frame record. beginFrame
 * brings the palette, atlas, target and size up to date; setViewportArea then fixes the rectangle
 * that setViewport clips against. These two setters, like those for the centre and zoom, rewrite
 * one shared viewport state, which emitTriangle flushes ahead of its triangle. The fillers here
 * build 16-bit vertices with the alpha last left in m_alpha, and textured faces fall back to a lit
 * average colour while the atlas is out of date.
 */
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/SystemInfo.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/HslLightness.h"
#include "tarnwick/morvith3/scene/SceneTexture.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t VertexLimit = 32'767;

bool fitsVertex(std::int32_t value) {
    return value >= -VertexLimit && value <= VertexLimit;
}

// u or v in whole textures to 1/128ths plus the scroll offset, kept inside
// 16 bits (v is not clamped to one texture: it may repeat).
std::int16_t textureCoordinate(float value, std::int32_t scroll) {
    // The clamp keeps a huge float from overflowing the integer cast and leaves 767 units for the
    // scroll: u 1.5 with scroll 10 gives 192 + 10 = 202. NaN would pass through a clamp, so the
    // caller must exclude it.
    const float scaled = std::clamp(value * 128.0f, -32'000.0f, 32'000.0f);
    return static_cast<std::int16_t>(scroll + static_cast<std::int32_t>(scaled));
}

}  // namespace

GpuRasteriser3D::GpuRasteriser3D(GpuRenderer& renderer, RenderTargetSource& targets,
                                 FramePresenter& presenter)
    : m_renderer(&renderer), m_targets(&targets), m_presenter(&presenter) {
    // The renderer's colour table starts black: a presenter that sent its
    // palette to an earlier renderer (a program started again in one
    // process) sends it again.
    presenter.setPaletteDirty(true);
    m_targetWidth = targets.DisplayWidth();
    m_targetHeight = targets.DisplayHeight();
}

// Sends the whole view, not just the value that changed. Setter calls between two triangles
// overwrite the same state, so only the last values are recorded.
void GpuRasteriser3D::writeViewportState() {
    GpuViewportState& state = m_renderer->RecordingViewport();
    state.values = ViewportChange{m_centreOffsetX, m_centreOffsetY, m_zoomPair[0], m_zoomPair[1],
                                  m_clip[0],       m_clip[1],       m_clip[2],     m_clip[3]};
    state.changed = true;
}

void GpuRasteriser3D::setZoom(std::int32_t zoom, std::int32_t secondValue) {
    Rasteriser3D::setZoom(zoom, secondValue);
    m_zoomPair[0] = zoom;
    m_zoomPair[1] = secondValue;
    writeViewportState();
}

// The clip is the requested rectangle, moved by the canvas offset and cut to the target. With a
// target at 4, 4 of 512 by 334 and an x offset of 4, a request of 0, 0, 100, 50 is stored as 4, 4,
// 100, 46.
void GpuRasteriser3D::setViewport(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    Rasteriser3D::setViewport(left, top, right, bottom);
    const std::int32_t x = std::max(left + m_canvasOffsetX, m_target[0]);
    const std::int32_t y = std::max(top + m_canvasOffsetY, m_target[1]);
    const std::int32_t endX = std::min(right + m_canvasOffsetX, m_target[0] + m_target[2]);
    const std::int32_t endY = std::min(bottom + m_canvasOffsetY, m_target[1] + m_target[3]);
    m_clip[0] = x;
    m_clip[1] = y;
    m_clip[2] = endX - x;
    m_clip[3] = endY - y;
    // A clip equal to the target is stored with width -1, the mark for no clipping that
    // setViewportArea also writes.
    const bool whole = x == m_target[0] && y == m_target[1] && m_clip[2] == m_target[2] &&
                       m_clip[3] == m_target[3];
    if (whole || m_clip[3] <= 0) m_clip[2] = -1;
    writeViewportState();
}

void GpuRasteriser3D::resetCentre() {
    Rasteriser3D::resetCentre();
    m_centreOffsetX = 0;
    m_centreOffsetY = 0;
    writeViewportState();
}

void GpuRasteriser3D::setCentre(std::int32_t x, std::int32_t y) {
    Rasteriser3D::setCentre(x, y);
    // The size is the one last read in beginFrame. In a target 512 wide, x 300 is stored as 300 -
    // 256 = 44.
    m_centreOffsetX = x - m_targetWidth / 2;
    m_centreOffsetY = y - m_targetHeight / 2;
    writeViewportState();
}

void GpuRasteriser3D::setDrawDistance(std::int32_t tiles) {
    m_farDistance = tiles * DrawDistanceUnitsPerTile;
}

// Has to come before setViewport in a frame, because setViewport cuts its rectangle to the target
// and offset stored here.
void GpuRasteriser3D::setViewportArea(std::int32_t offsetX, std::int32_t, std::int32_t left,
                                      std::int32_t top, std::int32_t right, std::int32_t bottom) {
    m_canvasOffsetX = offsetX;
    m_canvasOffsetY = 0;
    m_target[0] = offsetX + left;
    m_target[1] = top;
    m_target[2] = right - left;
    m_target[3] = bottom - top;
    if (m_targetFrame) {
        m_targetFrame->setViewport(m_target[0], m_target[1], m_target[2], m_target[3]);
    }
    m_clip[2] = -1;
    writeViewportState();
}

void GpuRasteriser3D::beginFrame() {
    // Marking the textures dirty while the renderer is not ready makes the sync below run again
    // with the textures included.
    if (!m_renderer->IsReady()) m_texturesDirty = true;
    const std::shared_ptr<TextureProvider>& provider = getTextureProvider();
    if ((m_texturesDirty || m_presenter->paletteDirty()) &&
        m_renderer->RecordingRecord().windowDrawable != 0 && provider) {
        const bool synced =
            m_presenter->syncPalette(m_presenter->paletteDirty(), m_texturesDirty, *provider);
        // A sync of the palette alone must not touch the texture mark. A texture sync that did not
        // succeed leaves it set, so it is tried again and fillTexturedTriangle goes on using
        // average colours.
        if (m_texturesDirty) m_texturesDirty = !synced;
        m_presenter->setPaletteDirty(false);
    }
    if (provider) m_presenter->syncTextureScroll(*provider);
    m_targetFrame = &m_targets->CurrentFrame();
    m_targetWidth = m_targets->DisplayWidth();
    m_targetHeight = m_targets->DisplayHeight();
    std::uint64_t workingSet = 0;
    std::uint64_t peak = 0;
    if (SystemInfo* const system = SystemInfo::Current();
        system && system->QueryProcessMemory(workingSet, peak)) {
        m_presenter->setMemoryFigure(static_cast<std::int64_t>(workingSet));
    }
}

std::uint16_t GpuRasteriser3D::alphaWord() const {
    // Alpha 0 counts as 255, so callers set m_alpha to 0 for full alpha and must themselves skip
    // what should not be seen. Alpha 0 gives 65,535 and alpha 128 gives 128 * 256 + 255 = 33,023.
    const std::int32_t alpha = m_alpha == 0 ? 255 : (m_alpha & 0xFF);
    return static_cast<std::uint16_t>(alpha * 256 + 255);
}

std::int16_t GpuRasteriser3D::atlasSlot(std::int32_t texture) {
    // The row goes in the high byte and the column in the low one: texture 20 is tile 21, row 1,
    // column 5, so 261. Counting from tile 1 leaves slot 0 to the untextured vertices of
    // emitVertices.
    const std::int32_t tile = texture + 1;
    return static_cast<std::int16_t>((tile / 16) * 256 + tile % 16);
}

void GpuRasteriser3D::emitTriangle(const SceneVertex (&vertices)[3]) {
    GpuFrameRecord& record = m_renderer->RecordingRecord();
    // The flush must come before the push, or the triangle would be drawn with the previous view
    // settings.
    m_renderer->RecordingViewport().flushInto(record.commands);
    DrawCommand command{};
    command.kind = DrawCommandKind::Triangle;
    command.triangle = TrianglePayload{{vertices[0], vertices[1], vertices[2]}};
    record.commands.push_back(command);
}

void GpuRasteriser3D::emitVertices(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                   std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                   std::int32_t z1, std::int32_t z2, std::int32_t z3,
                                   std::int32_t colour1, std::int32_t colour2,
                                   std::int32_t colour3) {
    // Tested before the narrowing casts, which would wrap a far point round to the other side:
    // 40,000 would become -25,536.
    for (const std::int32_t value : {x1, x2, x3, y1, y2, y3, z1, z2, z3}) {
        if (!fitsVertex(value)) return;
    }
    const auto alpha = alphaWord();
    const auto vertex = [alpha](std::int32_t x, std::int32_t y, std::int32_t z,
                                std::int32_t colour) {
        return SceneVertex{static_cast<std::int16_t>(x),
                           static_cast<std::int16_t>(y),
                           static_cast<std::int16_t>(z),
                           0,
                           static_cast<std::uint16_t>(colour),
                           alpha,
                           0,
                           0};
    };
    const SceneVertex vertices[3] = {vertex(x1, y1, z1, colour1), vertex(x2, y2, z2, colour2),
                                     vertex(x3, y3, z3, colour3)};
    emitTriangle(vertices);
}

void GpuRasteriser3D::fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                          std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                          std::int32_t hsl1, std::int32_t hsl2, std::int32_t hsl3) {
    // A depth equal to the zoom cancels out in x * zoom / depth, so points that are already
    // projected stay where they are.
    emitVertices(y1, y2, y3, x1, x2, x3, m_zoom, m_zoom, m_zoom, hsl1, hsl2, hsl3);
}

void GpuRasteriser3D::fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                       std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                       std::uint32_t colour) {
    const auto hsl = static_cast<std::int32_t>(colour);
    emitVertices(y1, y2, y3, x1, x2, x3, m_zoom, m_zoom, m_zoom, hsl, hsl, hsl);
}

void GpuRasteriser3D::fillTexturedTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                           std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                           std::int32_t z1, std::int32_t z2, std::int32_t z3,
                                           std::int32_t lightness1, std::int32_t lightness2,
                                           std::int32_t lightness3, float u1, float u2, float u3,
                                           float v1, float v2, float v3, std::int32_t texture) {
    TextureProvider* const provider = getTextureProvider().get();
    const std::shared_ptr<SceneTexture> source =
        provider && texture >= 0 ? provider->getTexture(texture) : nullptr;
    // Casting a non-finite float to an integer is undefined, so such a face must not reach
    // textureCoordinate.
    const bool finite = std::isfinite(u1) && std::isfinite(u2) && std::isfinite(u3) &&
                        std::isfinite(v1) && std::isfinite(v2) && std::isfinite(v3);
    // Textured only once the atlas holds every texture (the last sync took
    // them all).
    if (!source || m_texturesDirty || !finite) {
        // The average is 0 without a provider or with a negative texture index. Each vertex keeps
        // its own lightness, so the face is still shaded across.
        const std::int32_t average =
            provider && texture >= 0 ? provider->getAverageColour(texture) : 0;
        emitVertices(y1, y2, y3, x1, x2, x3, z1, z2, z3, multiplyHslLightness(average, lightness1),
                     multiplyHslLightness(average, lightness2),
                     multiplyHslLightness(average, lightness3));
        return;
    }
    // Textured vertices go straight to emitTriangle, so they need the range test that emitVertices
    // makes for the others.
    for (const std::int32_t value : {x1, x2, x3, y1, y2, y3, z1, z2, z3}) {
        if (!fitsVertex(value)) return;
    }
    const std::uint16_t alpha = alphaWord();
    const std::int16_t slot = atlasSlot(texture);
    const std::int32_t scrollU = source->m_horizontalOffset;
    const std::int32_t scrollV = source->m_verticalOffset;
    const auto vertex = [&](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t lightness,
                            float u, float v) {
        return SceneVertex{static_cast<std::int16_t>(x),
                           static_cast<std::int16_t>(y),
                           static_cast<std::int16_t>(z),
                           slot,
                           static_cast<std::uint16_t>(0x400 + clampLightness(lightness)),
                           alpha,
                           textureCoordinate(u, scrollU),
                           textureCoordinate(v, scrollV)};
    };
    const SceneVertex vertices[3] = {vertex(x1, y1, z1, lightness1, u1, v1),
                                     vertex(x2, y2, z2, lightness2, u2, v2),
                                     vertex(x3, y3, z3, lightness3, u3, v3)};
    emitTriangle(vertices);
}

}  // namespace mrth::tarnwick
