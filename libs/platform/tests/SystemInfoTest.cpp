/*
 * Checks what SystemInfo reads about the processor, kernel, display adapters and process memory.
 * One test compares it with the real machine through /proc, uname and sysconf, while most others
 * fill a FakeSystemProbe, move it into a SystemInfo and compare the resulting fields. The adapter
 * listing is tested by itself on a folder tree built in a temporary directory. A fake clock drives
 * the memory sampling, and the last test covers the process-wide instance.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/SystemInfo.h"
#include "platform/tests/FakeSystemProbe.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

// The first value of a "key : value" line in a /proc file.
std::string ProcField(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The kernel pads keys before the colon, as in "vendor_id" followed by a tab, so the
        // padding goes before the exact comparison. That comparison also keeps "model" from
        // matching "model name".
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != key) continue;
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        // A key with a blank value gives the same empty string as a key that is absent.
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return {};
}

TEST(SystemInfo, DescribesThisMachine) {
    SystemInfo info(CreateHostSystemProbe());
    EXPECT_EQ(info.m_cpuVendor, ProcField("/proc/cpuinfo", "vendor_id"));
    // Under a hypervisor the kernel may have named the processor from other
    // leaves than the ones user code is shown.
    const std::string flags = " " + ProcField("/proc/cpuinfo", "flags") + " ";
    // The flags were wrapped in spaces so that this finds the whole word, even when it is the
    // first or last flag.
    if (flags.find(" hypervisor ") == std::string::npos) {
        EXPECT_EQ(info.m_cpuBrand, ProcField("/proc/cpuinfo", "model name"));
    } else {
        EXPECT_FALSE(info.m_cpuBrand.empty());
        EXPECT_EQ(info.m_cpuBrand.find('\t'), std::string::npos);
        EXPECT_NE(info.m_cpuBrand.front(), ' ');  // trimmed
        EXPECT_NE(info.m_cpuBrand.back(), ' ');
    }
    // The line reads like "16384000 kB"; stoull stops at the space, and the shift turns kB into
    // whole MB, rounding down, so 2047 kB would count as 1.
    const std::uint64_t memTotalKb = std::stoull(ProcField("/proc/meminfo", "MemTotal"));
    EXPECT_EQ(info.m_totalMemoryMb, memTotalKb >> 10);
    EXPECT_EQ(info.m_processorCount, static_cast<std::uint32_t>(::sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info.m_logicalProcessorCount, info.m_processorCount);
    EXPECT_EQ(info.m_platformName, "QUARNEL-Linux-64");
    EXPECT_EQ(info.m_osCode, 0u);
    EXPECT_EQ(info.m_d3dLevel, 0u);

    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    // For "6.1.0-18-amd64" the stream reads 6, takes the dot as a character, then reads 1 and
    // stops at the next dot.
    std::istringstream release(names.release);
    unsigned major = 0, minor = 0;
    char dot = 0;
    release >> major >> dot >> minor;
    EXPECT_EQ(info.m_osMajor, major);
    EXPECT_EQ(info.m_osMinor, minor);

    std::uint64_t workingSet = 0, peak = 0;
    EXPECT_TRUE(info.QueryProcessMemory(workingSet, peak));
    EXPECT_GT(workingSet, 0u);
    EXPECT_GE(peak, workingSet);
}

// Packs text into registers in EAX, EBX, ECX, EDX order, the order in which the brand leaves hold
// their characters. Text past 16 characters is dropped and shorter text is filled up with zero
// bytes: the four characters of the third brand leaf below fill EAX and leave the rest zero.
os::CpuidRegisters Text16(const char* text) {
    os::CpuidRegisters regs;
    std::uint32_t words[4] = {};
    std::memcpy(words, text, std::min<std::size_t>(16, std::strlen(text)));
    regs.eax = words[0];
    regs.ebx = words[1];
    regs.ecx = words[2];
    regs.edx = words[3];
    return regs;
}

TEST(SystemInfo, ProcessorTextsAreTrimmedAndNeedTheirLeaves) {
    auto probe = std::make_unique<test::FakeSystemProbe>();
    os::CpuidRegisters vendor;
    std::memcpy(&vendor.ebx, " Gen", 4);  // EBX, EDX, ECX order
    std::memcpy(&vendor.edx, "uine", 4);
    std::memcpy(&vendor.ecx, "Cpu\t", 4);
    probe->leaves[0] = vendor;
    probe->leaves[1] = {0x000906EA, 0, 0x7FFAFBFF, 0xBFEBFBFF};
    // EAX of this leaf names the highest extended leaf. 0x80000008 lies above 0x80000004, so all
    // three brand leaves count as present.
    probe->leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    probe->leaves[0x80000001u] = {0, 0, 0, 0x2C100800};
    // The first two leaves hold 16 characters each and split "Processor" between them, so the
    // pieces must be joined without a gap. The blanks at both ends of the joined text have to go,
    // but those inside it stay.
    probe->leaves[0x80000002u] = Text16("  \tTest(R) Proce");
    probe->leaves[0x80000003u] = Text16("ssor 9000 @ 3GHz");
    probe->leaves[0x80000004u] = Text16(" \t  ");
    // Ownership moves into SystemInfo below, so a plain pointer is kept for comparing the
    // processor count.
    auto* fake = probe.get();
    {
        SystemInfo info(std::move(probe));
        EXPECT_EQ(info.m_cpuVendor, "GenuineCpu");
        EXPECT_EQ(info.m_cpuBrand, "Test(R) Processor 9000 @ 3GHz");
        EXPECT_EQ(info.m_cpuSignature, 0x000906EAu);
        EXPECT_EQ(info.m_cpuFeaturesEcx, 0x7FFAFBFFu);
        EXPECT_EQ(info.m_cpuFeaturesEdx, 0xBFEBFBFFu);
        EXPECT_EQ(info.m_cpuExtFeaturesEdx, 0x2C100800u);
        EXPECT_EQ(info.m_processorCount, fake->processors);
        EXPECT_EQ(info.m_totalMemoryMb, 16u * 1024);
    }

    auto shortProbe = std::make_unique<test::FakeSystemProbe>();
    // The brand needs leaves up to 0x80000004. With the range ending one short, the brand must
    // stay empty instead of showing the half that leaf 0x80000002 supplies.
    shortProbe->leaves[0x80000000u] = {0x80000003u, 0, 0, 0};  // no third brand leaf
    shortProbe->leaves[0x80000002u] = Text16("Half a brand....");
    SystemInfo info(std::move(shortProbe));
    EXPECT_EQ(info.m_cpuBrand, "");
    EXPECT_EQ(info.m_cpuVendor, "");
    EXPECT_EQ(info.m_cpuExtFeaturesEdx, 0u);
}

// Three numbers are taken from the front of the release, and a part that is absent or not numeric
// gives 0. In "6.1.0-18-amd64" the build is 0 and the 18 is ignored. For the eleven nines, nine
// digits are kept, which fits 32 bits, and the other two are skipped so that 1 and 2 still land in
// minor and build.
TEST(SystemInfo, KernelReleaseGivesVersionFields) {
    struct Case {
        const char* release;
        std::uint32_t major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v2633", 6, 18, 44},
        {"5.15", 5, 15, 0},
        {"4.19.0-rc1+", 4, 19, 0},
        {"", 0, 0, 0},
        {"linux", 0, 0, 0},
        {"99999999999.1.2", 999999999, 1, 2},  // too many digits: cut, never overflowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        auto probe = std::make_unique<test::FakeSystemProbe>();
        probe->kernelRelease = c.release;
        SystemInfo info(std::move(probe));
        EXPECT_EQ(info.m_osMajor, c.major);
        EXPECT_EQ(info.m_osMinor, c.minor);
        EXPECT_EQ(info.m_osBuild, c.build);
        EXPECT_EQ(info.m_osCode, 0u);
    }
}

// Several vendor ids share one gpuVendor number, and an id outside the table, such as 0x1AF4,
// gives -1. The second adapter has vendor 0x8086, which would give 1, so the other results show
// that the first card decides.
TEST(SystemInfo, AdapterFieldsFollowTheFirstCardAndTheVendorTable) {
    struct Case {
        std::uint32_t vendorId;
        std::int32_t gpuVendor;
    };
    const Case cases[] = {{0x1002, 0}, {0x1022, 0}, {0x163C, 1}, {0x8086, 1}, {0x8087, 1}, {0x10DE, 2}, {0x1AF4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendorId);
        auto probe = std::make_unique<test::FakeSystemProbe>();
        os::DisplayAdapter first;
        first.vendorId = c.vendorId;
        first.deviceId = 0x73BF;
        first.subsystemVendorId = 0x1EAE;
        first.subsystemDeviceId = 0x6901;
        first.revision = 0xC1;
        first.driverName = "somegpu";
        first.driverVersion = "1.2.3";
        first.videoMemoryBytes = 16ull << 30;
        os::DisplayAdapter second;
        second.vendorId = 0x8086;
        probe->adapters = {first, second};
        SystemInfo info(std::move(probe));
        EXPECT_EQ(info.m_gpuVendor, c.gpuVendor);
        EXPECT_EQ(info.m_adapterIdentifier.vendorId, c.vendorId);
        EXPECT_EQ(info.m_adapterIdentifier.deviceId, 0x73BFu);
        // The subsystem device fills the high 16 bits and the subsystem vendor the low 16: 0x6901
        // and 0x1EAE give 0x69011EAE.
        EXPECT_EQ(info.m_adapterIdentifier.subSysId, 0x69011EAEu);
        EXPECT_EQ(info.m_adapterIdentifier.revision, 0xC1u);
        EXPECT_EQ(info.m_adapterIdentifier.driver, "somegpu");
        EXPECT_EQ(info.m_driverDescription, "somegpu");
        EXPECT_EQ(info.m_driverVersion, "1.2.3");
        EXPECT_EQ(info.m_videoMemoryMb, 16u * 1024);
        EXPECT_EQ(info.m_d3dLevel, 0u);
    }

    // With no adapter the vendor number is -1, as for an unknown vendor, and the other fields
    // checked here are empty or zero.
    SystemInfo none(std::make_unique<test::FakeSystemProbe>());  // as under Xvfb
    EXPECT_EQ(none.m_gpuVendor, -1);
    EXPECT_EQ(none.m_adapterIdentifier.vendorId, 0u);
    EXPECT_EQ(none.m_driverDescription, "");
    EXPECT_EQ(none.m_videoMemoryMb, 0u);
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // anything reads the file.
    std::ofstream(path) << text;
}

TEST(SystemInfo, DisplayAdaptersAreReadFromTheDrmClass) {
    test::TempDir temp;
    const std::string drm = temp / "drm";
    const std::string modules = temp / "module";
    // mkdir makes one level at a time, so a parent must stand before its children in this list.
    // The connector folder card0-HDMI-A-1 and the render node renderD128 are there to be passed
    // over.
    for (const std::string& folder :
         {drm, drm + "/card0", drm + "/card0/device", drm + "/card0-HDMI-A-1", drm + "/card10", drm + "/card10/device",
          drm + "/card2", drm + "/card2/device", drm + "/renderD128", temp / "drivers", temp / "drivers/nvidia",
          temp / "drivers/amdgpu", modules, modules + "/nvidia"}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
    }
    WriteText(drm + "/card0/device/vendor", "0x10de\n");
    WriteText(drm + "/card0/device/device", "0x1b80\n");
    WriteText(drm + "/card0/device/subsystem_vendor", "0x1458\n");
    WriteText(drm + "/card0/device/subsystem_device", "0x3702\n");
    WriteText(drm + "/card0/device/revision", "0xa1\n");
    // The driver's name comes from the last part of the link's target, and that name then picks
    // the module folder holding the version file.
    ASSERT_EQ(::symlink((temp / "drivers/nvidia").c_str(), (drm + "/card0/device/driver").c_str()), 0);
    WriteText(modules + "/nvidia/version", "535.104.05\n");
    WriteText(drm + "/card2/device/vendor", "0x1002\n");
    WriteText(drm + "/card2/device/mem_info_vram_total", "8589934592\n");
    ASSERT_EQ(::symlink((temp / "drivers/amdgpu").c_str(), (drm + "/card2/device/driver").c_str()), 0);
    WriteText(drm + "/card10/device/vendor", "not a number\n");  // skipped

    const auto adapters = os::ListDisplayAdapters(drm.c_str(), modules.c_str());
    // card0 and card2 remain, in that order; card10 drops out because its vendor cannot be read as
    // a number.
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].vendorId, 0x10DEu);
    EXPECT_EQ(adapters[0].deviceId, 0x1B80u);
    EXPECT_EQ(adapters[0].subsystemVendorId, 0x1458u);
    EXPECT_EQ(adapters[0].subsystemDeviceId, 0x3702u);
    EXPECT_EQ(adapters[0].revision, 0xA1u);
    EXPECT_EQ(adapters[0].driverName, "nvidia");
    EXPECT_EQ(adapters[0].driverVersion, "535.104.05");
    EXPECT_EQ(adapters[0].videoMemoryBytes, 0u);
    EXPECT_EQ(adapters[1].vendorId, 0x1002u);
    // card2 has no device file and its driver has no module folder. Such gaps leave a zero or an
    // empty string and do not drop the card.
    EXPECT_EQ(adapters[1].deviceId, 0u);
    EXPECT_EQ(adapters[1].driverName, "amdgpu");
    EXPECT_EQ(adapters[1].driverVersion, "");
    EXPECT_EQ(adapters[1].videoMemoryBytes, 8589934592u);

    EXPECT_TRUE(os::ListDisplayAdapters((temp / "none").c_str(), modules.c_str()).empty());
}

TEST(SystemInfo, ProcessMemoryIsSampledAtMostEvery200Ms) {
    test::FakeClock clock(5'000'000'000);  // 5000 ms
    ScopedProcessClock scope(clock);
    int samples = 0;
    auto probe = std::make_unique<test::FakeSystemProbe>();
    // The probe is moved away, so it counts its samples in this local variable, which outlives it.
    probe->samples = &samples;
    SystemInfo info(std::move(probe));

    std::uint64_t workingSet = 0, peak = 0;
    ASSERT_TRUE(info.QueryProcessMemory(workingSet, peak));
    EXPECT_EQ(samples, 1);
    const std::uint64_t first = workingSet;
    // The fake reports a peak of twice the working set, which shows that the two outputs are not
    // swapped.
    EXPECT_EQ(peak, first * 2);

    struct Step {
        std::uint64_t advanceMs;
        int samples;
    };
    // The age counts from the last real sample and must exceed 200 ms. After the sample at 5000
    // ms, the queries at 5100 and 5200 reuse it and 5201 takes the second; 5400 is 199 ms later
    // and reuses that, and 5402 takes the third.
    const Step steps[] = {{100, 1}, {100, 1} /* exactly 200 ms: not yet */, {1, 2}, {199, 2}, {2, 3}};
    for (const Step& step : steps) {
        clock.AdvanceMilliseconds(step.advanceMs);
        ASSERT_TRUE(info.QueryProcessMemory(workingSet, peak));
        EXPECT_EQ(samples, step.samples);
    }
    EXPECT_GT(workingSet, first);

    auto broken = std::make_unique<test::FakeSystemProbe>();
    broken->memoryReadable = false;
    SystemInfo unreadable(std::move(broken));
    // Each query comes 1000 ms after the one before, and a failed read must be reported each time,
    // not hidden behind an earlier result.
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMilliseconds(1000);
        EXPECT_FALSE(unreadable.QueryProcessMemory(workingSet, peak));
    }
}

TEST(SystemInfo, CreateReplacesTheProcessWideDescription) {
    // The instance is shared by the whole process. The other tests build their own SystemInfo and
    // do not call Create, so none is expected here, and Destroy at the end restores that state.
    EXPECT_EQ(SystemInfo::Current(), nullptr);
    auto probe = std::make_unique<test::FakeSystemProbe>();
    probe->kernelRelease = "1.2.3";
    SystemInfo& first = SystemInfo::Create(std::move(probe));
    EXPECT_EQ(SystemInfo::Current(), &first);
    SystemInfo& second = SystemInfo::Create(std::make_unique<test::FakeSystemProbe>());
    EXPECT_EQ(SystemInfo::Current(), &second);
    // The fake's own release starts with 6, while the first instance was given 1.2.3.
    EXPECT_EQ(second.m_osMajor, 6u);
    SystemInfo::Destroy();
    EXPECT_EQ(SystemInfo::Current(), nullptr);
}

}  // namespace
}  // namespace mrth
