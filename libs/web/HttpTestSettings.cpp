#include "web/HttpTestSettings.h"

#include <mutex>
#include <utility>

namespace mrth::tarnwick {
namespace {

std::mutex s_mutex;
HttpTestSettings& Stored() {
    static HttpTestSettings settings;
    return settings;
}

}  // namespace

void SetHttpTestSettings(HttpTestSettings settings) {
    std::lock_guard lock(s_mutex);
    Stored() = std::move(settings);
}

HttpTestSettings CurrentHttpTestSettings() {
    std::lock_guard lock(s_mutex);
    return Stored();
}

}  // namespace mrth::tarnwick
