/*
 * Answers the system questions of SystemProbe by forwarding each to the os layer and returning its
 * result unchanged. The probe keeps no state, so every call asks the os layer again.
 */
#include "platform/SystemProbe.h"

namespace mrth {

namespace {

class HostSystemProbe final : public SystemProbe {
public:
    bool Cpuid(std::uint32_t leaf, os::CpuidRegisters& out) const override { return os::Cpuid(leaf, out); }
    std::uint32_t ProcessorCount() const override { return os::OnlineProcessorCount(); }
    std::uint64_t TotalMemoryBytes() const override { return os::TotalMemoryBytes(); }
    std::string KernelRelease() const override { return os::KernelRelease(); }
    std::vector<os::DisplayAdapter> DisplayAdapters() const override { return os::ListDisplayAdapters(); }
    bool ProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakBytes) override {
        return os::ReadProcessMemory(workingSetBytes, peakBytes);
    }
};

}  // namespace

// The class is local to this file, so callers get it only through the interface and own the
// result.
std::unique_ptr<SystemProbe> CreateHostSystemProbe() {
    return std::make_unique<HostSystemProbe>();
}

}  // namespace mrth
