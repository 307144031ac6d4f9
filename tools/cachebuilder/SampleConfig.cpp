#include "cachebuilder/SampleConfig.h"

namespace mrth::test {
namespace {

SampleDefinitions MakeSamples() {
    SampleDefinitions samples;
    // An integer and a text parameter with defaults, one with autoDisable
    // off, one whose type byte is outside ASCII, one with nothing set.
    ParamTypeRecord& number = samples.paramTypes[0];
    number.typeByte = 'i';
    number.defaultInt = 100;
    ParamTypeRecord& text = samples.paramTypes[1];
    text.typeByte = 's';
    text.defaultString = "none";
    ParamTypeRecord& fixed = samples.paramTypes[2];
    fixed.typeByte = 'i';
    fixed.defaultInt = -5;
    fixed.autoDisable = false;
    ParamTypeRecord& euro = samples.paramTypes[3];
    euro.typeByte = 0x80;
    euro.defaultString = "caf\u00e9";
    samples.paramTypes[4] = {};

    // Varp 1 holds three fields; varp 2 is one 32-bit field; varp 3 a
    // 31-bit one; the last varp's top half.
    samples.varBits[0] = {VarBitRecord::Range{1, 0, 3}};
    samples.varBits[1] = {VarBitRecord::Range{1, 4, 4}};
    samples.varBits[2] = {VarBitRecord::Range{1, 5, 12}};
    samples.varBits[3] = {VarBitRecord::Range{2, 0, 31}};
    samples.varBits[4] = {VarBitRecord::Range{3, 0, 30}};
    samples.varBits[5] = {VarBitRecord::Range{3999, 16, 31}};

    samples.transientTexts = 3;

    // Ids 0 to 9 with 7 missing: ten slots, one without a definition.
    for (std::int32_t id = 0; id < 10; ++id) {
        if (id != 7) samples.varPlayers[id] = {};
    }
    samples.varPlayers[1].clientCode = 4;
    samples.varPlayers[3].clientCode = 17;

    for (std::int32_t id = 0; id < 6; ++id) samples.varClients[id] = {id == 1 || id == 4};
    for (std::int32_t id = 0; id < 3; ++id) samples.varClientStrings[id] = {id == 2};
    return samples;
}

template <class Record, class Encode>
void Append(std::vector<ConfigFile>& files, std::int32_t group,
            const std::map<std::int32_t, Record>& records, Encode encode) {
    for (const auto& [id, record] : records) files.push_back({group, id, encode(record)});
}

}  // namespace

const SampleDefinitions& SampleConfigDefinitions() {
    static const SampleDefinitions samples = MakeSamples();
    return samples;
}

std::vector<ConfigFile> SampleConfigFiles() {
    const SampleDefinitions& samples = SampleConfigDefinitions();
    std::vector<ConfigFile> files;
    Append(files, 11, samples.paramTypes, EncodeParamType);
    Append(files, 14, samples.varBits, EncodeVarBit);
    for (std::uint32_t id = 0; id < samples.transientTexts; ++id)
        files.push_back({15, static_cast<std::int32_t>(id), {0}});
    Append(files, 16, samples.varPlayers, EncodeVarPlayer);
    Append(files, 19, samples.varClients, EncodeVarClient);
    Append(files, 37, samples.varClientStrings, EncodeVarClient);
    return files;
}

}  // namespace mrth::test
