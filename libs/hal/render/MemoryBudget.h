#pragma once
// GPU and system memory budgets and the two quality tiers they give.

#include <cstdint>

namespace mrth::render {

struct MemoryBudget {
    std::uint32_t systemMemory = 0;  // megabytes, all fields
    std::uint32_t systemBudget = 0;
    std::uint32_t systemTier = 1;  // 0..4
    std::uint32_t gpuMemory = 0;
    std::uint32_t gpuBudget = 0;
    std::uint32_t gpuTier = 1;  // 0..4
    bool lowEnd = false;
};

struct MemoryBudgetInputs {
    std::int32_t vendorClass = -1;
    std::uint32_t systemMemoryMegabytes = 0;          // system description
    std::uint32_t dedicatedVideoMemoryMegabytes = 0;  // system description
    std::uint32_t gpuMemoryKilobytes = 0;             // from the driver
    bool hasMainContext = false;
    std::int32_t mainContextMajor = 0;
    std::uint32_t shaderLevel = 0;
};

MemoryBudget ComputeMemoryBudget(const MemoryBudgetInputs& inputs);

// The driver's video memory in kilobytes: the NVX total where that
// extension exists, plus, for AMD, the first values of the three ATI
// free-memory queries. GL must be current.
std::uint32_t ReadGpuMemoryKilobytes(std::int32_t vendorClass, bool hasNvxMemoryInfo);

}  // namespace mrth::render
