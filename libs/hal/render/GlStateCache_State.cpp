// Default objects, resets and the fixed-function state: the three blocks,
// viewport, scissor, clears and counted draws.
#include <algorithm>
#include <thread>

#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/StandardStates.h"
#include "hal/render/TextureCopyShaders.h"
#include "hal/render/VertexArrayCache.h"

namespace mrth::render {
namespace {

// Puts the three fixed-function blocks, the viewport, the scissor and the default objects into GL
// and records what was set, so that later calls can skip what is already in force. This works only
// while records and GL agree: the Apply methods send a block and then store it, and the IfChanged
// ones compare with that store. ResetState goes the other way, rewriting the records first and
// then forcing GL to match. SizeUnitTables sets the length of the tables a full reset walks,
// CreateDefaultObjects makes the objects that reset binds, and ReleaseGpuObjects gives them up.
constexpr std::uint32_t MaxCompilerThreads = 16;

void Toggle(GLenum capability, bool on) {
    if (on) {
        gl.Enable(capability);
    } else {
        gl.Disable(capability);
    }
}

// Scissor rectangle no caller can ask for: the next enabled scissor is set.
constexpr ScissorRect UnknownScissor{0, 0, -1, -1};

// GL calls this itself, so the signature and the GLAPIENTRY calling convention must match what
// DebugMessageCallback expects.
void GLAPIENTRY IgnoreDebugMessage(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*,
                                   const void*) {}

}  // namespace

void GlStateCache::SizeUnitTables() {
    const RenderDevice* const device = GetRenderDevice();
    const std::int32_t units = device != nullptr ? device->Caps().maxCombinedTextureUnits : 0;
    // At least one entry is kept, even without a device, because the fallback texture is bound on
    // unit 0.
    const std::size_t count = units > 0 ? static_cast<std::size_t>(units) : 1;
    m_unitTextures.assign(count, 0);
    m_unitTargets.assign(count, GL_TEXTURE_2D);
    const std::int32_t bindings = device != nullptr && device->Caps().uniformBuffers
                                      ? device->Caps().maxUniformBufferBindings
                                      : 0;
    // Without uniform buffers the table is empty, so the loop in ResetState makes no
    // BindBufferBase call on such a context.
    m_uniformBuffers.assign(bindings > 0 ? static_cast<std::size_t>(bindings) : 0, 0);
}

// Can be called again: the vertex array and copy shaders are made only when missing, while the
// fallback texture is replaced each time and the generation goes up.
void GlStateCache::CreateDefaultObjects() {
    ++m_generation;
    const RenderDevice* const device = GetRenderDevice();
    if (device != nullptr && device->Caps().vertexArrayObjects && m_ownVertexArray == 0) {
        gl.GenVertexArrays(1, &m_ownVertexArray);
        gl.BindVertexArray(m_ownVertexArray);
        m_vertexArray = m_ownVertexArray;
        // A new vertex array starts with every attribute disabled, so the record of enabled ones
        // starts empty too.
        m_enabledAttributes = 0;
    }
    CreateFallbackTexture();
    if (m_copyShaders == nullptr) {
        m_copyShaders = std::make_unique<TextureCopyShaders>();
        // A program that did not build is skipped by the copies.
        (void)m_copyShaders->Create();
    }
    // Built only where the device has storage buffers.
    if (m_storageCopies == nullptr) m_storageCopies = std::make_unique<StorageCopyShaders>();
    (void)m_storageCopies->Create();
}

// The cache keeps ownership. The pointer is null until the programs are built and must not be used
// after ReleaseGpuObjects.
StorageCopyShaders* GlStateCache::StorageCopies() {
    return m_storageCopies != nullptr && m_storageCopies->Created() ? m_storageCopies.get()
                                                                    : nullptr;
}

void GlStateCache::EnableDriverFeatures() {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return;
    const DeviceCapabilities& caps = device->Caps();
    if (caps.seamlessCubeMaps) gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // An override leaves the driver's own thread count alone. Otherwise a machine with 8 hardware
    // threads asks for 8, and one with 32 asks for 16.
    if (caps.parallelShaderCompile && !caps.compilerThreadsOverride &&
        gl.MaxShaderCompilerThreadsKHR != nullptr) {
        const unsigned hardware = std::thread::hardware_concurrency();
        gl.MaxShaderCompilerThreadsKHR(std::min(hardware, MaxCompilerThreads));
    }
    if (device->VendorCode() == VendorNvidia && caps.debugOutput &&
        gl.DebugMessageCallback != nullptr && gl.DebugMessageControl != nullptr) {
        gl.DebugMessageCallback(&IgnoreDebugMessage, nullptr);
        gl.DebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        gl.Enable(GL_DEBUG_OUTPUT);
        // Synchronous output makes the driver run the callback inside the GL call that raised the
        // message, on the calling thread.
        gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    }
}

// Changes the records only and makes no GL call, so on its own it can leave them out of step with
// GL; ResetState follows it with the calls. Without full, the records of bound objects stay,
// because those bindings are not touched either.
void GlStateCache::ResetCachedState(bool full) {
    m_depthStencil = DepthStencilState();
    m_raster = RasterState();
    m_blend = BlendState();
    m_viewport = Viewport();
    m_scissorEnabled = false;
    m_scissor = UnknownScissor;
    if (!full) return;
    m_renderTarget = nullptr;
    m_framebuffer = 0;
    m_program = 0;
    std::fill(std::begin(m_streamBuffers), std::end(m_streamBuffers), 0u);
    m_indexBuffer = 0;
    std::fill(m_uniformBuffers.begin(), m_uniformBuffers.end(), 0u);
    m_activeUnit = 0;
    std::fill(m_unitTextures.begin(), m_unitTextures.end(), 0u);
    std::fill(m_unitTargets.begin(), m_unitTargets.end(),
              static_cast<std::uint32_t>(GL_TEXTURE_2D));
}

void GlStateCache::ResetState(bool full) {
    ResetCachedState(full);
    const StandardStates* const presets = GetStandardStates();
    // Applied without comparing: the records were just overwritten with defaults, so a comparison
    // could find a match that GL does not have and skip a needed call.
    ApplyDepthStencil(presets != nullptr ? presets->depthStencil[0] : DepthStencilState());
    ApplyRaster(presets != nullptr ? presets->raster[0] : RasterState());
    ApplyBlend(presets != nullptr ? presets->blend[0] : BlendState());
    gl.LineWidth(1.0f);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DITHER);
    m_viewport.width = static_cast<std::int32_t>(m_params.width);
    m_viewport.height = static_cast<std::int32_t>(m_params.height);
    gl.Viewport(0, 0, m_viewport.width, m_viewport.height);
    // Rows are read and written without padding. With GL's default of 4, a row of three RGB8
    // pixels would take 12 bytes instead of 9.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!full) return;

    for (std::size_t unit = 0; unit < m_unitTextures.size(); ++unit) {
        gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    // The loop ends with the last unit active, so unit 0 is selected again to match the record.
    gl.ActiveTexture(GL_TEXTURE0);
    m_activeUnit = 0;
    // Must follow the loop, which has just emptied unit 0.
    BindFallbackTexture();
    m_vertexArray = ~0u;  // unknown: the own array is bound whatever was
    BindVertexArray();
    for (std::size_t index = 0; index < m_uniformBuffers.size(); ++index) {
        gl.BindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), 0);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // This binding belongs to the bound vertex array, so it is cleared after BindVertexArray and
    // not before.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
}

// The context must still be current, as GL names are deleted here. Each member is left null or 0,
// which is what CreateDefaultObjects tests before it builds anew.
void GlStateCache::ReleaseGpuObjects() {
    m_storageCopies.reset();
    if (m_copyShaders != nullptr) {
        // The program of the last copy may still be bound.
        if (m_program != 0) {
            // GL keeps a deleted program alive while it is in use, so it is unbound first.
            gl.UseProgram(0);
            m_program = 0;
        }
        m_copyShaders.reset();
    }
    ReleaseFallbackTexture();
    if (m_ownVertexArray != 0) {
        if (m_vertexArray == m_ownVertexArray) {
            gl.BindVertexArray(0);
            // The record is cleared along with the binding: GL may hand out the same name again,
            // and a stale record would make the new array look bound already.
            m_vertexArray = 0;
        }
        gl.DeleteVertexArrays(1, &m_ownVertexArray);
        m_ownVertexArray = 0;
    }
    // The cached vertex arrays belong to the main context.
    const RenderDevice* const device = GetRenderDevice();
    if (device != nullptr && !m_params.shared) {
        if (VertexArrayCache* const cache = device->VertexArrays()) cache->Purge();
    }
}

void GlStateCache::ApplyDepthStencil(const DepthStencilState& state) {
    const RenderDevice* const device = GetRenderDevice();
    Toggle(GL_DEPTH_TEST, state.depthTest != 0);
    if (device != nullptr && device->Caps().depthClamp) {
        // Clipping and clamping are opposites: depthClip 0 turns the clamp on.
        Toggle(GL_DEPTH_CLAMP, state.depthClip == 0);
    }
    gl.DepthMask(state.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    gl.DepthFunc(state.depthFunction);
    if (m_hasDepthBounds) {
        Toggle(GL_DEPTH_BOUNDS_TEST_EXT, state.depthBoundsTest != 0);
        if (state.depthBoundsTest != 0) {
            gl.DepthBoundsEXT(state.depthBoundsMin, state.depthBoundsMax);
        }
    }
    // With the test off, the masks, functions and operations are not sent. Nothing is lost,
    // because turning it on later goes through this branch with the whole block.
    if (state.stencilTest != 0) {
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilMask(state.stencilWriteMask);
        const auto reference = static_cast<GLint>(state.stencilReference);
        gl.StencilFuncSeparate(GL_FRONT, state.front.function, reference, state.stencilReadMask);
        gl.StencilOpSeparate(GL_FRONT, state.front.stencilFail, state.front.depthFail,
                             state.front.pass);
        gl.StencilFuncSeparate(GL_BACK, state.back.function, reference, state.stencilReadMask);
        gl.StencilOpSeparate(GL_BACK, state.back.stencilFail, state.back.depthFail,
                             state.back.pass);
    } else {
        gl.Disable(GL_STENCIL_TEST);
    }
    m_depthStencil = state;
}

void GlStateCache::ApplyRaster(const RasterState& state) {
    // cullFace is either 0 for no culling or the GL face itself, passed on unchanged.
    if (state.cullFace != 0) {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(state.cullFace);
    } else {
        gl.Disable(GL_CULL_FACE);
    }
    // Either value alone is enough to need the offset, so it is disabled only when both are zero.
    if (state.polygonOffsetFactor != 0.0f || state.polygonOffsetUnits != 0.0f) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(state.polygonOffsetFactor, state.polygonOffsetUnits);
    } else {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    gl.LineWidth(state.lineWidth);
    gl.PolygonMode(GL_FRONT_AND_BACK, state.polygonMode);
    Toggle(GL_MULTISAMPLE, state.multisample != 0);
    const RenderDevice* const device = GetRenderDevice();
    if (device != nullptr && device->ShaderLevel() > 2) {
        Toggle(GL_RASTERIZER_DISCARD, state.rasteriserDiscard != 0);
    }
    m_raster = state;
}

void GlStateCache::ApplyBlend(const BlendState& state) {
    Toggle(GL_SAMPLE_ALPHA_TO_COVERAGE, state.alphaToCoverage != 0);
    if (state.blendEnable != 0) {
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(state.colourSource, state.colourDestination, state.alphaSource,
                             state.alphaDestination);
        gl.BlendEquationSeparate(state.colourEquation, state.alphaEquation);
    } else {
        gl.Disable(GL_BLEND);
    }
    // Turns one bit of the mask into a GL boolean: a mask of WriteRed | WriteAlpha gives true,
    // false, false, true.
    const auto bit = [&state](std::uint8_t mask) {
        return (state.writeMask & mask) != 0 ? GL_TRUE : GL_FALSE;
    };
    gl.ColorMask(bit(WriteRed), bit(WriteGreen), bit(WriteBlue), bit(WriteAlpha));
    m_blend = state;
}

// Like the two below, this relies on the record being what GL holds. Code that changes this state
// directly must restore it or reset the cache.
void GlStateCache::ApplyDepthStencilIfChanged(const DepthStencilState& state) {
    if (!SameSettings(state, m_depthStencil)) ApplyDepthStencil(state);
}

void GlStateCache::ApplyRasterIfChanged(const RasterState& state) {
    if (!SameSettings(state, m_raster)) ApplyRaster(state);
}

void GlStateCache::ApplyBlendIfChanged(const BlendState& state) {
    if (!SameSettings(state, m_blend)) ApplyBlend(state);
}

void GlStateCache::SetViewports(const Viewport* viewports, std::size_t count) {
    if (viewports == nullptr || count == 0) return;
    // Only the first viewport is applied. Its rectangle and its depth range are compared apart, so
    // a change in one does not resend the other.
    const Viewport& viewport = viewports[0];
    if (viewport.x != m_viewport.x || viewport.y != m_viewport.y ||
        viewport.width != m_viewport.width || viewport.height != m_viewport.height) {
        gl.Viewport(viewport.x, viewport.y, viewport.width, viewport.height);
        m_viewport.x = viewport.x;
        m_viewport.y = viewport.y;
        m_viewport.width = viewport.width;
        m_viewport.height = viewport.height;
    }
    if (viewport.nearDepth != m_viewport.nearDepth || viewport.farDepth != m_viewport.farDepth) {
        if (gl.DepthRangef != nullptr) {
            gl.DepthRangef(viewport.nearDepth, viewport.farDepth);
        } else {
            gl.DepthRange(viewport.nearDepth, viewport.farDepth);
        }
        m_viewport.nearDepth = viewport.nearDepth;
        m_viewport.farDepth = viewport.farDepth;
    }
}

void GlStateCache::SetScissor(bool enable, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) {
    if (enable != m_scissorEnabled) {
        Toggle(GL_SCISSOR_TEST, enable);
        m_scissorEnabled = enable;
    }
    const ScissorRect rect{x, y, width, height};
    // While disabled, the rectangle given is ignored and the recorded one kept. Enabling again
    // with that same rectangle therefore costs only the Enable call.
    if (enable && !(rect == m_scissor)) {
        gl.Scissor(x, y, width, height);
        m_scissor = rect;
    }
}

// DrawArrays hands its mode straight to GL, so these constants must equal GL's own.
static_assert(GlStateCache::ModeLines == GL_LINES && GlStateCache::ModeLineStrip == GL_LINE_STRIP &&
              GlStateCache::ModeTriangles == GL_TRIANGLES &&
              GlStateCache::ModeTriangleStrip == GL_TRIANGLE_STRIP);

void GlStateCache::DrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count) {
    if (DrawsInOneCall(mode, count)) {
        gl.DrawArrays(mode, first, count);
    } else {
        // Each piece starts where the last one ended and the final one takes the rest: two and a
        // half pieces go out as three calls. For triangle lists the piece must be a multiple of
        // three, or a cut would split a triangle. The whole is counted once, with the full count.
        for (std::int32_t done = 0; done < count; done += TriangleListPiece) {
            gl.DrawArrays(mode, first + done, std::min(TriangleListPiece, count - done));
        }
    }
    CountDraw(mode, count);
}

}  // namespace mrth::render
