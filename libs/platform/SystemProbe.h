#pragma once
// Where SystemInfo learns about the machine: the host in the program, a fake
// in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/OsSystem.h"

namespace mrth {

class SystemProbe {
public:
    virtual ~SystemProbe() = default;
    // False when the processor does not offer the leaf.
    virtual bool Cpuid(std::uint32_t leaf, os::CpuidRegisters& out) const = 0;
    virtual std::uint32_t ProcessorCount() const = 0;
    virtual std::uint64_t TotalMemoryBytes() const = 0;
    virtual std::string KernelRelease() const = 0;
    virtual std::vector<os::DisplayAdapter> DisplayAdapters() const = 0;
    // The process's working set and its peak, in bytes.
    virtual bool ProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakBytes) = 0;
};

// The probe over this host.
std::unique_ptr<SystemProbe> CreateHostSystemProbe();

}  // namespace mrth
