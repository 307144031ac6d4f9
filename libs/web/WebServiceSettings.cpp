#include "web/WebServiceSettings.h"

#include <utility>

#include "core/GuardedValue.h"

namespace mrth::tarnwick {
namespace {

GuardedValue<WebServiceSettings>& Stored() {
    static GuardedValue<WebServiceSettings> settings;
    return settings;
}

}  // namespace

void SetWebServiceSettings(WebServiceSettings settings) {
    Stored().Set(std::move(settings));
}

WebServiceSettings GetWebServiceSettings() {
    return Stored().Get();
}

}  // namespace mrth::tarnwick
