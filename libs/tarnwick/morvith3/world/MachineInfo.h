#pragma once
// What the login tells the game server about this machine: the operating
// system, the processor, the memory, the OpenGL renderer and version and
// the month and year of the graphics driver's date. Filled once at start
// on the main thread, before the logic thread starts; read unchanged by
// each login block on the logic thread.

#include <cstdint>
#include <string>

namespace mrth {
class SystemInfo;
}

namespace mrth::tarnwick {

class Buffer;

class MachineInfo {
public:
    static constexpr std::int32_t BlockVersion = 9;

    // From the description, and the OpenGL texts of the context current on
    // the filling thread (empty when none). The driver month and year are
    // those of local time; a date of 0 or one the conversion refuses keeps
    // the values held.
    void collect(const SystemInfo& description, std::string glRenderer, std::string glVersion);
    // Appends the machine-information block of the login.
    void encode(Buffer& out) const;
    // The bytes encode writes.
    std::uint64_t encodedBytes() const;
    // Shutdown empties the texts; the numbers stay.
    void clearTexts();

    std::int32_t m_osType = 0;
    std::uint32_t m_is64Bit = 0;
    std::int32_t m_osVersion = 0;
    std::string m_spareText1;
    std::string m_glRenderer;
    std::string m_spareText2;
    std::string m_glVersion;
    std::string m_cpuVendor;
    std::string m_cpuBrand;
    std::uint32_t m_processorCount = 1;
    std::uint32_t m_logicalProcessorCount = 1;
    std::uint32_t m_memoryMiB = 0;
    std::uint32_t m_cpuFeaturesEcx = 0;
    std::uint32_t m_cpuFeaturesEdx = 0;
    std::uint32_t m_cpuExtFeaturesEdx = 0;
    std::uint32_t m_cpuSignature = 0;
    std::string m_platformName;
    std::int32_t m_driverMonth = 0;
    std::int32_t m_driverYear = 0;
    std::string m_platformExtra;
};

}  // namespace mrth::tarnwick
