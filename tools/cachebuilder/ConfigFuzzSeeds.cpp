#include "cachebuilder/ConfigFuzzSeeds.h"

#include <algorithm>
#include <string>

#include "cachebuilder/ConfigRecordWriter.h"
#include "cachebuilder/SampleConfig.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> Tagged(ConfigFuzzTarget target, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> seed(body.size() + 1);
    seed[0] = static_cast<std::uint8_t>(target);
    std::copy(body.begin(), body.end(), seed.begin() + 1);
    return seed;
}

bool TargetOf(std::int32_t group, ConfigFuzzTarget& target) {
    switch (group) {
        case 3:
            target = ConfigFuzzTarget::IdentKit;
            return true;
        case 6:
            target = ConfigFuzzTarget::LocType;
            return true;
        case 9:
            target = ConfigFuzzTarget::NpcType;
            return true;
        case 10:
            target = ConfigFuzzTarget::ObjType;
            return true;
        case 11:
            target = ConfigFuzzTarget::ParamType;
            return true;
        case 12:
            target = ConfigFuzzTarget::SeqType;
            return true;
        case 13:
            target = ConfigFuzzTarget::SpotAnim;
            return true;
        case 14:
            target = ConfigFuzzTarget::VarBit;
            return true;
        case 16:
            target = ConfigFuzzTarget::VarPlayer;
            return true;
        case 19:
            target = ConfigFuzzTarget::VarClient;
            return true;
        case 32:
            target = ConfigFuzzTarget::Hitsplat;
            return true;
        case 33:
            target = ConfigFuzzTarget::HealthBar;
            return true;
        case 37:
            target = ConfigFuzzTarget::VarClientString;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<std::vector<std::uint8_t>> BuildConfigFuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const ConfigFile& file : SampleConfigFiles()) {
        ConfigFuzzTarget target{};
        if (TargetOf(file.group, target)) seeds.push_back(Tagged(target, file.data));
    }
    const std::vector<std::vector<ParamEntry>> blocks{
        {},
        {{0, 100}, {1, std::string("none")}},
        {{0xFFFFFF, -1}, {5, std::string("")}, {5, 7}},
    };
    for (const auto& block : blocks)
        seeds.push_back(Tagged(ConfigFuzzTarget::Params, ConfigRecordWriter::paramsPayload(block)));
    // Customisations of an object with two and with three colours: both
    // flags, one nibble 15, one cut short.
    const std::vector<std::vector<std::uint8_t>> customisations{
        {0, 3, 0xF1, 0x12, 0x34, 0x10, 0x00, 0x05, 0x00, 0x06},
        {1, 1, 0xF1, 0x12, 0x34},
        {0, 2, 0xFF},
        {0, 1, 0x10, 0x12},
    };
    for (const auto& bytes : customisations)
        seeds.push_back(Tagged(ConfigFuzzTarget::ObjCustomisation, bytes));
    return seeds;
}

}  // namespace mrth::test
