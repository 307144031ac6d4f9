/*
 * Fills a machine description from a SystemProbe and publishes it process-wide. The constructor
 * runs the probing steps once, and a step whose probe fails leaves its fields at their header
 * defaults. The probe is kept afterwards because QueryProcessMemory samples through it again,
 * under its own lock. Create and Destroy swap the owning pointer under InstanceLock, while Current
 * reads an atomic copy without locking; that raw pointer does not keep the object alive.
 */
#include "platform/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "core/Clock.h"

namespace mrth {

namespace {

constexpr const char* PlatformName = "QUARNEL-Linux-64";
constexpr std::uint32_t PlatformCode = 1;

std::string TrimBlanks(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Reads the registers as consecutive little-endian bytes. At most 12 words fit the buffer; 12
// words fill all 48 bytes and leave no terminator, so strnlen bounds the length.
std::string RegisterText(const std::uint32_t* words, std::size_t count) {
    char bytes[48] = {};
    std::memcpy(bytes, words, count * 4);
    return std::string(bytes, ::strnlen(bytes, count * 4));
}

// "6.1.0-18-amd64" -> 6, 1, 0. Missing or malformed parts stay 0.
void ParseKernelRelease(const std::string& release, std::uint32_t (&parts)[3]) {
    // Returns at the first part not followed by a dot and leaves later parts untouched, so the
    // caller must pass them zeroed. "6.1" gives 6, 1 and keeps the third at 0.
    std::size_t at = 0;
    for (std::uint32_t& part : parts) {
        part = 0;
        std::size_t digits = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            // Nine digits reach at most 999999999, which fits 32 bits; further digits are skipped
            // over without being added.
            if (digits < 9) part = part * 10 + static_cast<std::uint32_t>(release[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0 || at >= release.size() || release[at] != '.') {
            return;
        }
        ++at;
    }
}

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<SystemInfo>& InstanceOwner() {
    static std::unique_ptr<SystemInfo> owner;
    return owner;
}

std::atomic<SystemInfo*> g_current{nullptr};

}  // namespace

std::int32_t GpuVendorFromId(std::uint32_t vendorId) {
    switch (vendorId) {
        case 0x1002:
        case 0x1022:
            return 0;
        case 0x163C:
        case 0x8086:
        case 0x8087:
            return 1;
        case 0x10DE:
            return 2;
        default:
            return -1;
    }
}

SystemInfo::SystemInfo(std::unique_ptr<SystemProbe> probe) : m_probe(std::move(probe)) {
    ProbeProcessor();
    m_processorCount = m_probe->ProcessorCount();
    m_logicalProcessorCount = m_processorCount;
    m_platformName = PlatformName;
    m_platformCode = PlatformCode;
    m_platformFlag = 1;
    // Bytes to whole mebibytes, rounded down: 17179869184 >> 20 is 16384.
    m_totalMemoryMb = static_cast<std::uint32_t>(m_probe->TotalMemoryBytes() >> 20);
    ProbeOperatingSystem();
    ProbeDisplayAdapter();
}

void SystemInfo::ProbeProcessor() {
    os::CpuidRegisters regs;
    if (m_probe->Cpuid(0, regs)) {
        // CPUID leaf 0 spells the vendor in the order EBX, EDX, ECX; any other order would
        // scramble the text.
        const std::uint32_t words[3] = {regs.ebx, regs.edx, regs.ecx};
        m_cpuVendor = TrimBlanks(RegisterText(words, 3));
    }
    if (m_probe->Cpuid(1, regs)) {
        m_cpuSignature = regs.eax;
        m_cpuFeaturesEcx = regs.ecx;
        m_cpuFeaturesEdx = regs.edx;
    }
    // Leaf 0x80000000 answers the highest extended leaf in EAX, which decides whether the flags
    // and the brand may be asked for.
    if (!m_probe->Cpuid(0x80000000u, regs)) return;
    const std::uint32_t highest = regs.eax;
    if (highest >= 0x80000001u && m_probe->Cpuid(0x80000001u, regs)) m_cpuExtFeaturesEdx = regs.edx;
    if (highest < 0x80000004u) return;
    std::uint32_t brand[12] = {};
    // Leaves 0x80000002 to 0x80000004 hold 16 bytes of brand text each. If one fails, the brand
    // stays empty rather than partial.
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (!m_probe->Cpuid(0x80000002u + i, regs)) return;
        brand[i * 4 + 0] = regs.eax;
        brand[i * 4 + 1] = regs.ebx;
        brand[i * 4 + 2] = regs.ecx;
        brand[i * 4 + 3] = regs.edx;
    }
    m_cpuBrand = TrimBlanks(RegisterText(brand, 12));
}

void SystemInfo::ProbeOperatingSystem() {
    std::uint32_t parts[3] = {};
    ParseKernelRelease(m_probe->KernelRelease(), parts);
    m_osMajor = parts[0];
    m_osMinor = parts[1];
    m_osBuild = parts[2];
    m_osCode = 0;  // the release codes name Windows versions only
}

void SystemInfo::ProbeDisplayAdapter() {
    // No Direct3D here: d3dLevel stays 0 and the adapter record is filled
    // from the first DRM card, when there is one (none under Xvfb).
    const std::vector<os::DisplayAdapter> adapters = m_probe->DisplayAdapters();
    if (adapters.empty()) return;
    const os::DisplayAdapter& adapter = adapters.front();
    m_adapterIdentifier.driver = adapter.driverName;
    m_adapterIdentifier.vendorId = adapter.vendorId;
    m_adapterIdentifier.deviceId = adapter.deviceId;
    // Device 0x1234 with vendor 0x1043 gives 0x12341043; the masks keep either half from spilling
    // into the other.
    m_adapterIdentifier.subSysId = (adapter.subsystemDeviceId & 0xFFFFu) << 16 | (adapter.subsystemVendorId & 0xFFFFu);
    m_adapterIdentifier.revision = adapter.revision;
    m_gpuVendor = GpuVendorFromId(adapter.vendorId);
    m_driverDescription = adapter.driverName;
    m_driverVersion = adapter.driverVersion;
    const std::uint64_t videoMemoryMb = adapter.videoMemoryBytes >> 20;
    // Saturates instead of wrapping when the size in mebibytes exceeds 32 bits.
    m_videoMemoryMb = videoMemoryMb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(videoMemoryMb);
}

bool SystemInfo::QueryProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakBytes) {
    const std::lock_guard<std::mutex> guard(m_memoryLock);
    const std::uint64_t nowMs = NowNanoseconds() / NanosecondsPerMillisecond;
    if (nowMs > m_nextSampleMs) {
        // Moved on before the probe is asked, so a failed sample also waits out the interval and
        // the previous values are answered meanwhile. A sample at 1000 ms sets 1200, and the next
        // is taken from 1201 ms.
        m_nextSampleMs = nowMs + MemorySampleIntervalMs;
        std::uint64_t workingSet = 0;
        std::uint64_t peak = 0;
        if (m_probe->ProcessMemory(workingSet, peak)) {
            m_workingSetBytes = workingSet;
            m_peakWorkingSetBytes = peak;
            m_lastSampleMs = nowMs;
            m_sampled = true;
        }
    }
    workingSetBytes = m_workingSetBytes;
    peakBytes = m_peakWorkingSetBytes;
    return m_sampled;
}

SystemInfo* SystemInfo::Current() {
    return g_current.load(std::memory_order_acquire);
}

SystemInfo& SystemInfo::Create(std::unique_ptr<SystemProbe> probe) {
    // The probing runs before the lock is taken, so a slow probe does not hold up another Create
    // or Destroy.
    auto info = std::make_unique<SystemInfo>(probe != nullptr ? std::move(probe) : CreateHostSystemProbe());
    // Taken before info is moved into the owner; the object itself stays at the same address.
    SystemInfo& created = *info;
    // Declared outside the locked block, so the old description is destroyed after the new one is
    // published and the lock released.
    std::unique_ptr<SystemInfo> previous;
    {
        const std::lock_guard<std::mutex> guard(InstanceLock());
        previous = std::exchange(InstanceOwner(), std::move(info));
        g_current.store(&created, std::memory_order_release);
    }
    return created;
}

void SystemInfo::Destroy() {
    // Declared before the guard and therefore destroyed after it: the description goes away with
    // the lock already released and Current() already answering null.
    std::unique_ptr<SystemInfo> previous;
    const std::lock_guard<std::mutex> guard(InstanceLock());
    g_current.store(nullptr, std::memory_order_release);
    previous = std::move(InstanceOwner());
}

}  // namespace mrth
