#pragma once
// The device-wide table of state presets: 11 sampler, 8 depth-stencil,
// 9 rasteriser and 15 blend states. The first depth-stencil, rasteriser and
// blend presets are the frame defaults. Made by the device's capability
// probe when missing and deleted by the device's destructor; read by any
// thread in between.

#include <array>

#include "hal/render/SamplerState.h"
#include "hal/render/StateRecords.h"

namespace mrth::render {

struct StandardStates {
    StandardStates();

    std::array<SamplerState, 11> samplers;
    std::array<DepthStencilState, 8> depthStencil;
    std::array<RasterState, 9> raster;
    std::array<BlendState, 15> blend;
};

// The table, or null before the probe made it.
const StandardStates* GetStandardStates();
// Makes the table when missing.
const StandardStates& EnsureStandardStates();
void DestroyStandardStates();

}  // namespace mrth::render
