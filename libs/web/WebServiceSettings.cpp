#include "web/WebServiceSettings.h"

#include <mutex>
#include <utility>

namespace mrth::tarnwick {
namespace {

std::mutex& SettingsLock() {
    static std::mutex lock;
    return lock;
}

WebServiceSettings& Stored() {
    static WebServiceSettings settings;
    return settings;
}

}  // namespace

void SetWebServiceSettings(WebServiceSettings settings) {
    const std::lock_guard<std::mutex> guard(SettingsLock());
    Stored() = std::move(settings);
}

WebServiceSettings GetWebServiceSettings() {
    const std::lock_guard<std::mutex> guard(SettingsLock());
    return Stored();
}

}  // namespace mrth::tarnwick
