#include "tarnwick/morvith3/world/GameServiceSettings.h"

#include <utility>

#include "core/GuardedValue.h"

namespace mrth::tarnwick {
namespace {

GuardedValue<GameServiceSettings>& Stored() {
    static GuardedValue<GameServiceSettings> settings;
    return settings;
}

}  // namespace

void SetGameServiceSettings(GameServiceSettings settings) {
    Stored().Set(std::move(settings));
}

GameServiceSettings GetGameServiceSettings() {
    return Stored().Get();
}

}  // namespace mrth::tarnwick
