/*
 * Checks how memory figures turn into GPU and system budgets, tiers and a low-end flag, and how
 * the GPU figure is read from the driver. The budget tests are pure arithmetic: Inputs fills a
 * description of a machine, a case changes what it needs, and ComputeMemoryBudget is compared with
 * fixed numbers. The last test swaps two GL entry points for local functions, so no context or
 * window is needed.
 */
#include <gtest/gtest.h>

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/MemoryBudget.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

// System memory is given in megabytes but GPU memory in kilobytes, so 4096 * 1024 means 4 GB. The
// remaining fields describe a capable context that cases then weaken.
MemoryBudgetInputs Inputs(std::int32_t vendor, std::uint32_t systemMb, std::uint32_t gpuKb) {
    MemoryBudgetInputs inputs;
    inputs.vendorClass = vendor;
    inputs.systemMemoryMegabytes = systemMb;
    inputs.gpuMemoryKilobytes = gpuKb;
    inputs.hasMainContext = true;
    inputs.mainContextMajor = 4;
    inputs.shaderLevel = 3;
    return inputs;
}

// The two budgets add up to the 8192 MB of the system, and 2703 is 0.33 * 8192 = 2703.36 cut to a
// whole number. The 4 GB passed as GPU memory doesn't raise it.
TEST(MemoryBudget, IntelSharesSystemMemory) {
    MemoryBudget budget = ComputeMemoryBudget(Inputs(VendorIntel, 8192, 4096 * 1024));
    EXPECT_EQ(budget.gpuBudget, 2703u);
    EXPECT_EQ(budget.systemBudget, 5489u);
    EXPECT_EQ(budget.systemTier, 4u);
    EXPECT_EQ(budget.gpuTier, 4u);
    EXPECT_FALSE(budget.lowEnd);

    MemoryBudgetInputs old = Inputs(VendorIntel, 8192, 0);
    old.mainContextMajor = 3;
    budget = ComputeMemoryBudget(old);
    EXPECT_EQ(budget.gpuTier, 0u);
    EXPECT_TRUE(budget.lowEnd);
}

TEST(MemoryBudget, TiersFromBudgets) {
    struct Case {
        const char* name;
        MemoryBudgetInputs inputs;
        std::uint32_t gpuMemory;
        std::uint32_t gpuBudget;
        std::uint32_t systemTier;
        std::uint32_t gpuTier;
        bool lowEnd;
    };
    MemoryBudgetInputs fallback = Inputs(VendorNvidia, 4096, 0);
    fallback.dedicatedVideoMemoryMegabytes = 1024;
    // 0.33 * 2048 = 675.84 gives the budget of 675, while gpuMemory stays 0: the share is a
    // budget, not a measured size.
    MemoryBudgetInputs nothing = Inputs(VendorOther, 2048, 0);
    MemoryBudgetInputs oldShaders = Inputs(VendorNvidia, 16384, 8192 * 1024);
    oldShaders.shaderLevel = 2;
    const Case cases[] = {
        {"discrete 8 GB", Inputs(VendorNvidia, 16384, 8192 * 1024), 8192, 8192, 4, 4, false},
        {"driver says 0: the system description's video memory", fallback, 1024, 1024, 4, 2, false},
        {"no video memory known: a third of the system's", nothing, 0, 675, 0, 1, false},
        {"shader level 2 is low end", oldShaders, 8192, 8192, 4, 0, true},
        {"1.5 GB system", Inputs(VendorAmd, 1536, 512 * 1024), 512, 512, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryBudget budget = ComputeMemoryBudget(c.inputs);
        EXPECT_EQ(budget.gpuMemory, c.gpuMemory);
        EXPECT_EQ(budget.gpuBudget, c.gpuBudget);
        EXPECT_EQ(budget.systemTier, c.systemTier);
        EXPECT_EQ(budget.gpuTier, c.gpuTier);
        EXPECT_EQ(budget.lowEnd, c.lowEnd);
    }
}

// A driver answering the memory queries, through the dispatch seam.
void MemoryQueries(GLenum name, GLint* values) {
    switch (name) {
        case GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX:
            values[0] = 4 * 1024 * 1024;
            break;
        case GL_VBO_FREE_MEMORY_ATI:
            values[0] = 100 * 1024;
            // A reader needs room for four integers. 999 is part of no expected sum, so adding up
            // more than the first value would show.
            values[3] = 999;  // the queries fill four values
            break;
        case GL_TEXTURE_FREE_MEMORY_ATI:
            values[0] = 200 * 1024;
            break;
        case GL_RENDERBUFFER_FREE_MEMORY_ATI:
            values[0] = 300 * 1024;
            break;
        default:
            break;
    }
}
GLenum NoError() {
    return GL_NO_ERROR;
}

TEST(MemoryBudget, ReadsTheDriversMemoryQueries) {
    test::ScopedGlDispatch restore;
    gl.GetIntegerv = &MemoryQueries;
    gl.GetError = &NoError;
    // 100 + 200 + 300 MB, in kilobytes. With the flag set, the 4 GB from the other query is added
    // for this vendor.
    EXPECT_EQ(ReadGpuMemoryKilobytes(VendorAmd, false), 600u * 1024);
    EXPECT_EQ(ReadGpuMemoryKilobytes(VendorAmd, true), 4u * 1024 * 1024 + 600 * 1024);
    EXPECT_EQ(ReadGpuMemoryKilobytes(VendorNvidia, true), 4u * 1024 * 1024);
    EXPECT_EQ(ReadGpuMemoryKilobytes(VendorIntel, false), 0u);
}

}  // namespace
}  // namespace mrth::render
