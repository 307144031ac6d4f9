/*
 * Fills the preset arrays and keeps one shared table behind an atomic pointer. The small builder
 * functions set the fields that vary between presets and leave the rest at the record's defaults.
 * The constructor lists the presets by position, so a reorder changes what a reader gets for an
 * index. EnsureStandardStates publishes a finished table, GetStandardStates reads the pointer
 * without making one, and DestroyStandardStates takes the table out and deletes it.
 */
#include "hal/render/StandardStates.h"

#include <atomic>
#include <memory>

namespace mrth::render {
namespace {

std::atomic<StandardStates*> s_states{nullptr};

SamplerState Sampler(std::int32_t filterCode, std::uint32_t wrap) {
    SamplerState state;
    state.filterCode = filterCode;
    state.wrapS = state.wrapT = state.wrapR = wrap;
    return state;
}

// The stencil test and the depth bounds test stay off, as the record has them by default.
DepthStencilState DepthStencil(bool test, bool clip, bool write, std::uint32_t function) {
    DepthStencilState state;
    state.depthTest = test ? 1 : 0;
    state.depthClip = clip ? 1 : 0;
    state.depthWrite = write ? 1 : 0;
    state.depthFunction = function;
    return state;
}

RasterState Raster(std::uint32_t mode, std::uint32_t cull, bool multisample,
                   float offsetFactor = 0.0f) {
    RasterState state;
    state.polygonMode = mode;
    state.cullFace = cull;
    state.multisample = multisample ? 1 : 0;
    state.polygonOffsetFactor = offsetFactor;
    return state;
}

struct Factors {
    std::uint32_t source;
    std::uint32_t destination;
};

BlendState Blend(bool enable, Factors colour, Factors alpha, std::uint8_t mask,
                 bool alphaToCoverage = false) {
    BlendState state;
    state.blendEnable = enable ? 1 : 0;
    state.colourSource = colour.source;
    state.colourDestination = colour.destination;
    state.alphaSource = alpha.source;
    state.alphaDestination = alpha.destination;
    state.writeMask = mask;
    state.alphaToCoverage = alphaToCoverage ? 1 : 0;
    return state;
}

}  // namespace

StandardStates::StandardStates() {
    constexpr std::uint32_t Clamp = GL_CLAMP_TO_EDGE;
    constexpr std::uint32_t Repeat = GL_REPEAT;
    samplers = {
        Sampler(7, Clamp),
        Sampler(0, Clamp),
        Sampler(0, Repeat),
        Sampler(7, Clamp),
        Sampler(6, Clamp),
        Sampler(7, Repeat),
        Sampler(6, Repeat),
        // 7 to 10 repeat 3 to 6.
        Sampler(7, Clamp),
        Sampler(6, Clamp),
        Sampler(7, Repeat),
        Sampler(6, Repeat),
    };

    depthStencil = {
        DepthStencil(true, true, true, GL_LESS),    DepthStencil(true, false, true, GL_LESS),
        DepthStencil(true, true, true, GL_GREATER), DepthStencil(true, true, true, GL_ALWAYS),
        DepthStencil(true, true, false, GL_LESS),   DepthStencil(false, true, true, GL_LESS),
        DepthStencil(false, true, false, GL_LESS),  DepthStencil(true, true, false, GL_LEQUAL),
    };

    // A cull value of 0 turns culling off, while GL_FRONT_AND_BACK drops every polygon and leaves
    // points and lines. The negative factor of the last preset moves sloped polygons to a smaller
    // depth: a slope of 0.01 shifts them by -0.0325.
    raster = {
        Raster(GL_FILL, GL_FRONT, true),
        Raster(GL_LINE, GL_FRONT, true),
        Raster(GL_FILL, GL_BACK, true),
        Raster(GL_FILL, 0, true),
        Raster(GL_FILL, 0, false),
        Raster(GL_FILL, GL_FRONT, false),
        Raster(GL_FILL, GL_BACK, false),
        Raster(GL_FILL, GL_FRONT_AND_BACK, false),
        Raster(GL_FILL, GL_FRONT, true, -3.25f),
    };

    constexpr Factors Opaque{GL_ONE, GL_ZERO};
    constexpr Factors Additive{GL_ONE, GL_ONE};
    // With source alpha 0.25, a colour of 0.8 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    constexpr Factors Alpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    // The alpha channel's partner to Alpha: source alpha 0.25 over 1 gives 0.25 + 0.75 = 1, where
    // GL_SRC_ALPHA as source factor would give 0.8125.
    constexpr Factors AlphaKeep{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    constexpr Factors Premultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Where blending is off the factors have no effect, but the write mask still applies. The
    // GL_DST_COLOR entry multiplies: 0.5 over 0.5 stores 0.25, in red only.
    blend = {
        Blend(false, Opaque, Opaque, WriteRgba),
        Blend(false, Opaque, Opaque, WriteRgba, true),
        Blend(true, Alpha, AlphaKeep, WriteRgba),
        Blend(true, Alpha, AlphaKeep, WriteRgba, true),
        Blend(true, Additive, Additive, WriteRgba),
        Blend(true, Premultiplied, Premultiplied, WriteRgba),
        Blend(true, Alpha, AlphaKeep, WriteRgba),
        Blend(true, {GL_DST_COLOR, GL_ZERO}, {GL_DST_ALPHA, GL_ZERO}, WriteRed),
        Blend(true, Premultiplied, Opaque, WriteRed),
        Blend(false, Opaque, Opaque, 0),
        Blend(false, Opaque, Opaque, WriteRed | WriteGreen | WriteBlue),
        Blend(false, Additive, Additive, WriteRed),
        Blend(false, Additive, Additive, WriteGreen),
        Blend(false, Additive, Additive, WriteBlue),
        Blend(false, Additive, Additive, WriteAlpha),
    };
}

const StandardStates* GetStandardStates() {
    return s_states.load(std::memory_order_acquire);
}

const StandardStates& EnsureStandardStates() {
    StandardStates* states = s_states.load(std::memory_order_acquire);
    if (states == nullptr) {
        // The exchange below has to be the strong form: a real failure loads the other thread's
        // table into states, but a spurious one would leave null there for the return.
        auto made = std::make_unique<StandardStates>();
        // Another thread may have made it first; then ours goes.
        if (s_states.compare_exchange_strong(states, made.get(), std::memory_order_acq_rel)) {
            states = made.release();
        }
    }
    return *states;
}

void DestroyStandardStates() {
    // The pointer is cleared before the delete, and a second call gets null and deletes nothing.
    // References handed out earlier end with the table.
    std::unique_ptr<StandardStates>(s_states.exchange(nullptr, std::memory_order_acq_rel));
}

}  // namespace mrth::render
