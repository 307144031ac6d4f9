/*
 * Copies the machine's description into plain members, then serialises them in a fixed order for
 * the login block. collect must come before encode for the block to carry real values, and
 * encodedBytes must agree with encode byte for byte. The two spare texts are not filled by
 * collect, yet they keep their places in the block.
 */
#include "tarnwick/morvith3/world/MachineInfo.h"

#include <ctime>

#include "platform/SystemInfo.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Bytes of the block besides its eight flagged texts.
constexpr std::uint64_t FixedBlockBytes = 39;

}  // namespace

void MachineInfo::collect(const SystemInfo& description, std::string glRenderer,
                          std::string glVersion) {
    m_cpuBrand = description.m_cpuBrand;
    m_cpuVendor = description.m_cpuVendor;
    m_cpuSignature = description.m_cpuSignature;
    m_processorCount = description.m_processorCount;
    m_logicalProcessorCount = description.m_logicalProcessorCount;
    m_memoryMiB = description.m_totalMemoryMb;
    m_cpuFeaturesEcx = description.m_cpuFeaturesEcx;
    m_cpuFeaturesEdx = description.m_cpuFeaturesEdx;
    m_cpuExtFeaturesEdx = description.m_cpuExtFeaturesEdx;
    // The kinds name Windows alone: this system reports the record's
    // unfilled kind, and the version code of "any other".
    m_osType = 0;
    // Tells the width of this program's own pointers, so a 32-bit build on a 64-bit system reports
    // 0.
    m_is64Bit = sizeof(void*) == 8 ? 1u : 0u;
    m_osVersion = static_cast<std::int32_t>(description.m_osCode);
    m_platformName = description.m_platformName;
    m_platformExtra.clear();
    if (description.m_driverDate != 0) {
        const std::time_t seconds = static_cast<std::time_t>(description.m_driverDate);
        std::tm local{};
        if (localtime_r(&seconds, &local) != nullptr) {
            // tm counts months from 0 and years from 1900: March 2021 arrives as 2 and 121 and
            // becomes 3 and 2021.
            m_driverMonth = local.tm_mon + 1;
            m_driverYear = local.tm_year + 1900;
        }
    }
    m_glRenderer = std::move(glRenderer);
    m_glVersion = std::move(glVersion);
}

std::uint64_t MachineInfo::encodedBytes() const {
    const std::string* const texts[] = {&m_spareText1,   &m_glRenderer,   &m_spareText2,
                                        &m_glVersion,    &m_cpuVendor,    &m_cpuBrand,
                                        &m_platformName, &m_platformExtra};
    std::uint64_t bytes = FixedBlockBytes;
    // The extra byte is the leading zero that encode's Flagged asks for before each text.
    for (const std::string* text : texts) bytes += Buffer::stringBytes(*text) + 1;
    return bytes;
}

// The fields carry no tags, so their order and widths are the format. The numbers take 18 bytes up
// to the first text, 3 for the driver date and 18 from the processor counts to the signature: 18 +
// 3 + 18 = 39, which is FixedBlockBytes. A field added here must be counted there too.
void MachineInfo::encode(Buffer& out) const {
    constexpr auto Flagged = Buffer::LeadingZero::Yes;
    out.writeByte(BlockVersion);
    out.writeByte(m_osType);
    out.writeByte(m_is64Bit != 0 ? 1 : 0);
    out.writeShort(m_osVersion);
    for (int i = 0; i < 5; ++i) out.writeByte(0);
    out.writeShort(0);
    out.writeByte(1);
    out.writeMedium(static_cast<int>(m_memoryMiB));
    out.writeShort(0);
    out.writeString(m_spareText1, Flagged);
    out.writeString(m_glRenderer, Flagged);
    out.writeString(m_spareText2, Flagged);
    out.writeString(m_glVersion, Flagged);
    out.writeByte(m_driverMonth);
    out.writeShort(m_driverYear);
    out.writeString(m_cpuVendor, Flagged);
    out.writeString(m_cpuBrand, Flagged);
    out.writeByte(static_cast<int>(m_processorCount));
    out.writeByte(static_cast<int>(m_logicalProcessorCount));
    out.writeInt(static_cast<std::int32_t>(m_cpuFeaturesEcx));
    out.writeInt(static_cast<std::int32_t>(m_cpuFeaturesEdx));
    out.writeInt(static_cast<std::int32_t>(m_cpuExtFeaturesEdx));
    out.writeInt(static_cast<std::int32_t>(m_cpuSignature));
    out.writeString(m_platformName, Flagged);
    out.writeString(m_platformExtra, Flagged);
}

void MachineInfo::clearTexts() {
    for (std::string* text : {&m_spareText1, &m_glRenderer, &m_spareText2, &m_glVersion,
                              &m_cpuVendor, &m_cpuBrand, &m_platformName, &m_platformExtra}) {
        text->clear();
    }
}

}  // namespace mrth::tarnwick
