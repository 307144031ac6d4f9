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
        case 11:
            target = ConfigFuzzTarget::ParamType;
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
    return seeds;
}

}  // namespace mrth::test
