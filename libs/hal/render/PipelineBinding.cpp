/*
 * Fills a new binding with state records that are never null, since a draw with a null record is
 * refused as not ready, and stamps buffer ids into recorded copies.
 */
#include "hal/render/PipelineBinding.h"

#include "hal/render/GpuBuffer.h"
#include "hal/render/StandardStates.h"

namespace mrth::render {
namespace {

// Before the device's probe made the presets, their defaults stand in.
struct DefaultRecords {
    BlendState blend;
    DepthStencilState depthStencil;
    RasterState raster;
};

const DefaultRecords& Defaults() {
    // Static, so the addresses that bindings keep stay valid after the constructor returns.
    static const DefaultRecords records;
    return records;
}

}  // namespace

PipelineBinding::PipelineBinding() {
    if (const StandardStates* const presets = GetStandardStates()) {
        blend = &presets->blend[0];
        depthStencil = &presets->depthStencil[0];
        raster = &presets->raster[0];
    } else {
        blend = &Defaults().blend;
        depthStencil = &Defaults().depthStencil;
        raster = &Defaults().raster;
    }
}

// An empty entry gets id 0, which the readiness check does not look up because it accepts a null
// buffer first.
void PipelineBinding::StampBufferIds() {
    for (BufferBinding& entry : uniformBuffers)
        entry.bufferId = entry.buffer != nullptr ? entry.buffer->id : 0;
    for (BufferBinding& entry : storageBuffers)
        entry.bufferId = entry.buffer != nullptr ? entry.buffer->id : 0;
}

}  // namespace mrth::render
