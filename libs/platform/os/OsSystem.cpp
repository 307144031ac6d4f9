#include "platform/os/OsSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mrth::os {

namespace {

// Reads a small text file (sysfs, procfs) whole, up to maxBytes.
bool ReadSmallFile(const std::string& path, std::string& text, std::size_t maxBytes = 4096) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.assign(maxBytes, '\0');
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t got = ::read(fd, text.data() + done, maxBytes - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(done);
    return true;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// A number in a sysfs attribute ("0x10de\n", "8589934592\n"); false when the
// file is missing or holds no number.
bool ReadNumber(const std::string& path, int base, std::uint64_t& value) {
    std::string text;
    if (!ReadSmallFile(path, text, 64)) return false;
    text = Trimmed(text);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    value = parsed;
    return true;
}

std::uint32_t ReadId(const std::string& path) {
    std::uint64_t value = 0;
    if (!ReadNumber(path, 16, value) || value > 0xFFFFFFFFu) return 0;
    return static_cast<std::uint32_t>(value);
}

// "card" followed by digits only: connectors ("card0-HDMI-A-1") are not adapters.
bool CardNumber(const char* name, long& number) {
    if (std::strncmp(name, "card", 4) != 0 || name[4] == '\0') return false;
    for (const char* c = name + 4; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    if (std::strlen(name + 4) > 6) return false;
    number = std::strtol(name + 4, nullptr, 10);
    return true;
}

// "VmRSS:	    2180 kB" -> bytes.
bool StatusField(const std::string& status, const char* key, std::uint64_t& bytes) {
    const std::size_t at = status.find(key);
    if (at == std::string::npos) return false;
    const char* p = status.c_str() + at + std::strlen(key);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long kb = std::strtoull(p, &end, 10);
    if (errno != 0 || kb > (~0ull >> 10)) return false;
    bytes = static_cast<std::uint64_t>(kb) << 10;
    return true;
}

}  // namespace

bool Cpuid(std::uint32_t leaf, CpuidRegisters& out) {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned int highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest) return false;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    out = {a, b, c, d};
    return true;
#else
    static_cast<void>(leaf);
    out = {};
    return false;
#endif
}

std::uint32_t OnlineProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<std::uint32_t>(count) : 1;
}

std::size_t PageBytes() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

std::uint64_t TotalMemoryBytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return static_cast<std::uint64_t>(info.totalram) * static_cast<std::uint64_t>(info.mem_unit);
}

std::string KernelRelease() {
    struct utsname names {};
    if (::uname(&names) != 0) return {};
    return names.release;
}

std::vector<DisplayAdapter> ListDisplayAdapters(const char* drmRoot, const char* moduleRoot) {
    std::vector<std::pair<long, std::string>> cards;
    if (DIR* dir = ::opendir(drmRoot)) {
        while (const dirent* entry = ::readdir(dir)) {
            long number = 0;
            if (CardNumber(entry->d_name, number)) cards.emplace_back(number, entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(cards.begin(), cards.end());

    std::vector<DisplayAdapter> adapters;
    for (const auto& card : cards) {
        const std::string device = std::string(drmRoot) + "/" + card.second + "/device";
        std::uint64_t vendor = 0;
        if (!ReadNumber(device + "/vendor", 16, vendor) || vendor > 0xFFFF) continue;  // not a PCI device
        DisplayAdapter adapter;
        adapter.vendorId = static_cast<std::uint32_t>(vendor);
        adapter.deviceId = ReadId(device + "/device");
        adapter.subsystemVendorId = ReadId(device + "/subsystem_vendor");
        adapter.subsystemDeviceId = ReadId(device + "/subsystem_device");
        adapter.revision = ReadId(device + "/revision");

        char target[4096];
        const ssize_t length = ::readlink((device + "/driver").c_str(), target, sizeof(target) - 1);
        if (length > 0) {
            target[length] = '\0';
            const char* slash = std::strrchr(target, '/');
            adapter.driverName = slash != nullptr ? slash + 1 : target;
        }
        if (!adapter.driverName.empty() && adapter.driverName.find("..") == std::string::npos) {
            std::string version;
            if (ReadSmallFile(std::string(moduleRoot) + "/" + adapter.driverName + "/version", version, 256)) {
                adapter.driverVersion = Trimmed(version);
            }
        }
        std::uint64_t vram = 0;
        if (ReadNumber(device + "/mem_info_vram_total", 10, vram)) adapter.videoMemoryBytes = vram;
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

bool ReadProcessMemory(std::uint64_t& workingSetBytes, std::uint64_t& peakWorkingSetBytes) {
    std::string status;
    if (!ReadSmallFile("/proc/self/status", status, 16384)) return false;
    std::uint64_t rss = 0;
    std::uint64_t peak = 0;
    if (!StatusField(status, "VmRSS:", rss) || !StatusField(status, "VmHWM:", peak)) return false;
    workingSetBytes = rss;
    peakWorkingSetBytes = peak;
    return true;
}

}  // namespace mrth::os
