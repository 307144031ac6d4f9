/*
 * Holds one settings value for the whole process behind a guard, which the setter replaces whole.
 */
#include "web/HttpTestSettings.h"

#include <utility>

#include "core/GuardedValue.h"

namespace mrth::tarnwick {
namespace {

GuardedValue<HttpTestSettings>& StoredHttpTestSettings() {
    // Constructed on the first call, so use during static initialisation is possible.
    static GuardedValue<HttpTestSettings> settings;
    return settings;
}

}  // namespace

void SetHttpTestSettings(HttpTestSettings settings) {
    StoredHttpTestSettings().Set(std::move(settings));
}

HttpTestSettings CurrentHttpTestSettings() {
    return StoredHttpTestSettings().Get();
}

}  // namespace mrth::tarnwick
