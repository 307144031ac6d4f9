#pragma once
// What the host tells about itself: processor identification, processor
// count, memory, kernel version, display adapters and the process's memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mrth::os {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Runs the processor-identification instruction for a leaf; false when the
// processor does not offer that leaf (or is not an x86 one).
bool Cpuid(std::uint32_t leaf, CpuidRegisters& out);

// Processors online (sysconf); at least 1.
std::uint32_t OnlineProcessorCount();
// The memory page size (4096 if the system will not say).
std::size_t PageBytes();
// Physical memory in bytes (sysinfo); 0 when unknown.
std::uint64_t TotalMemoryBytes();
// The kernel's release text (uname), such as "6.1.0-18-amd64"; empty when unknown.
std::string KernelRelease();

// One display adapter as the kernel's DRM class lists it.
struct DisplayAdapter {
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subsystemVendorId = 0;
    std::uint32_t subsystemDeviceId = 0;
    std::uint32_t revision = 0;
    std::string driverName;       // the bound kernel driver, such as "amdgpu"
    std::string driverVersion;    // the driver module's version, empty when it has none
    std::uint64_t videoMemoryBytes = 0;  // mem_info_vram_total where the driver offers it
};

// Adapters below <drmRoot>/card*/device, in card order, with module versions
// from <moduleRoot>/<driver>/version. The roots are parameters so tests can
// point them at a fixture tree.
std::vector<DisplayAdapter> ListDisplayAdapters(const char* drmRoot = "/sys/class/drm",
                                                const char* moduleRoot = "/sys/module");

// The process's resident set and its peak, in bytes (VmRSS, VmHWM).
bool ReadProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakWorkingSetBytes);

}  // namespace mrth::os
