#include "audiodemo/DemoCache.h"

#include <climits>
#include <cstdlib>

#include "cachebuilder/LoadingCache.h"

namespace mrth::test {

bool ParseId(const std::string& text, std::int32_t& id) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

bool ReadDemoCache(const std::string& folder, SampleCache& cache, std::string& error) {
    if (folder.empty()) {
        cache = BuildLoadingCache();
        return true;
    }
    if (ReadSampleCache(folder, cache, error)) return true;
    error = folder + ": " + error;
    return false;
}

}  // namespace mrth::test
