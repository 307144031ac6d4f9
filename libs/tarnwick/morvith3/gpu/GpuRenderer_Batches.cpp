// The scene side of the frame step: the presenting record's models enter
// and leave the cache, its commands become vertices in pooled 2 MB buffers
// and draw batches, and the scene pass draws them with the Triangle
// program.
#include <algorithm>
#include <cstring>
#include <memory>

#include "hal/render/BufferInterface.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/StandardStates.h"
#include "hal/render/VertexBuffer.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

// Keeps two sides of everything it builds, vertex buffers, vertex copies, batches and versions, so
// one can be filled while the other is drawn. BuildBatches first asks whether the inputs equal
// those of the last build; if not, it writes vertices into memory, uploads them buffer by buffer
// and lists batches in the same order. ScenePass replays the draw side's list and finds each
// batch's first vertex by adding up the counts before it, so batch order and counts must follow
// the vertex order exactly. ToggleSceneSelectors swaps the sides, and the version given to a build
// lets DrawFrame reuse a target already holding that scene.
constexpr std::size_t SceneBlendPreset = 2;      // source-alpha blending
constexpr std::size_t SceneUnblendedPreset = 0;  // none
constexpr std::size_t CullBackPreset = 2;        // filled, back faces culled, multisampled
constexpr std::size_t PointSampler = 1;
constexpr std::uint32_t SceneVerticesPerBuffer =
    GpuRenderer::SceneVertexBufferBytes / sizeof(SceneVertex);

}  // namespace

// Takes a buffer from the back of the pool, or makes one when the pool is empty. It is appended to
// the build side's list, so its index there is the ordinal BuildBatches counts along with it. The
// list holds pointers, so the returned reference outlives later growth of the list.
render::GpuBuffer& GpuRenderer::AcquireVertexBuffer() {
    std::vector<std::unique_ptr<render::GpuBuffer>>& build = m_sceneBuffers[m_sceneBuild];
    if (m_freeBuffers.empty()) {
        auto buffer = std::make_unique<render::GpuBuffer>();
        (void)render::BufferInterface::Create(
            *buffer, "scene vertices", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
            SceneVertexBufferBytes, render::BufferCreateDynamic, nullptr);
        build.push_back(std::move(buffer));
    } else {
        build.push_back(std::move(m_freeBuffers.back()));
        m_freeBuffers.pop_back();
    }
    return *build.back();
}

// Makes room for a whole buffer's vertices after base in the build side's memory copy and returns
// where to write. Growing moves the copy, so pointers from an earlier call go stale, and only the
// first copy.size vertices are carried over: the previous buffer has to be finished first.
SceneVertex* GpuRenderer::OpenBuildBuffer(std::size_t base) {
    VertexCopy& copy = m_sceneCopies[m_sceneBuild];
    const std::size_t needed = base + SceneVerticesPerBuffer;
    if (copy.capacity < needed) {
        // The new storage starts uninitialised; only vertices below copy.size mean anything, and
        // readers must stop there.
        auto grown = std::make_unique_for_overwrite<SceneVertex[]>(needed);
        if (copy.size != 0) std::copy_n(copy.data.get(), copy.size, grown.get());
        copy.data = std::move(grown);
        copy.capacity = needed;
    }
    return copy.data.get() + base;
}

// Closes the copy right behind the last used vertex, so the buffers' vertices lie in it without
// gaps. With room for 1000 and 900 used from base 0, size becomes 900, the next base is 900 and
// the next open needs 1900.
void GpuRenderer::FinishBuildBuffer(render::GpuBuffer& buffer, std::size_t base,
                                    std::uint32_t used) {
    VertexCopy& copy = m_sceneCopies[m_sceneBuild];
    copy.size = base + used;
    // The size is set before this return, so vertices still count in BuildBatches' comparison when
    // the buffer has no GL name.
    if (buffer.name == 0 || used == 0) return;
    (void)render::BufferInterface::Update(
        buffer, "scene vertices", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0,
        static_cast<std::uint32_t>(used * sizeof(SceneVertex)), copy.data.get() + base,
        render::BufferUpdateType::InvalidateBuffer);
}

// Tells whether a build would only repeat the last one. Every input a build depends on must be
// compared here and stored by KeepBuiltInputs or, for the transient models, by BuildBatches; one
// left out would leave an outdated scene on show.
bool GpuRenderer::SameInputsAsBuilt(const GpuFrameRecord& record) const {
    const BuiltSceneInputs& built = m_builtInputs;
    // The two size checks at the end also let the loops below index both lists with one counter.
    if (!built.valid || record.sceneOff != 0 || !record.modelReleases.empty() ||
        built.modelChanges != m_modelCache.changes() ||
        built.texturesVersion != m_sceneTexturesVersion ||
        built.pickMouseX != record.pickMouseX || built.pickMouseY != record.pickMouseY ||
        built.scrollU != record.textureScrollU || built.scrollV != record.textureScrollV ||
        built.transients.size() != record.modelUploads.size() ||
        built.commands.size() != record.commands.size()) {
        return false;
    }
    // The models sent again are the transient ones the build drew (and so
    // erased), each as it was, though under new ids.
    for (std::size_t i = 0; i < built.transients.size(); ++i) {
        if (!record.modelUploads[i].record.sameModel(built.transients[i].record)) return false;
    }
    // Commands are made value-initialised, so equal bytes are equal
    // commands, once a model command's transient model has its old id.
    for (std::size_t k = 0; k < record.commands.size(); ++k) {
        const DrawCommand& then = built.commands[k];
        if (record.commands[k].kind != DrawCommandKind::Model || built.transients.empty()) {
            if (std::memcmp(&record.commands[k], &then, sizeof(DrawCommand)) != 0) return false;
            continue;
        }
        // Works on a copy, so the record keeps its new ids.
        DrawCommand now = record.commands[k];
        for (std::size_t i = 0; i < built.transients.size(); ++i) {
            if (record.modelUploads[i].modelId == now.model.modelId) {
                now.model.modelId = built.transients[i].modelId;
                // Stops at the first match, or an id could be translated twice. If the ids were 5,
                // 6 and are now 6, 5, a command with 6 becomes 5 at the first entry and would turn
                // back into 6 at the second.
                break;
            }
        }
        if (std::memcmp(&now, &then, sizeof(DrawCommand)) != 0) return false;
    }
    return true;
}

// Stores what SameInputsAsBuilt will compare. It has to run after the commands, since the picked
// tags and the cache's change count are taken as the build left them.
void GpuRenderer::KeepBuiltInputs(const GpuFrameRecord& record) {
    BuiltSceneInputs& built = m_builtInputs;
    // A build that is not flipped to is not the draw side's.
    built.valid = record.sceneOff == 0;
    if (!built.valid) return;
    built.commands.assign(record.commands.begin(), record.commands.end());
    built.scrollU = record.textureScrollU;
    built.scrollV = record.textureScrollV;
    built.pickMouseX = record.pickMouseX;
    built.pickMouseY = record.pickMouseY;
    built.pickedTags.assign(record.pickedTags.begin(), record.pickedTags.end());
    built.texturesVersion = m_sceneTexturesVersion;
    // After the build has erased the transient models it drew.
    built.modelChanges = m_modelCache.changes();
}

// Returns true only when the build side has been filled anew. Without rebuild, releases and
// lasting models are still applied to the cache, while transient models are dropped, as no command
// will run to draw and erase them.
bool GpuRenderer::BuildBatches(bool rebuild) {
    GpuFrameRecord& record = *m_presenting;
    BuiltSceneInputs& inputs = m_builtInputs;
    // The comparison fails if there are releases, so none are lost by returning early. The picked
    // tags are handed back from the last build because no command runs to find them.
    if (rebuild && SameInputsAsBuilt(record)) {
        // Left out of the cache, as the build would have erased them.
        record.modelUploads.clear();
        record.pickedTags.assign(inputs.pickedTags.begin(), inputs.pickedTags.end());
        return false;
    }
    // Releases first, so a model released and sent again in one frame stays.
    for (const std::int32_t id : record.modelReleases) m_modelCache.erase(id);
    record.modelReleases.clear();
    // The transient models a build draws are erased as they are drawn: a
    // later frame matches this one only by sending them again, as they were.
    std::size_t transients = 0;
    for (GpuFrameRecord::ModelUpload& upload : record.modelUploads) {
        if (rebuild && upload.record.transient != 0) {
            if (transients == inputs.transients.size()) inputs.transients.emplace_back();
            inputs.transients[transients].modelId = upload.modelId;
            // Copied before the insert below, which is given the record as movable. Existing slots
            // are assigned over rather than made again.
            inputs.transients[transients].record = upload.record;
            ++transients;
        }
        if (rebuild || upload.record.transient == 0) {
            m_modelCache.insert(upload.modelId, std::move(upload.record));
        }
    }
    record.modelUploads.clear();
    if (!rebuild) return false;
    // Drops slots left by a build with more transient models; the comparison relies on this count.
    inputs.transients.resize(transients);

    std::vector<std::unique_ptr<render::GpuBuffer>>& build = m_sceneBuffers[m_sceneBuild];
    // Only the build side's buffers return to the pool; the draw side's are still being shown.
    for (std::unique_ptr<render::GpuBuffer>& buffer : build)
        m_freeBuffers.push_back(std::move(buffer));
    build.clear();
    std::vector<DrawBatch>& batches = m_batches[m_sceneBuild];
    batches.clear();
    std::uint64_t total = 0;
    // Only the size is reset, so the storage is used again.
    m_sceneCopies[m_sceneBuild].size = 0;
    std::size_t base = 0;

    render::GpuBuffer* current = nullptr;
    SceneVertex* vertices = nullptr;
    std::uint32_t used = 0;
    // No room at first, so the first buffer is opened through the NoRoom path. A viewport change
    // before that gets ordinal -1, which does no harm: ScenePass handles viewport changes before
    // it looks at the ordinal.
    std::uint32_t capacity = 0;
    std::int32_t ordinal = -1;
    ExecuteResult::Kind mergeKind = ExecuteResult::Nothing;
    bool mergeOpaque = false;
    for (const DrawCommand& command : record.commands) {
        ExecuteResult result = DrawCommand::execute(command, vertices, used, record, m_modelCache,
                                                    capacity, &m_atlasOpacity);
        if (result.kind == ExecuteResult::NoRoom) {
            // Must come before OpenBuildBuffer, which may move the copy and keeps only the
            // vertices counted in its size.
            if (current != nullptr) FinishBuildBuffer(*current, base, used);
            base = m_sceneCopies[m_sceneBuild].size;
            current = &AcquireVertexBuffer();
            vertices = OpenBuildBuffer(base);
            total += used;
            ++ordinal;
            used = 0;
            capacity = SceneVerticesPerBuffer;
            mergeKind = ExecuteResult::Nothing;  // a batch never spans two buffers
            // Tried once more, now in an empty buffer. If that fails too, the buffer stays in the
            // list with nothing used, so the ordinals still match, and the next command may fill
            // it.
            result = DrawCommand::execute(command, vertices, used, record, m_modelCache, capacity,
                                          &m_atlasOpacity);
            // Too big even for an empty buffer: left out.
            if (result.kind == ExecuteResult::NoRoom) continue;
        }
        if (result.kind == ExecuteResult::Viewport) {
            DrawBatch batch;
            batch.kind = DrawBatch::Viewport;
            batch.bufferOrdinal = ordinal;
            batch.viewport = result.viewport;
            batches.push_back(batch);
            // Left in the record for the commands that follow, and cleared after the loop.
            record.viewportZoom = result.viewport.zoom;
            // Vertices after a viewport change must not join a batch drawn before it.
            mergeKind = ExecuteResult::Nothing;
            continue;
        }
        // All three ranges take up room in the buffer, in the order main, outside, inside.
        used += result.mainCount + result.outsideCount + result.insideCount;
        const auto count = static_cast<std::int32_t>(result.mainCount);
        // Only Plain batches are ever extended, and only at equal opacity, since blending is set
        // per batch. Opaque runs of 6 and 12 vertices become one batch of 18; a blended run of 6
        // then starts another. A count of 0 changes nothing.
        if (result.kind == mergeKind && mergeKind != ExecuteResult::Nothing &&
            (count == 0 || result.opaque == mergeOpaque)) {
            batches.back().vertexCount += count;
        } else if (count == 0) {
        } else if (result.kind == ExecuteResult::Plain) {
            DrawBatch batch{DrawBatch::Plain, ordinal, count};
            batch.opaque = result.opaque;
            batches.push_back(batch);
            mergeKind = ExecuteResult::Plain;
            mergeOpaque = result.opaque;
        } else if (result.kind == ExecuteResult::StencilMark ||
                   result.kind == ExecuteResult::StencilMaskOnly) {
            batches.push_back(DrawBatch{result.kind == ExecuteResult::StencilMark
                                            ? DrawBatch::StencilWrite
                                            : DrawBatch::StencilMask,
                                        ordinal, count});
            if (result.outsideCount != 0) {
                batches.push_back(DrawBatch{DrawBatch::OutsideMask, ordinal,
                                            static_cast<std::int32_t>(result.outsideCount)});
            }
            if (result.insideCount != 0) {
                batches.push_back(DrawBatch{DrawBatch::InsideMask, ordinal,
                                            static_cast<std::int32_t>(result.insideCount)});
            }
            // Keeps the next plain vertices from being added to a mask batch.
            mergeKind = ExecuteResult::Nothing;
        }
    }
    // The last buffer has not met NoRoom, so it is uploaded here.
    if (current != nullptr) FinishBuildBuffer(*current, base, used);
    total += used;
    m_sceneVertexCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
    record.viewportZoom = 0;

    // The same scene as the draw side's keeps its version.
    const VertexCopy& built = m_sceneCopies[m_sceneBuild];
    const VertexCopy& shown = m_sceneCopies[m_sceneDraw];
    // Cheap checks come first, and an empty scene skips memcmp, whose pointers may then be null.
    // Version 0 marks a side with nothing built.
    const bool same = m_sceneVersions[m_sceneDraw] != 0 && built.size == shown.size &&
                      batches == m_batches[m_sceneDraw] &&
                      (built.size == 0 ||
                       std::memcmp(built.data.get(), shown.data.get(),
                                   built.size * sizeof(SceneVertex)) == 0);
    m_sceneVersions[m_sceneBuild] = same ? m_sceneVersions[m_sceneDraw] : ++m_lastSceneVersion;
    KeepBuiltInputs(record);
    return true;
}

// Each buffer is in exactly one of the three lists, so each is destroyed once. The version counter
// is not reset, so later builds don't reuse old numbers.
void GpuRenderer::DestroySceneBuffers() {
    for (auto* list : {&m_sceneBuffers[0], &m_sceneBuffers[1], &m_freeBuffers}) {
        for (std::unique_ptr<render::GpuBuffer>& buffer : *list) {
            render::VertexBuffer::Destroy(*buffer);
        }
        list->clear();
    }
    for (std::vector<DrawBatch>& batches : m_batches) batches.clear();
    for (VertexCopy& copy : m_sceneCopies) copy = {};
    m_sceneVersions = {};
    m_builtInputs.valid = false;
}

// The first test also guarantees ScenePass a front buffer; a scene of viewport changes alone has
// none.
bool GpuRenderer::ScenePassDraws() const {
    return !m_sceneBuffers[m_sceneDraw].empty() &&
           m_triangleProgram.GetState() == render::ShaderProgram::Ready;
}

void GpuRenderer::ScenePass(render::ImmediateRenderContext& context,
                            render::RenderTarget* target) {
    if (!ScenePassDraws()) return;
    ++m_scenePasses;
    const std::vector<std::unique_ptr<render::GpuBuffer>>& buffers = m_sceneBuffers[m_sceneDraw];
    const render::StandardStates& presets = render::EnsureStandardStates();
    render::ShaderProgram& program = m_triangleProgram;
    render::DrawCall call;
    std::int32_t bound = 0;
    render::GpuBuffer* buffer = buffers.front().get();
    call.VertexInput().SetLayout(&m_sceneLayout, 1, &buffer);
    render::PipelineBinding& pipeline = call.Pipeline();
    pipeline.program = &program;
    pipeline.blend = &presets.blend[SceneBlendPreset];
    pipeline.raster = &presets.raster[CullBackPreset];
    pipeline.depthStencil = &m_batchStates[0];
    pipeline.textures.push_back(
        render::TextureBinding{m_atlas.get(), &presets.samplers[PointSampler],
                               program.GetUniformLocation("uTextureAtlas")});
    pipeline.textures.push_back(render::TextureBinding{m_colourTable.get(),
                                                       &presets.samplers[PointSampler],
                                                       program.GetUniformLocation("uColTab")});
    const auto backHeight = static_cast<std::int32_t>(context.Gl().Height());
    const Rect& view = m_sceneViewport;
    render::RenderPassState& pass = call.Pass();
    // The multisampled target is drawn from its corner and copied to the
    // viewport's place afterwards. The kept one, of the window's size, is
    // drawn upside down: a window's rows lie top first in memory, a
    // target's bottom first, so turned over (the viewport and scissor from
    // the top, the vertical scale negated and the other faces culled) it
    // is rasterised at the window's very coordinates, to the same pixels,
    // and lies in memory as the window does.
    const bool fromCorner = target != nullptr && target == m_sceneTarget.get();
    const bool turned = target != nullptr && !fromCorner;
    if (fromCorner) {
        pass.AddViewport(0, 0, view.width, view.height);
        m_blitX = view.x;
        // GL counts rows from the bottom: in a back buffer 600 high, a view at y 4 of height 334
        // starts at 600 - 4 - 334 = 262.
        m_blitY = backHeight - view.y - view.height;
    } else if (turned) {
        pass.AddViewport(view.x, view.y, view.width, view.height);
        // Mirroring reverses each triangle's winding. This is global GL state, put back after the
        // loop, so no return may be added in between.
        render::gl.FrontFace(GL_CW);
    } else {
        pass.AddViewport(view.x, backHeight - view.y - view.height, view.width, view.height);
    }
    pass.SetRenderTarget(target);
    const float turn = turned ? -1.0f : 1.0f;
    // At least 1, as both are divided by below.
    const float width = static_cast<float>(std::max(view.width, 1));
    const float height = static_cast<float>(std::max(view.height, 1));
    std::int32_t offset = 0;
    for (const DrawBatch& batch : m_batches[m_sceneDraw]) {
        if (batch.kind == DrawBatch::Viewport) {
            const ViewportChange& change = batch.viewport;
            const float zoom = static_cast<float>(change.zoom);
            // Scales to clip space, which is 2 wide: at width 512 and zoom 1 a unit is 1/256, and
            // a centreX of 64 shifts by 0.25. The vertical shift is negated because clip space
            // runs upwards. Being members, these values last beyond the pass and serve batches
            // that come before any viewport change.
            m_sceneInvViewport[0] = 2.0f * zoom / width;
            m_sceneInvViewport[1] = 2.0f * zoom / height;
            m_sceneOriginShift[0] = 2.0f * static_cast<float>(change.centreX) / width;
            m_sceneOriginShift[1] = -2.0f * static_cast<float>(change.centreY) / height;
            pass.scissors.clear();
            // A negative width means no clipping; a width of 0 still sets a scissor, an empty one.
            if (change.clipWidth >= 0) {
                // Bottom-up, in the target drawn to.
                const bool own = fromCorner;
                // Clips are given in window coordinates, while the corner target begins at the
                // view's own corner.
                const std::int32_t x = own ? change.clipX - view.x : change.clipX;
                const std::int32_t top = own ? change.clipY - view.y : change.clipY;
                const std::int32_t targetHeight = own ? view.height : backHeight;
                // With a target height of 334, top 10 and clip height 100, the scissor starts at
                // 334 - 10 - 100 = 224 from the bottom; turned, it starts at 10.
                pass.scissors.push_back(render::ScissorRect{
                    x, turned ? top : targetHeight - top - change.clipHeight, change.clipWidth,
                    change.clipHeight});
            }
            continue;
        }
        if (batch.bufferOrdinal < 0 ||
            static_cast<std::size_t>(batch.bufferOrdinal) >= buffers.size()) {
            continue;
        }
        if (batch.bufferOrdinal != bound) {
            bound = batch.bufferOrdinal;
            buffer = buffers[static_cast<std::size_t>(bound)].get();
            call.VertexInput().SetLayout(&m_sceneLayout, 1, &buffer);
            // Vertices are counted from the start of each buffer.
            offset = 0;
        }
        // The batch kind is the index, so the enum and the state array must keep the same order.
        pipeline.depthStencil = &m_batchStates[static_cast<std::size_t>(batch.kind)];
        pipeline.blend = &presets.blend[batch.opaque ? SceneUnblendedPreset : SceneBlendPreset];
        // Each stencil group starts from a cleared stencil, so marks of an earlier group don't
        // affect it.
        if (batch.kind == DrawBatch::StencilWrite || batch.kind == DrawBatch::StencilMask) {
            pass.clearFlags = render::ClearStencilFlag;
            pass.clearStencil = 0;
        }
        context.Submit(call);
        program.SetUniform1f(program.GetUniformLocation("fogIntensity"), m_fogIntensity);
        program.SetUniform1f(program.GetUniformLocation("fogStartDistance"), m_fogStartDistance);
        program.SetUniform4f(program.GetUniformLocation("skyboxColour"), m_skyColour[0],
                             m_skyColour[1], m_skyColour[2], m_skyColour[3]);
        program.SetUniform2f(program.GetUniformLocation("uInvViewportSize"), m_sceneInvViewport[0],
                             turn * m_sceneInvViewport[1]);
        program.SetUniform2f(program.GetUniformLocation("uOriginShift"), m_sceneOriginShift[0],
                             turn * m_sceneOriginShift[1]);
        context.DrawArrays(GL_TRIANGLES, offset, batch.vertexCount);
        offset += batch.vertexCount;
    }
    if (turned) render::gl.FrontFace(GL_CCW);
}

}  // namespace mrth::tarnwick
