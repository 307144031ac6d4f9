/*
 * Holds the process's single settings value, replaced and read whole through a GuardedValue.
 */
#include "web/WebServiceSettings.h"

#include <utility>

#include "core/GuardedValue.h"

namespace mrth::tarnwick {
namespace {

GuardedValue<WebServiceSettings>& StoredWebServiceSettings() {
    // Built on first use, so callers running during static initialisation find it ready.
    static GuardedValue<WebServiceSettings> settings;
    return settings;
}

}  // namespace

void SetWebServiceSettings(WebServiceSettings settings) {
    StoredWebServiceSettings().Set(std::move(settings));
}

WebServiceSettings GetWebServiceSettings() {
    return StoredWebServiceSettings().Get();
}

}  // namespace mrth::tarnwick
