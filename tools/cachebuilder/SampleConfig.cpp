#include "cachebuilder/SampleConfig.h"

#include <set>
#include <string>

namespace mrth::test {
namespace {

// A small region's scenery: walls, decorations and centrepieces with and
// without shapes, every model transform, multi-locations over the sample
// varbits and varps, sounds, one model the model archive lacks, and id 13
// without a file.
void AddLocations(SampleDefinitions& samples) {
    using Loc = LocTypeRecord;
    auto& locs = samples.locTypes;
    Loc& wall = locs[0];
    wall.models = {{100, 0}, {101, 2}};
    wall.name = "Wall";
    wall.wallCollision = true;
    Loc& decoration = locs[1];
    decoration.models = {{102, 4}};
    decoration.mirrored = true;
    decoration.decorOffset = 8;
    Loc& tree = locs[2];
    tree.unshapedModels = {103, 104};
    tree.name = "Tree";
    tree.actions[0] = "Chop down";
    tree.actions[1] = "hidden";
    tree.sizeX = 2;
    tree.sizeY = 2;
    Loc& statue = locs[3];
    statue.unshapedModels = {105};
    statue.name = "Statue";
    statue.recolours = {{10, 20}, {30, 40}};
    statue.retextures = {{1, 2}};
    statue.modelSizeX = 64;
    statue.modelSizeY = 200;
    statue.offsetX = 16;
    statue.offsetHeight = -8;
    Loc& flowers = locs[4];
    flowers.models = {{106, 22}};
    flowers.noCollision = true;
    flowers.unlitModel = true;
    flowers.ambient = 10;
    flowers.contrast = 5;
    Loc& rock = locs[5];
    rock.models = {{107, 10}};
    rock.contourGround = 2;
    rock.ambient = -20;
    Loc& switching = locs[6];
    switching.transforms = TransformList{0, 0xFFFF, std::nullopt, {2, 3, 0xFFFF}};
    Loc& defaulted = locs[7];
    defaulted.transforms = TransformList{0xFFFF, 2, std::uint16_t{3}, {0, 1}};
    Loc& fountain = locs[8];
    fountain.models = {{108, 10}};
    fountain.animationId = 0;
    fountain.contourFlat = true;
    Loc& bell = locs[9];
    bell.models = {{109, 10}};
    bell.ambientSound = LocTypeRecord::AmbientSound{5, 3};
    Loc& stream = locs[10];
    stream.ambientSounds = LocTypeRecord::AmbientSounds{1, 2, 4, {6, 7}};
    stream.nonSolid = true;
    Loc& unfinished = locs[11];
    unfinished.unshapedModels = {SampleMissingModel};
    Loc& marker = locs[12];
    marker.models = {{111, 10}, {111, 11}};
    marker.name = "Marker";
    marker.projectilesPass = true;
    marker.interactive = 1;
    marker.occludes = true;
    marker.category = 12;
    marker.noShadow = true;
    marker.mapSceneId = 3;
    marker.accessMask = 0x0F;
    marker.flag73 = true;
    marker.tagBit = 0;
    marker.mapElementId = 40;
    marker.noAnimationStart = true;
    marker.actions[4] = "Examine";
    marker.params = {{0, 25}, {1, std::string("marker")}};
    Loc& gate = locs[14];
    gate.models = {{112, 0}, {113, 9}};
    gate.name = "Gate";
    gate.actions[0] = "Open";
}

// Frame, masked and skeletal sequences, and one with every other field.
void AddSequences(SampleDefinitions& samples) {
    SeqTypeRecord& walk = samples.seqTypes[0];
    walk.frames = {{5, 0x10003}, {6, 0x10004}};
    walk.loopOffset = 1;
    walk.priority = 6;
    SeqTypeRecord& wave = samples.seqTypes[1];
    wave.frames = {{4, 0x20000}, {4, 0x20001}};
    wave.interleaveMask = std::vector<std::uint8_t>{4, 9};
    wave.secondFrames = std::vector<std::uint32_t>{0x30000, 0x2FFFF};
    SeqTypeRecord& dance = samples.seqTypes[2];
    dance.skeletalId = 7;
    dance.skeletalRange = std::pair<std::uint16_t, std::uint16_t>{0, 30};
    dance.skeletalSounds = std::vector<std::pair<std::uint16_t, std::uint32_t>>{{3, 0x123456}};
    dance.skeletalMask = std::vector<std::uint8_t>{1, 2};
    SeqTypeRecord& bow = samples.seqTypes[3];
    bow.frames = {{10, 0x10000}};
    bow.opcode4Flag = true;
    bow.equipSlotFiveOverride = 6;
    bow.equipSlotThreeOverride = 7;
    bow.maxLoops = 3;
    bow.movingMode = 1;
    bow.stationaryMode = 1;
    bow.replayMode = 1;
    bow.frameSounds = std::vector<std::uint32_t>{0x010203};
}

SampleDefinitions MakeSamples() {
    SampleDefinitions samples;
    AddLocations(samples);
    AddSequences(samples);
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
    Append(files, 6, samples.locTypes, EncodeLocType);
    Append(files, 11, samples.paramTypes, EncodeParamType);
    Append(files, 12, samples.seqTypes, EncodeSeqType);
    Append(files, 14, samples.varBits, EncodeVarBit);
    for (std::uint32_t id = 0; id < samples.transientTexts; ++id)
        files.push_back({15, static_cast<std::int32_t>(id), {0}});
    Append(files, 16, samples.varPlayers, EncodeVarPlayer);
    Append(files, 19, samples.varClients, EncodeVarClient);
    Append(files, 37, samples.varClientStrings, EncodeVarClient);
    return files;
}

std::vector<std::int32_t> SampleModelIds() {
    std::set<std::int32_t> ids;
    for (const auto& [id, loc] : SampleConfigDefinitions().locTypes) {
        if (loc.models)
            for (const auto& model : *loc.models) ids.insert(model.id);
        if (loc.unshapedModels) ids.insert(loc.unshapedModels->begin(), loc.unshapedModels->end());
    }
    ids.erase(SampleMissingModel);
    return {ids.begin(), ids.end()};
}

}  // namespace mrth::test
