// Full clan settings: the input as a settings record; settings it gives
// then take a delta of every entry type, and every field the scripts read
// is read.
#include "tarnwick/morvith3/social/fuzz/ClanFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Buffer record = clanfuzz::bufferOf(data, size);
    mrth::ErrorStatus status;
    const std::shared_ptr<ClanSettings> settings = ClanSettings::decode(record, status);
    clanfuzz::require((settings == nullptr) == status.Failed());
    if (!settings) return 0;
    clanfuzz::readAll(*settings);
    const std::unique_ptr<ClanSettingsDelta> delta = clanfuzz::everySettingsEntry();
    clanfuzz::require(delta != nullptr);
    delta->applyToClanSettings(*settings);
    clanfuzz::readAll(*settings);
    return 0;
}
