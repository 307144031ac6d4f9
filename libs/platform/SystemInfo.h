#pragma once
// The process-wide description of the machine: processor, memory, operating
// system and graphics adapter. Built once on the main thread before the other
// threads start and only read afterwards (the memory sample excepted).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/SystemProbe.h"

namespace mrth {

// The adapter-identifier record. This host has no Direct3D: the ids, the
// revision and the driver name come from the kernel's DRM class; the rest
// keeps its initial value.
struct AdapterIdentifier {
    std::string driver;
    std::string description;
    std::string deviceName;
    std::uint64_t driverVersion = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subSysId = 0;  // subsystem device << 16 | subsystem vendor
    std::uint32_t revision = 0;
    std::array<std::uint8_t, 16> deviceIdentifier{};
    std::uint32_t whqlLevel = 0;
};

// The device-capabilities words the shader level is taken from; never
// queried on this host.
struct DeviceCaps {
    std::uint32_t vertexShaderVersion = 0;
    std::uint32_t pixelShaderVersion = 0;
};

class SystemInfo {
public:
    static constexpr std::uint64_t MemorySampleIntervalMs = 200;

    // Probes the machine at once.
    explicit SystemInfo(std::unique_ptr<SystemProbe> probe);
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // The process-wide description, or null before Create.
    static SystemInfo* Current();
    // Makes a new description (over the host when probe is null) and
    // publishes it, destroying the previous one.
    static SystemInfo& Create(std::unique_ptr<SystemProbe> probe = nullptr);
    static void Destroy();

    // The last sampled working set and peak in bytes; a new sample is taken
    // when more than MemorySampleIntervalMs have passed on the process clock.
    // False until a sample has been taken.
    [[nodiscard]] bool QueryProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakBytes);

    std::string m_cpuBrand;
    std::string m_cpuVendor;
    std::uint32_t m_processorCount = 1;
    std::uint32_t m_logicalProcessorCount = 1;
    std::uint32_t m_totalMemoryMb = 0;
    std::uint32_t m_cpuFeaturesEcx = 0;
    std::uint32_t m_cpuFeaturesEdx = 0;
    std::uint32_t m_cpuExtFeaturesEdx = 0;
    std::uint32_t m_cpuSignature = 0;
    std::string m_platformName;
    std::uint32_t m_platformCode = 0;
    std::uint32_t m_osMajor = 0;   // kernel version: major, minor, patch
    std::uint32_t m_osMinor = 0;
    std::uint32_t m_osCode = 0;    // Windows release codes only; 0 here
    std::uint32_t m_osBuild = 0;
    std::uint8_t m_platformFlag = 0;
    std::uint64_t m_driverDate = 0;
    std::string m_driverDescription;
    std::string m_driverVersion;
    std::uint32_t m_videoMemoryMb = 0;
    std::uint32_t m_d3dLevel = 0;
    AdapterIdentifier m_adapterIdentifier;
    DeviceCaps m_deviceCaps;
    std::int32_t m_gpuVendor = -1;   // 0 AMD, 1 Intel, 2 NVIDIA, -1 other or none
    std::uint32_t m_shaderLevel = 0;

private:
    void ProbeProcessor();
    void ProbeOperatingSystem();
    void ProbeDisplayAdapter();

    std::unique_ptr<SystemProbe> m_probe;
    std::mutex m_memoryLock;
    std::uint64_t m_nextSampleMs = 0;
    std::uint64_t m_workingSetBytes = 0;
    std::uint64_t m_peakWorkingSetBytes = 0;
    std::uint64_t m_lastSampleMs = 0;
    bool m_sampled = false;
};

// The vendor table: 0 for 0x1002 and 0x1022, 1 for 0x163C, 0x8086 and 0x8087,
// 2 for 0x10DE, -1 for any other.
std::int32_t GpuVendorFromId(std::uint32_t vendorId);

}  // namespace mrth
