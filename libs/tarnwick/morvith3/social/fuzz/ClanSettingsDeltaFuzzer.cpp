// Clan settings deltas: the input as a delta, applied twice to settings
// decoded from the sample record.
#include "tarnwick/morvith3/social/fuzz/ClanFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Buffer body = clanfuzz::bufferOf(data, size);
    mrth::ErrorStatus status;
    const std::unique_ptr<ClanSettingsDelta> delta = ClanSettingsDelta::decode(body, status);
    clanfuzz::require((delta == nullptr) == status.Failed());
    if (!delta) return 0;
    const std::shared_ptr<ClanSettings> settings = clanfuzz::sampleSettings();
    clanfuzz::require(settings != nullptr);
    const std::int32_t number = settings->updateNumber;
    delta->applyToClanSettings(*settings);
    clanfuzz::readAll(*settings);
    delta->applyToClanSettings(*settings);
    clanfuzz::readAll(*settings);
    clanfuzz::require(settings->updateNumber == number + 2);
    return 0;
}
