#pragma once
// A machine described by the test: processor leaves, kernel release, display
// adapters and a process-memory source that counts its samples.

#include <map>

#include "platform/SystemProbe.h"

namespace mrth::test {

class FakeSystemProbe final : public SystemProbe {
public:
    std::map<std::uint32_t, os::CpuidRegisters> leaves;
    std::uint32_t processors = 6;
    std::uint64_t memoryBytes = 16ull << 30;
    std::string kernelRelease = "6.1.0-18-amd64";
    std::vector<os::DisplayAdapter> adapters;
    bool memoryReadable = true;
    std::uint64_t workingSet = 100 << 20;
    int* samples = nullptr;  // counts ProcessMemory calls when set

    bool Cpuid(std::uint32_t leaf, os::CpuidRegisters& out) const override {
        const auto it = leaves.find(leaf);
        if (it == leaves.end()) return false;
        out = it->second;
        return true;
    }
    std::uint32_t ProcessorCount() const override { return processors; }
    std::uint64_t TotalMemoryBytes() const override { return memoryBytes; }
    std::string KernelRelease() const override { return kernelRelease; }
    std::vector<os::DisplayAdapter> DisplayAdapters() const override { return adapters; }
    bool ProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakBytes) override {
        if (samples != nullptr) ++*samples;
        if (!memoryReadable) return false;
        workingSet += 4096;  // each sample sees a different value
        workingSetBytes = workingSet;
        peakBytes = workingSet * 2;
        return true;
    }
};

}  // namespace mrth::test
