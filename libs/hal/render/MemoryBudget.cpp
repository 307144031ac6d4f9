/*
 * Turns memory sizes into budgets, and budgets into tiers by counting thresholds reached. The
 * driver's figure in kilobytes comes first and the system description's in megabytes fills in when
 * it is zero. Overrides for weak contexts run last, because they must win over the computed GPU
 * tier.
 */
#include "hal/render/MemoryBudget.h"

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/GlDispatch.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t SystemThresholds[] = {1536, 2048, 2048, 3072};
constexpr std::uint32_t GpuThresholds[] = {512, 1024, 1536, 2048};
constexpr float IntegratedGpuShare = 0.33f;

// Counts the thresholds at or below the budget, so four give 0 to 4. The repeated 2048 makes the
// system tier step from 1 at 2047 straight to 3 at 2048.
template <std::size_t N>
std::uint32_t TierOf(std::uint32_t budget, const std::uint32_t (&thresholds)[N]) {
    std::uint32_t tier = 0;
    for (const std::uint32_t threshold : thresholds) {
        if (threshold <= budget) ++tier;
    }
    return tier;
}

// The first of the values a query returns; the ATI queries return four.
std::uint32_t FirstValue(GLenum name) {
    // All four elements are needed, or an ATI query would write past the end; the zeros remain if
    // a query fails.
    GLint values[4] = {};
    gl.GetIntegerv(name, values);
    return values[0] > 0 ? static_cast<std::uint32_t>(values[0]) : 0;
}

}  // namespace

MemoryBudget ComputeMemoryBudget(const MemoryBudgetInputs& inputs) {
    MemoryBudget budget;
    budget.systemMemory = inputs.systemMemoryMegabytes;
    budget.gpuMemory = inputs.gpuMemoryKilobytes / 1024;
    if (budget.gpuMemory == 0) budget.gpuMemory = inputs.dedicatedVideoMemoryMegabytes;

    budget.systemBudget = budget.systemMemory;
    budget.gpuBudget = budget.gpuMemory;
    // With 8192 MB, the GPU gets 2703 and the system keeps 5489. An unknown GPU size takes this
    // path too.
    if (inputs.vendorClass == VendorIntel || budget.gpuMemory == 0) {
        // Shared memory: the GPU gets a third of the system's.
        budget.gpuBudget = static_cast<std::uint32_t>(static_cast<float>(budget.systemMemory) *
                                                      IntegratedGpuShare);
        budget.systemBudget = budget.systemMemory - budget.gpuBudget;
    }
    budget.systemTier = TierOf(budget.systemBudget, SystemThresholds);
    budget.gpuTier = TierOf(budget.gpuBudget, GpuThresholds);

    // Only the tier and the flag change here; gpuBudget keeps its computed size.
    if (inputs.vendorClass == VendorIntel && inputs.hasMainContext && inputs.mainContextMajor < 4) {
        budget.gpuTier = 0;
        budget.lowEnd = true;
    }
    if (inputs.shaderLevel < 3) {
        budget.gpuTier = 0;
        budget.lowEnd = true;
    }
    return budget;
}

std::uint32_t ReadGpuMemoryKilobytes(std::int32_t vendorClass, bool hasNvxMemoryInfo) {
    std::uint32_t kilobytes = 0;
    if (hasNvxMemoryInfo) kilobytes = FirstValue(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX);
    if (vendorClass == VendorAmd) {
        kilobytes += FirstValue(GL_VBO_FREE_MEMORY_ATI);
        kilobytes += FirstValue(GL_TEXTURE_FREE_MEMORY_ATI);
        kilobytes += FirstValue(GL_RENDERBUFFER_FREE_MEMORY_ATI);
    }
    // The queries are optional; a driver without them leaves an error.
    DrainGlErrors();
    return kilobytes;
}

}  // namespace mrth::render
