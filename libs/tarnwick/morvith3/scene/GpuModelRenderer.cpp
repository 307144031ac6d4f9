/*
 * Draws models through the GPU along two paths. The immediate path projects a model's vertices on
 * the CPU, sorts its faces into depth buckets and hands them one by one to the rasteriser as
 * triangles. The recorded path culls and picks a renderable's model, then appends a placement
 * command to the frame record being filled, with the geometry beside it when the model has
 * changed. beginScene sets the frame number that recorded models are stamped with, so it has to
 * run before a scene's draws; it also releases models left unused too long, and their next draw
 * uploads them again.
 */
#include "tarnwick/morvith3/scene/GpuModelRenderer.h"

#include <algorithm>
#include <chrono>

#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/PickRay.h"
#include "tarnwick/morvith3/scene/PickedTags.h"

namespace mrth::tarnwick {

namespace {

// Relaxed access is enough because the flag guards no other data.
std::atomic<bool> g_modelsEnabled{true};

// Drops the 16 fraction bits of a product with a sine or cosine: 100 * 32768 (one half) gives
// 3276800, and the shift gives 50. Negative values round down, so -1 stays -1.
std::int32_t fixedShift(std::int64_t value) {
    return static_cast<std::int32_t>(value >> 16);
}

// An absent array becomes an empty span. The span borrows the vector, so the model has to outlive
// it.
template <class T>
std::span<const T> viewOf(const SharedVector<T>& values) {
    return values ? std::span<const T>(*values) : std::span<const T>();
}

ModelGeometry geometryOf(const Model& model) {
    ModelGeometry geometry;
    geometry.modelId = model.m_id;
    // The count becomes unsigned here, so a negative one is raised to 0 first; -1 would otherwise
    // turn into 4294967295.
    geometry.vertexCount = static_cast<std::uint32_t>(std::max(model.m_vertexCount, 0));
    geometry.faceCount = model.m_faceCount;
    geometry.textureCoordinateCount = model.m_textureTriangleCount;
    geometry.transient = model.m_scratch != 0;
    geometry.vertexX = model.m_vertexX;
    geometry.vertexY = model.m_vertexY;
    geometry.vertexZ = model.m_vertexZ;
    geometry.faceA = model.m_faceA;
    geometry.faceB = model.m_faceB;
    geometry.faceC = model.m_faceC;
    geometry.colourA = model.m_faceColourA;
    geometry.colourB = model.m_faceColourB;
    geometry.colourC = model.m_faceColourC;
    geometry.textureP = model.m_textureP;
    geometry.textureM = model.m_textureM;
    geometry.textureN = model.m_textureN;
    geometry.alpha = viewOf(model.m_faceAlphas);
    geometry.faceTextures = viewOf(model.m_faceTextures);
    geometry.textureCoordinateIndex = viewOf(model.m_faceTextureCoords);
    geometry.priorities = viewOf(model.m_facePriorities);
    return geometry;
}

}  // namespace

// The rasteriser is borrowed and must outlive this object. m_gpu keeps its GPU type, which the
// frame record is reached through.
GpuModelRenderer::GpuModelRenderer(GpuRasteriser3D& rasteriser)
    : ModelRenderer(rasteriser), m_gpu(&rasteriser) {}

GpuModelRenderer::~GpuModelRenderer() = default;

bool GpuModelRenderer::modelsEnabled() {
    return g_modelsEnabled.load(std::memory_order_relaxed);
}

bool GpuModelRenderer::toggleModels() {
    // Flipped from the console on the logic thread only.
    const bool enabled = !g_modelsEnabled.load(std::memory_order_relaxed);
    // A separate load and store is enough for a single writer. With two, both could read true and
    // both store false, losing a flip.
    g_modelsEnabled.store(enabled, std::memory_order_relaxed);
    return enabled;
}

// One set of figures shared by all instances, so beginScene on one renderer resets them for the
// others too.
GpuModelStatistics& GpuModelRenderer::statistics() {
    static GpuModelStatistics figures;
    return figures;
}

void GpuModelRenderer::drawModel(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                 std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                                 std::int32_t y, std::int32_t z) {
    // Passes 0 as the divisor, the value drawModelScaled refuses. Sorting depends on the
    // projection having succeeded, because sortFaces reads the screen points and depths from
    // m_storage.
    if (projectModel(model, pitch, yaw, roll, cameraPitch, x, y, z, 0)) sortFaces(model);
}

void GpuModelRenderer::drawModelScaled(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                       std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                                       std::int32_t y, std::int32_t z, std::int32_t divisor) {
    if (divisor == 0) {
        ++m_refusedModels;
        return;
    }
    if (projectModel(model, pitch, yaw, roll, cameraPitch, x, y, z, divisor)) sortFaces(model);
}

void GpuModelRenderer::sortFaces(const Model& model) {
    const std::int32_t range = model.m_diameter;
    // The diameter is also the number of depth buckets, so a model with none, or with
    // MaxDepthRange or more, draws nothing.
    if (range >= MaxDepthRange || range <= 0) return;
    clearBuckets(range);
    Storage& s = *m_storage;
    const auto vertices = static_cast<std::uint32_t>(model.m_vertexCount);
    const std::int32_t width = m_rasteriser->m_viewportWidth;
    const std::int32_t* const sx = s.screenX.data();
    const std::int32_t* const sy = s.screenY.data();
    for (std::int32_t face = 0; face < model.m_faceCount; ++face) {
        const auto f = static_cast<std::size_t>(face);
        // A third colour of -2 marks a face that is not drawn; -1, handled in drawFaces, marks a
        // single-coloured one.
        if (model.m_faceColourC[f] == -2) continue;
        const auto a = static_cast<std::uint32_t>(model.m_faceA[f]);
        const auto b = static_cast<std::uint32_t>(model.m_faceB[f]);
        const auto c = static_cast<std::uint32_t>(model.m_faceC[f]);
        // The indices were cast to unsigned, so this one comparison also rejects negative ones: -1
        // becomes 4294967295. drawFaces indexes the corners without checking and relies on this
        // test.
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        // Twice the signed screen area, in 64 bits so that the products cannot overflow. With a
        // (10,0), b (0,0) and c (0,10) it is 100 and the face is kept; with a and c exchanged it
        // is -100 and the face is dropped as turned away. Zero is a face seen edge-on.
        const std::int64_t area = (std::int64_t{sy[c]} - sy[b]) * (std::int64_t{sx[a]} - sx[b]) -
                                  (std::int64_t{sy[a]} - sy[b]) * (std::int64_t{sx[c]} - sx[b]);
        if (area <= 0) continue;
        s.nearFlags[f] = 0;
        const auto outside = [width](std::int32_t value) { return value < 0 || value > width; };
        // Only x is tested, and x equal to width still counts as inside. drawFaces passes the flag
        // on as m_needsClipping.
        s.edgeFlags[f] = outside(sx[a]) || outside(sx[b]) || outside(sx[c]) ? 1 : 0;
        // The bucket is the mean corner depth shifted by the top radius: depths -30, -20 and -10
        // give -20, and a top radius of 50 puts the face in bucket 30. The clamp keeps rounding or
        // outlying depths within the buckets cleared above.
        const std::int64_t sum = std::int64_t{s.depth[a]} + s.depth[b] + s.depth[c];
        addToBucket(static_cast<std::int32_t>(
                        std::clamp<std::int64_t>(sum / 3 + model.m_topRadius, 0, range - 1)),
                    range, face);
    }
    drawInOrder(model, range, [this, &model](std::int32_t face) { drawFaces(model, face); });
}

void GpuModelRenderer::drawFaces(const Model& model, std::int32_t face) {
    Storage& s = *m_storage;
    GpuRasteriser3D& r = *m_gpu;
    const auto f = static_cast<std::size_t>(face);
    // Clipping and alpha are state that stays on the rasteriser between triangles, so both are set
    // for each face. Without the 0 for a model that has no alphas, an earlier model's value would
    // carry over.
    r.m_needsClipping = s.edgeFlags[f] != 0;
    r.m_alpha = model.m_faceAlphas ? (*model.m_faceAlphas)[f] : 0;
    const auto a = static_cast<std::size_t>(model.m_faceA[f]);
    const auto b = static_cast<std::size_t>(model.m_faceB[f]);
    const auto c = static_cast<std::size_t>(model.m_faceC[f]);
    const std::int32_t colourA = model.m_faceColourA[f];
    const std::int32_t colourC = model.m_faceColourC[f];
    const std::int32_t texture = model.m_faceTextures ? (*model.m_faceTextures)[f] : NoTexture;
    if (texture != NoTexture) {
        const TexturePoints t = texturePoints(model, f);
        const auto cx = [&s](std::size_t v) { return static_cast<float>(s.cameraX[v]); };
        const auto cy = [&s](std::size_t v) { return static_cast<float>(s.cameraY[v]); };
        const auto cz = [&s](std::size_t v) { return static_cast<float>(s.cameraZ[v]); };
        // P, M and N span the texture: P is its origin, M lies at u = 1 and N at v = 1. The
        // vectors m and n run from P to M and N in camera space.
        const float px = cx(t.p), py = cy(t.p), pz = cz(t.p);
        const float mx = cx(t.m) - px, my = cy(t.m) - py, mz = cz(t.m) - pz;
        const float nx = cx(t.n) - px, ny = cy(t.n) - py, nz = cz(t.n) - pz;
        // tt, bb and w are the x, y and z parts of the cross product of m and n, the plane's
        // normal.
        const float tt = nz * my - ny * mz;
        const float w = ny * mx - nx * my;
        const float bb = nx * mz - nz * mx;
        // qu, pu and ru (x, y, z) are n crossed with the normal, a direction at right angles to n,
        // so u stays 0 along the edge from P to N. Dividing by its dot product with m makes u 1 at
        // M. With P at the origin, M (4,0,0) and N (0,4,0), qu is 64 and e is 1/256, so the point
        // (2,1,0) gets u = 0.5.
        const float pu = tt * nz - w * nx, qu = w * ny - bb * nz, ru = bb * nx - tt * ny;
        const float e = 1.0f / (pu * my + qu * mx + ru * mz);
        // The same with m in place of n, so v is 0 along P to M and 1 at N. In the example above
        // pv is -64 and fv is -1/256, which gives the point v = 0.25.
        const float pv = tt * mz - w * mx, qv = w * my - bb * mz, rv = bb * mx - tt * my;
        const float fv = 1.0f / (pv * ny + qv * nx + rv * nz);
        // A degenerate plane gives inf or NaN: the rasteriser then draws the
        // face untextured.
        const auto u = [&](std::size_t v) {
            const float value = (pu * (cy(v) - py) + qu * (cx(v) - px) + ru * (cz(v) - pz)) * e;
            // Only NaN differs from itself. It is returned before the clamp, whose result is not
            // defined for it, so that the rasteriser still sees it.
            return value != value ? value : std::clamp(value, 0.0f, 1.0f);
        };
        const auto vv = [&](std::size_t v) {
            return (pv * (cy(v) - py) + qv * (cx(v) - px) + rv * (cz(v) - pz)) * fv;
        };
        const bool flat = colourC == -1;
        // Textured faces go out as camera-space points with their depth, unlike the centred screen
        // points used below. In all three fill calls the y values come before the x values.
        r.fillTexturedTriangle(s.cameraY[a], s.cameraY[b], s.cameraY[c], s.cameraX[a], s.cameraX[b],
                               s.cameraX[c], s.cameraZ[a], s.cameraZ[b], s.cameraZ[c], colourA,
                               flat ? colourA : model.m_faceColourB[f], flat ? colourA : colourC,
                               u(a), u(b), u(c), vv(a), vv(b), vv(c), texture);
        return;
    }
    // Screen points go to the rasteriser relative to its centre.
    const std::int32_t ox = r.m_centreX;
    const std::int32_t oy = r.m_centreY;
    if (colourC == -1) {
        r.fillFlatTriangle(s.screenY[a] - oy, s.screenY[b] - oy, s.screenY[c] - oy,
                           s.screenX[a] - ox, s.screenX[b] - ox, s.screenX[c] - ox,
                           static_cast<std::uint32_t>(colourA));
    } else {
        r.fillGouraudTriangle(s.screenY[a] - oy, s.screenY[b] - oy, s.screenY[c] - oy,
                              s.screenX[a] - ox, s.screenX[b] - ox, s.screenX[c] - ox, colourA,
                              model.m_faceColourB[f], colourC);
    }
}

// Tests the model's bounding cylinder against depth, then the left and right bounds, then the top
// and bottom. The model's bounds must already be calculated. originDepth is written before the
// first return, so it is set even for a rejected model.
bool GpuModelRenderer::withinView(const Model& model, std::int32_t sinPitch, std::int32_t cosPitch,
                                  std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x,
                                  std::int32_t y, std::int32_t z, std::int32_t& originDepth) const {
    const Rasteriser3D& r = *m_rasteriser;
    const std::int64_t radius = model.m_xzRadius;
    const std::int64_t zoom = r.m_zoom;
    const std::int32_t zr = fixedShift(std::int64_t{z} * cosYaw - std::int64_t{x} * sinYaw);
    originDepth = fixedShift(std::int64_t{zr} * cosPitch + std::int64_t{y} * sinPitch);
    // The origin's depth plus the radius tilted by the pitch, so a model whose origin is before
    // the near plane can still pass. With a depth of 20, a radius of 100 and a level camera it is
    // 120. The projections below divide by it.
    const std::int64_t nearest = std::int64_t{originDepth} + fixedShift(radius * cosPitch);
    if (nearest <= Rasteriser3D::NearPlaneDepth || originDepth >= r.m_farDistance) return false;
    const std::int64_t xr = fixedShift(std::int64_t{x} * cosYaw + std::int64_t{z} * sinYaw);
    // Projects both sides of the cylinder and asks whether they overlap the viewport. With xr 50,
    // radius 10, zoom 512 and a divisor of 256 the sides fall at 80 and 120, so the right bound
    // must exceed 80 and the left bound be below 120.
    if (!((xr - radius) * zoom / nearest < r.m_rightBound &&
          r.m_leftBound < (xr + radius) * zoom / nearest)) {
        return false;
    }
    const std::int64_t yr = fixedShift(std::int64_t{y} * cosPitch - std::int64_t{zr} * sinPitch);
    const std::int64_t rs = fixedShift(radius * sinPitch);
    // The top test reaches down to the model's bottom extent.
    const std::int64_t bottom = fixedShift(std::int64_t{model.m_bottom} * cosPitch);
    // Screen y grows downwards, so the height is subtracted to reach the top while the bottom
    // extent is added. rs widens both ends by the radius as seen at this pitch.
    const std::int64_t height = fixedShift(std::int64_t{model.m_modelHeight} * cosPitch);
    return r.m_topBound < (yr + bottom + rs) * zoom / nearest &&
           (yr - height - rs) * zoom / nearest < r.m_bottomBound;
}

// Runs the tests from cheap to costly: the ray against the box, the distance, and last the
// projection of the whole model. The tag is added at most once per call.
void GpuModelRenderer::pick(const Model& model, const ModelBox& box, std::int32_t orientation,
                            std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                            std::int32_t cosYaw, std::int32_t x, std::int32_t y, std::int32_t z,
                            SceneTagValue tag) {
    if (!m_rasteriser->computePickRay(sinPitch, cosPitch, sinYaw, cosYaw)) return;
    if (!PickRay::current().crossesBox(box, x, y, z)) return;
    // True when the span centre - half to centre + half touches -PickDistance to PickDistance,
    // ends included. A centre 5 past the limit passes with a half size of 5 and fails with 4.
    const auto near = [](std::int64_t centre, std::int64_t half) {
        return -(PickDistance + 1) < centre + half && centre - half < PickDistance + 1;
    };
    if (!near(std::int64_t{x} + box.centreX, box.halfX) ||
        !near(std::int64_t{z} + box.centreZ, box.halfZ)) {
        return;
    }
    // A nonzero box margin accepts the box hit as it stands and skips the face test.
    if (model.m_boxMargin != 0 ||
        pickFaces(model, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z)) {
        PickedTags::add(tag);
    }
}

void GpuModelRenderer::drawRenderable(Renderable& renderable, std::int32_t orientation,
                                      std::int32_t sinPitch, std::int32_t cosPitch,
                                      std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x,
                                      std::int32_t y, std::int32_t z, SceneTagValue tag,
                                      std::int32_t, const void* highlight, bool outlineOnly) {
    if (!modelsEnabled()) return;
    const auto start = std::chrono::steady_clock::now();
    // The shared pointer keeps the model alive for the whole call, and m_tracked later stores a
    // copy of it.
    const std::shared_ptr<Model> held = renderable.getModel();
    if (!held) return;
    Model& model = *held;
    if (!accepts(model)) return;
    // The height copied to the renderable and the extents withinView reads come from these bounds,
    // so this precedes both. The height is copied even when the model is then culled.
    model.calculateBoundsCylinder();
    const ModelBox box = model.calculateBoundingBox(orientation & TrigAngleMask);
    renderable.m_modelHeight = model.m_modelHeight;
    std::int32_t originDepth = 0;
    if (!withinView(model, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z, originDepth)) return;
    if (SceneObjectTag::isInteractable(tag) && PickedTags::getFlag() && !outlineOnly) {
        pick(model, box, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z, tag);
    }
    if (model.m_diameter >= MaxDepthRange) return;
    const auto turn = static_cast<std::size_t>(orientation & TrigAngleMask);
    // Runs before recordModel so that changed geometry enters the same frame record as the command
    // that needs it. cacheModel clears the flag, so later draws of an unchanged model record just
    // the command.
    if (model.m_changed != 0) cacheModel(model);
    // The untyped pointer is cast without a check, so a caller must pass a ModelOutline or null.
    const ModelOutline outline =
        highlight ? *static_cast<const ModelOutline*>(highlight) : ModelOutline{};
    recordModel(model.m_id, tag, model.m_diameter, model.m_topRadius, sinPitch, cosPitch, sinYaw,
                cosYaw, Rasteriser3D::getSineTable()[turn], Rasteriser3D::getCosineTable()[turn], x,
                y, z, originDepth, false, outlineOnly, outline);
    // -1 means the model is not in m_tracked, which keeps it from being listed twice. Scratch
    // models are not listed, so evictUnused does not release them.
    if (model.m_scratch == 0) {
        if (model.m_lastUsedFrame == -1) m_tracked.push_back(held);
        model.m_lastUsedFrame = m_currentFrame;
    }
    GpuModelStatistics& figures = statistics();
    figures.recorded.fetch_add(1, std::memory_order_relaxed);
    // Overwrites the previous time instead of adding to it; picking and caching are included.
    figures.latestDrawNanoseconds.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count(),
                                        std::memory_order_relaxed);
}

void GpuModelRenderer::cacheModel(Model& model) {
    statistics().cached.fetch_add(1, std::memory_order_relaxed);
    GpuFrameRecord& record = m_gpu->renderer().RecordingRecord();
    // The entry is built in place and taken off again if the store fails, so upload must not be
    // used after the pop.
    GpuFrameRecord::ModelUpload& upload = record.modelUploads.emplace_back();
    upload.modelId = model.m_id;
    // The model keeps the targets as bytes; -1 (255) keeps a component.
    const ModelTint tint{static_cast<std::int8_t>(model.m_overrideHue),
                         static_cast<std::int8_t>(model.m_overrideSaturation),
                         static_cast<std::int8_t>(model.m_overrideLightness),
                         model.m_overrideAmount, model.m_overrideFaceCount};
    // A model the cache cannot hold is not sent; its commands then draw
    // nothing on the main thread.
    if (!ModelDrawCache::store(upload.record, geometryOf(model), tint))
        record.modelUploads.pop_back();
    // Cleared after a refused store as well, so the model is not tried again on each draw, only
    // once it is marked changed.
    model.m_changed = 0;
}

void GpuModelRenderer::evictModel(Model& model) {
    m_gpu->renderer().RecordingRecord().modelReleases.push_back(model.m_id);
}

void GpuModelRenderer::recordModel(std::int32_t modelId, SceneTagValue tag, std::int32_t depthRange,
                                   std::int32_t depthOffset, std::int32_t sinPitch,
                                   std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                                   std::int32_t sinOrientation, std::int32_t cosOrientation,
                                   std::int32_t x, std::int32_t y, std::int32_t z,
                                   std::int32_t originDepth, bool mainThreadPick, bool outlineOnly,
                                   const ModelOutline& outline) {
    GpuRenderer& renderer = m_gpu->renderer();
    GpuFrameRecord& record = renderer.RecordingRecord();
    // Viewport changes still pending have to enter the command list ahead of the model, or it
    // would be drawn under the earlier viewport.
    renderer.RecordingViewport().flushInto(record.commands);
    DrawCommand command{};
    command.kind = DrawCommandKind::Model;
    // The values are matched to fields by position, and many share one type, so an exchanged pair
    // would still compile. The 64-bit tag travels as its low and high halves: 0x500000007 becomes
    // 7 and 5.
    command.model = ModelPlacement{modelId,
                                   static_cast<std::uint32_t>(tag),
                                   static_cast<std::uint32_t>(tag >> 32),
                                   depthRange,
                                   depthOffset,
                                   sinPitch,
                                   cosPitch,
                                   sinYaw,
                                   cosYaw,
                                   sinOrientation,
                                   cosOrientation,
                                   x,
                                   y,
                                   z,
                                   originDepth,
                                   static_cast<std::uint8_t>(mainThreadPick ? 1 : 0),
                                   static_cast<std::uint8_t>(outlineOnly ? 1 : 0),
                                   outline.colour,
                                   outline.width,
                                   outline.fillAlpha,
                                   outline.flags};
    record.commands.push_back(command);
}

void GpuModelRenderer::beginScene(std::int32_t frameCounter) {
    m_currentFrame = frameCounter;
    GpuModelStatistics& figures = statistics();
    figures.recorded.store(0, std::memory_order_relaxed);
    figures.cached.store(0, std::memory_order_relaxed);
    figures.latestDrawNanoseconds.store(0, std::memory_order_relaxed);
    // Taken before evictUnused, so the figure still includes the models released just below.
    statistics().tracked.store(static_cast<std::int32_t>(m_tracked.size()),
                               std::memory_order_relaxed);
    evictUnused();
}

void GpuModelRenderer::evictUnused() {
    // A model last used exactly EvictAfterFrames ago is released; one frame later and it is kept.
    // The 64-bit difference cannot overflow.
    const std::int64_t oldest = std::int64_t{m_currentFrame} - EvictAfterFrames;
    std::erase_if(m_tracked, [this, oldest](const std::shared_ptr<Model>& model) {
        if (model->m_lastUsedFrame > oldest) return false;
        evictModel(*model);
        // Returns the model to its untracked state with its geometry due for upload, since the
        // release drops what the id stood for. Whoever still holds the model can then draw it
        // again as if new.
        model->m_lastUsedFrame = -1;
        model->m_changed = 1;
        return true;
    });
}

bool GpuModelRenderer::pickFaces(const Model& model, std::int32_t orientation,
                                 std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                                 std::int32_t cosYaw, std::int32_t x, std::int32_t y,
                                 std::int32_t z) {
    if (model.m_diameter >= MaxDepthRange) return false;
    // Overwrites the projected points in m_storage, which sortFaces and drawFaces also use, so it
    // must not run between a projection and the drawing of its faces.
    projectOriented(model, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z, 0, false);
    const Storage& s = *m_storage;
    const auto vertices = static_cast<std::uint32_t>(model.m_vertexCount);
    const std::int32_t* const sx = s.screenX.data();
    const std::int32_t* const sy = s.screenY.data();
    for (std::size_t f = 0; f < static_cast<std::size_t>(model.m_faceCount); ++f) {
        if (model.m_faceColourC[f] == -2) continue;
        const auto a = static_cast<std::uint32_t>(model.m_faceA[f]);
        const auto b = static_cast<std::uint32_t>(model.m_faceB[f]);
        const auto c = static_cast<std::uint32_t>(model.m_faceC[f]);
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        // NearVertex in the x value marks a corner without a usable screen point, so a face with
        // even one such corner is skipped. There is no area test here, so faces turned away can be
        // picked too.
        if (sx[a] == NearVertex || sx[b] == NearVertex || sx[c] == NearVertex) continue;
        // The first hit ends the search, because pick needs just a yes or no.
        if (isMouseInTriangleBox(sy[a], sy[b], sy[c], sx[a], sx[b], sx[c], FacePickMargin)) {
            return true;
        }
    }
    return false;
}

}  // namespace mrth::tarnwick
