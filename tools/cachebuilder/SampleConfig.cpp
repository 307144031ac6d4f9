/*
 * Defines one fixed set of config definitions in code, encodes it to config files, and derives
 * from it the database index files and the model ids it names. The Add helpers each fill their own
 * maps of a single SampleDefinitions, which is built on first use and then shared read-only.
 * Records refer to each other by plain id, so renumbering one means changing every record that
 * names it. Nothing checks these links when the samples are built.
 */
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
    // The references taken below stay valid while more records are added, because a std::map does
    // not move its elements.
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
    // Lower case here and capitals on the guard, so that both spellings occur in the samples.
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
    // Chosen by varbit 0, with 0xFFFF in the varp's place and no fallback. Varbit 0 covers bits 0
    // to 3 of varp 1, so it can hold 0 to 15, more values than the three entries here.
    switching.transforms = TransformList{0, 0xFFFF, std::nullopt, {2, 3, 0xFFFF}};
    Loc& defaulted = locs[7];
    // The reverse case: varp 2 chooses and there is no varbit, with location 3, the statue, as the
    // fallback. Varp 2 is used as a full 32-bit field, so its value can lie far beyond the two
    // entries.
    defaulted.transforms = TransformList{0xFFFF, 2, std::uint16_t{3}, {0, 1}};
    Loc& fountain = locs[8];
    fountain.models = {{108, 10}};
    // Zero is a real id here: it names the first sequence filled by AddSequences.
    fountain.animationId = 0;
    fountain.contourFlat = true;
    Loc& bell = locs[9];
    bell.models = {{109, 10}};
    bell.ambientSound = LocTypeRecord::AmbientSound{5, 3};
    Loc& stream = locs[10];
    stream.ambientSounds = LocTypeRecord::AmbientSounds{1, 2, 4, {6, 7}};
    stream.nonSolid = true;
    Loc& unfinished = locs[11];
    // SampleModelIds takes this id out of its list, so the location keeps naming a model that the
    // list does not offer.
    unfinished.unshapedModels = {SampleMissingModel};
    Loc& marker = locs[12];
    // One model under two shapes. ModelIdsNamedBy collects into a set, so 111 is listed once.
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
    marker.mapElementId = SampleWaymarkElement;
    marker.noAnimationStart = true;
    marker.actions[4] = "Examine";
    // An integer for param 0 and a text for param 1, in step with the type bytes 'i' and 's' that
    // MakeSamples gives those two parameters.
    marker.params = {{0, 25}, {1, std::string("marker")}};
    // The ids go from 12 to 14. Even reading locs[13] would create a record, and with it a file.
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
    // One second frame for each of the two frames. The step from 0x30000 down to 0x2FFFF changes
    // both 16-bit halves, 3 to 2 and 0 to 0xFFFF, so halves that are stored apart must be joined
    // again in the right pairs.
    wave.secondFrames = std::vector<std::uint32_t>{0x30000, 0x2FFFF};
    SeqTypeRecord& dance = samples.seqTypes[2];
    dance.skeletalId = 7;
    dance.skeletalRange = std::pair<std::uint16_t, std::uint16_t>{0, 30};
    // The three bytes of 0x123456 all differ, so a lost or swapped byte changes the value.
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

// Characters with body and head models, head icons, sequences, a multi-
// character over varp 2 and one with every remaining field.
void AddCharacters(SampleDefinitions& samples) {
    NpcTypeRecord& guard = samples.npcTypes[0];
    guard.name = "Guard";
    guard.modelIds = {{200, 201}};
    guard.headModelIds = {{202}};
    guard.standSequence = 0;
    guard.walkSequence = 0;
    guard.actions[0] = "Talk-to";
    guard.actions[1] = "HIDDEN";
    guard.combatLevel = 21;
    guard.recolours = {{10, 20}};
    // The empty middle slot must survive encoding, or the third icon would move from index 2 to 1.
    // That icon's numbers also need more room than the first one's: 0x12345 exceeds 16 bits and
    // 300 exceeds a byte.
    guard.headIcons = std::vector<std::optional<NpcTypeRecord::HeadIcon>>{
        NpcTypeRecord::HeadIcon{5, 0}, std::nullopt, NpcTypeRecord::HeadIcon{0x12345, 300}};
    NpcTypeRecord& giant = samples.npcTypes[1];
    giant.name = "Giant";
    giant.modelIds = {{203}};
    giant.size = 3;
    giant.widthScale = 200;
    giant.ambient = 20;
    giant.contrast = -4;
    NpcTypeRecord& changing = samples.npcTypes[2];
    // Varp 2 chooses, and character 1, the giant, is the fallback. Neither the giant nor the guard
    // has transforms of its own, so a choice ends after one step.
    changing.transforms = TransformList{0xFFFF, 2, std::uint16_t{1}, {0, 0xFFFF}};
    NpcTypeRecord& dancer = samples.npcTypes[3];
    dancer.name = "Dancer";
    dancer.modelIds = {{204}};
    dancer.turnLeftSequence = 1;
    dancer.turnRightSequence = 2;
    // Apart from 0xFFFF, the sequence ids of this character are 1 to 3, which AddSequences fills.
    dancer.walkSequences = std::array<std::uint16_t, 4>{1, 2, 3, 0xFFFF};
    dancer.category = 5;
    dancer.retextures = {{1, 2}};
    dancer.hiddenOnMinimap = true;
    dancer.heightScale = 64;
    dancer.renderPriority = true;
    dancer.turnSpeed = 64;
    dancer.notInteractable = true;
    dancer.flag109Cleared = true;
    dancer.follower = true;
    dancer.runSequence = 2;
    dancer.runSequences = std::array<std::uint16_t, 4>{2, 2, 2, 2};
    dancer.altSequence = 3;
    dancer.altSequences = std::array<std::uint16_t, 4>{3, 3, 3, 3};
    dancer.params = {{0, 7}};
}

// Coins with stack variants, the three templates, a sword with worn and
// head models and its noted and bought forms, a members' rune and its
// placeholder.
void AddObjects(SampleDefinitions& samples) {
    ObjTypeRecord& coins = samples.objTypes[0];
    coins.name = "Coins";
    coins.modelId = 300;
    coins.stackable = true;
    coins.unitValue = 12;
    // Objects 9 and 10 are filled at the end of this function. The counts rise from 2 to 100.
    coins.countVariants[0] = ObjTypeRecord::CountVariant{9, 2};
    coins.countVariants[1] = ObjTypeRecord::CountVariant{10, 100};
    ObjTypeRecord& note = samples.objTypes[1];
    note.name = "Note";
    note.modelId = 301;
    note.zoom2d = 1000;
    note.xan2d = 512;
    note.yan2d = 100;
    note.zan2d = 7;
    note.offsetX2d = -3;
    note.offsetY2d = 4;
    note.recolours = {{5, 6}};
    ObjTypeRecord& bought = samples.objTypes[2];
    bought.name = "Bought";
    bought.modelId = 302;
    ObjTypeRecord& placeholder = samples.objTypes[3];
    placeholder.name = "Placeholder";
    placeholder.modelId = 303;
    placeholder.stackable = true;
    ObjTypeRecord& sword = samples.objTypes[4];
    sword.name = "Sword";
    sword.iconLabel = "S";
    sword.modelId = 304;
    sword.cost = 500;
    sword.wearSlotA = 3;
    sword.wearSlotB = 5;
    sword.wearSlotC = 9;
    sword.wornA0 = ObjTypeRecord::Worn{305, 6};
    sword.wornModelA1 = 306;
    sword.wornModelA2 = 307;
    sword.wornB0 = ObjTypeRecord::Worn{308, 2};
    sword.wornModelB1 = 309;
    // headModelB1 and wornModelB2 are left out, so the sword also has unset model fields that
    // ModelIdsNamedBy must step over.
    sword.headModelA0 = 310;
    sword.headModelA1 = 311;
    sword.headModelB0 = 312;
    sword.recolours = {{1, 2}, {3, 4}};
    sword.retextures = {{7, 8}};
    sword.groundActions[1] = "hidden";
    sword.inventoryActions[1] = "Wield";
    sword.shiftClickIndex = 1;
    sword.tradeable = true;
    // Negative, where the coins have 12, so the sign has to survive encoding.
    sword.unitValue = -40;
    sword.category = 11;
    sword.resizeX = 100;
    sword.ambient = 5;
    sword.contrast = 2;
    sword.playerGroup = 3;
    sword.params = {{0, 12}, {1, std::string("blade")}};
    // The three derived objects each pair a template with a source: 1 and 4 here (note and sword),
    // 2 and 4 for the bought sword, 3 and 6 for the rune's placeholder. They are given no name or
    // model of their own.
    ObjTypeRecord& notedSword = samples.objTypes[5];
    notedSword.notedTemplateId = 1;
    notedSword.notedId = 4;
    ObjTypeRecord& rune = samples.objTypes[6];
    rune.name = "Rune";
    rune.modelId = 313;
    rune.members = true;
    rune.stackable = true;
    rune.inventoryActions[0] = "Cast";
    ObjTypeRecord& boughtSword = samples.objTypes[7];
    boughtSword.boughtTemplateId = 2;
    boughtSword.boughtId = 4;
    ObjTypeRecord& runePlaceholder = samples.objTypes[8];
    runePlaceholder.placeholderTemplateId = 3;
    runePlaceholder.placeholderId = 6;
    samples.objTypes[9].name = "Coins (some)";
    samples.objTypes[9].modelId = 314;
    samples.objTypes[10].name = "Coins (many)";
    samples.objTypes[10].modelId = 315;
}

// Table 1: an int column, a text column with a default and an (int, long)
// column with a default tuple; four rows, the last without column 2 so it
// reads the table's default.
void AddDatabase(SampleDefinitions& samples) {
    DbTableRecord& table = samples.dbTables[SampleDbTable];
    table.slots = 3;
    // This column gets a type but no default tuple, unlike the two after it.
    table.columns[0].column.typeIds = {DbIntType};
    table.columns[1] = {{{DbTextType}, {{std::string("none")}}}, true};
    // The explicit int64_t gives the second value the 64-bit type that DbLongType calls for, while
    // the plain 5 stays an int for DbIntType.
    table.columns[2] = {{{DbIntType, DbLongType}, {{5, std::int64_t{6}}}}, true};
    // "ash" belongs to rows 0 and 3, so an index over this column has one text that leads to two
    // rows.
    const char* const names[] = {"ash", "birch", "cedar", "ash"};
    for (std::int32_t id = 0; id < 4; ++id) {
        DbRowRecord& row = samples.dbRows[id];
        // The slot count matches the table's even in row 3, where just two of the three columns
        // are filled.
        row.slots = 3;
        row.tableId = SampleDbTable;
        row.columns[0] = {{DbIntType}, {{id * 10}}};
        row.columns[1] = {{DbTextType}, {{std::string(names[id])}}};
        // The id is widened before the shift, as shifting a 32-bit int by 40 is undefined. Row 1
        // gets 1099511627776, which does not fit in 32 bits, and row 0 gets 0.
        if (id != 3) row.columns[2] = {{DbIntType, DbLongType}, {{id, std::int64_t{id} << 40}}};
    }
}

// Underlays 0, 1 and 3 (2 has no file), overlays with a texture, without
// colour and with only a secondary colour; an enum of texts and one of
// integers; two inventories; a struct; world-map elements with a polygon,
// with texts and offsets, and one empty record.
void AddTables(SampleDefinitions& samples) {
    samples.underlays[0].rgb = 0xFF0000;
    samples.underlays[1].rgb = 0x808080;
    samples.underlays[3].rgb = 0x808000;
    // The values are the colour, the texture, a flag and the secondary colour. Zero would be a
    // real colour, so a missing one is nullopt.
    samples.overlays[0] = {0x0000FF, 5, true, std::nullopt};
    samples.overlays[1] = {0xFF00FF, std::nullopt, false, 0x00FF00};
    samples.overlays[2] = {std::nullopt, std::nullopt, true, 0x808000};

    EnumRecord& names = samples.enums[0];
    names.keyType = 'i';
    names.valueType = 's';
    names.defaultString = "unknown";
    // Key 7 stands third, so a key cannot be taken for a position in the list. Keys 3 to 6 have no
    // entry.
    names.textEntries = {{{1, "one"}, {2, "two"}, {7, "seven"}}};
    EnumRecord& numbers = samples.enums[1];
    numbers.keyType = 'i';
    numbers.valueType = 'i';
    numbers.defaultInt = -1;
    numbers.intEntries = {{{10, 100}, {20, 200}}};

    samples.invTypes[0].size = 28;
    samples.invTypes[1].size = 500;
    samples.structs[0].paramBlocks = {{{0, 25}, {1, std::string("struct text")}}};

    MapElementRecord& bank = samples.mapElements[0];
    bank.spriteId = 5;
    bank.name = "Bank";
    bank.textColour = 0xFFFF00;
    bank.flags = 3;
    bank.menuActions[0] = "Look";
    bank.category = 3;
    // One corner has a negative coordinate, -3, so the points must be kept as signed values.
    bank.polygon = MapElementRecord::Polygon{{{10, 10}, {5, 20}, {-3, 4}}, 9, {1, 2}, {0, 1, 2}};
    MapElementRecord& label = samples.mapElements[1];
    label.name = "Market";
    label.textSize = 2;
    label.offset = std::pair<std::int16_t, std::int16_t>{-2, 3};
    label.opcode29Value = 0;
    label.opcode30Value = 2;
    // 0x12345 is 74565, too large for 16 bits, while the bank's sprite id 5 fits in a byte.
    label.spriteId = 0x12345;
    // The assignment creates the record, so element 2 gets a file although nothing in it is set.
    samples.mapElements[2] = {};
    // The world map's icon of the marker location: shown on the world map
    // only (flags unset), a small label under it.
    MapElementRecord& waymark = samples.mapElements[SampleWaymarkElement];
    waymark.spriteId = 101;
    waymark.name = "Waymark";
    waymark.textColour = 0xFFFFFF;
    waymark.textSize = 0;
}

// Body kits with one and two models, head models (one by opcode 62), an
// unused opcode, a kit the designer skips and one whose model is missing.
void AddIdentKits(SampleDefinitions& samples) {
    IdentKitRecord& hair = samples.identKits[0];
    hair.bodyPart = 0;
    hair.models = std::vector<std::uint16_t>{500};
    hair.recolours = {{10, 20}};
    hair.headModels[0] = 501;
    IdentKitRecord& torso = samples.identKits[1];
    torso.bodyPart = 1;
    torso.models = std::vector<std::uint16_t>{502, 503};
    torso.recolours = {{1, 2}, {2, 3}};
    torso.retextures = {{4, 5}};
    // Slots 0 and 1 stay empty, so head models are not packed from the front and each slot must be
    // tested by itself.
    torso.headModels[2] = 504;
    torso.unused[2] = 0x1234;
    IdentKitRecord& legs = samples.identKits[2];
    legs.bodyPart = 7;
    legs.models = std::vector<std::uint16_t>{505};
    legs.nonSelectable = true;
    samples.identKits[3].models = std::vector<std::uint16_t>{SampleMissingModel};
}

// Spot animations: animated, scaled, turned and lit; unturned by 45
// degrees; a quarter turn with a texture; one whose model is missing.
void AddSpotAnims(SampleDefinitions& samples) {
    SpotAnimRecord& burst = samples.spotAnims[0];
    burst.modelId = 600;
    burst.sequenceId = 0;
    burst.scaleY = 64;
    burst.rotation = 270;
    burst.ambient = 10;
    burst.contrast = 20;
    burst.recolours = {{1, 2}};
    samples.spotAnims[1].modelId = 601;
    samples.spotAnims[1].rotation = 45;
    SpotAnimRecord& splash = samples.spotAnims[2];
    splash.modelId = 602;
    splash.rotation = 90;
    splash.scaleXZ = 200;
    splash.retextures = {{3, 4}};
    samples.spotAnims[3].modelId = SampleMissingModel;
}

// Hitsplats with every field, a multi-hitsplat over varp 2 and one with a
// fallback over varbit 0; health bars with sprites, with the stored-only
// values, and with nothing set.
void AddHitsplatsAndHealthBars(SampleDefinitions& samples) {
    HitsplatRecord& damage = samples.hitsplats[0];
    damage.fontId = 2;
    damage.textColour = 0xFF0000;
    damage.firstSpriteId = 40;
    // The third sprite is set before the second, but the ids still run 40 to 43 from first to
    // fourth.
    damage.thirdSpriteId = 42;
    damage.secondSpriteId = 41;
    damage.fourthSpriteId = 43;
    damage.moveX = -10;
    damage.text = "%1";
    damage.duration = 80;
    damage.moveY = 20;
    damage.extraValue = 5;
    damage.textOffsetY = -3;
    damage.fadeStart = 40;
    // Varp 2 chooses between hitsplats 0 and 2, with no fallback. Both are plain hitsplats, so a
    // choice does not lead to another list.
    samples.hitsplats[1].subTypes = TransformList{0xFFFF, 2, std::nullopt, {0, 2}};
    HitsplatRecord& heal = samples.hitsplats[2];
    heal.fontId = -1;
    heal.firstSpriteId = 0x12345;
    // The mark occurs twice, so replacing just the first one would leave the other in the text.
    heal.text = "%1/%1";
    heal.fadeFromStart = true;
    samples.hitsplats[3].subTypes = TransformList{0, 0xFFFF, std::uint16_t{2}, {0, 0xFFFF}};

    HealthBarRecord& bar = samples.healthBars[0];
    bar.order = 1;
    bar.priority = 3;
    bar.duration = 100;
    bar.frontSpriteId = 44;
    bar.backSpriteId = 45;
    bar.fadeStart = 50;
    bar.width = 40;
    bar.inset = 2;
    HealthBarRecord& stored = samples.healthBars[1];
    stored.opcode1Value = 7;
    stored.fadeFromStart = true;
    stored.opcode6Value = 9;
    // These two ids are edge values: -1, and 0x7FFF, the largest signed 16-bit number.
    stored.frontSpriteId = -1;
    stored.backSpriteId = 0x7FFF;
    samples.healthBars[2] = {};
}

// Fills one object through the Add helpers, then sets the small types directly. The helpers can
// run in any order, since no two write to the same map and they name each other's records by
// number alone.
SampleDefinitions MakeSamples() {
    SampleDefinitions samples;
    AddLocations(samples);
    AddCharacters(samples);
    AddObjects(samples);
    AddSequences(samples);
    AddDatabase(samples);
    AddTables(samples);
    AddIdentKits(samples);
    AddSpotAnims(samples);
    AddHitsplatsAndHealthBars(samples);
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
    // Above 0x7F, so it must be treated as unsigned: a signed byte would hold -128.
    euro.typeByte = 0x80;
    euro.defaultString = "caf\u00e9";
    samples.paramTypes[4] = {};

    // Varp 1 holds three fields; varp 2 is one 32-bit field; varp 3 a
    // 31-bit one; the last varp's top half.
    samples.varBits[0] = {VarBitRecord::Range{1, 0, 3}};
    // Both ends of a range count, so 4 to 4 is a single bit. The three fields of varp 1 take bits
    // 0 to 3, 4, and 5 to 12. They touch without overlapping, and moving one bound would make two
    // of them share bits.
    samples.varBits[1] = {VarBitRecord::Range{1, 4, 4}};
    samples.varBits[2] = {VarBitRecord::Range{1, 5, 12}};
    // The full width is an edge case for masks: 1 shifted left by 32 is undefined in 32-bit
    // arithmetic.
    samples.varBits[3] = {VarBitRecord::Range{2, 0, 31}};
    samples.varBits[4] = {VarBitRecord::Range{3, 0, 30}};
    // The field includes bit 31, the sign bit of a signed 32-bit varp, so a plain right shift of a
    // negative value would bring in copies of the sign.
    samples.varBits[5] = {VarBitRecord::Range{3999, 16, 31}};

    // A count and not a map: EncodeConfigFiles turns it into files 0, 1 and 2 of group 15.
    samples.transientTexts = 3;

    // Ids 0 to 9 with 7 missing: ten slots, one without a definition.
    for (std::int32_t id = 0; id < 10; ++id) {
        if (id != 7) samples.varPlayers[id] = {};
    }
    // Must follow the loop, which assigns a fresh record to each id and would wipe these codes.
    samples.varPlayers[1].clientCode = 4;
    samples.varPlayers[3].clientCode = 17;

    // The flagged ids 1 and 4 have unflagged neighbours on both sides, so a reading that is off by
    // one id gives a different answer.
    for (std::int32_t id = 0; id < 6; ++id) samples.varClients[id] = {id == 1 || id == 4};
    for (std::int32_t id = 0; id < 3; ++id) samples.varClientStrings[id] = {id == 2};
    // Typed variables: an int and a text.
    samples.typedVars[1] = {1, 0, {}};
    samples.typedVars[2] = {1, 36, {}};
    return samples;
}

// Encodes each record of a map into one file of the group. The map is walked in ascending key
// order, so the files come out sorted by id, and an id without a record gives no file: location 14
// follows 12 directly. An empty map adds nothing.
template <class Record, class Encode>
void Append(std::vector<ConfigFile>& files, std::int32_t group,
            const std::map<std::int32_t, Record>& records, Encode encode) {
    for (const auto& [id, record] : records) files.push_back({group, id, encode(record)});
}

}  // namespace

// The samples are built on the first call, once even if several threads call together, and the
// reference stays good until the program ends its statics. A test that needs a variation must copy
// them, change the copy and pass it to EncodeConfigFiles.
const SampleDefinitions& SampleConfigDefinitions() {
    static const SampleDefinitions samples = MakeSamples();
    return samples;
}

// Encodes anew on each call, so a caller may alter the returned files without touching the shared
// samples.
std::vector<ConfigFile> SampleConfigFiles() {
    return EncodeConfigFiles(SampleConfigDefinitions());
}

// Group numbers rise down the function and Append sorts by id, so the list is ordered by group,
// then file. Keep a new group in its numeric place to preserve that. The group is a plain integer,
// so a wrong one beside an encoder would still compile.
std::vector<ConfigFile> EncodeConfigFiles(const SampleDefinitions& samples) {
    std::vector<ConfigFile> files;
    Append(files, 1, samples.underlays, EncodeFloorUnderlay);
    Append(files, 3, samples.identKits, EncodeIdentKit);
    Append(files, 4, samples.overlays, EncodeFloorOverlay);
    Append(files, 5, samples.invTypes, EncodeInv);
    Append(files, 6, samples.locTypes, EncodeLocType);
    Append(files, 8, samples.enums, EncodeEnum);
    Append(files, 9, samples.npcTypes, EncodeNpcType);
    Append(files, 10, samples.objTypes, EncodeObjType);
    Append(files, 11, samples.paramTypes, EncodeParamType);
    Append(files, 12, samples.seqTypes, EncodeSeqType);
    Append(files, 13, samples.spotAnims, EncodeSpotAnim);
    Append(files, 14, samples.varBits, EncodeVarBit);
    // There is no record to encode for these, so each file is a single zero byte. A count of 0
    // gives no files.
    for (std::uint32_t id = 0; id < samples.transientTexts; ++id)
        files.push_back({15, static_cast<std::int32_t>(id), {0}});
    Append(files, 16, samples.varPlayers, EncodeVarPlayer);
    Append(files, 19, samples.varClients, EncodeVarClient);
    Append(files, 32, samples.hitsplats, EncodeHitsplat);
    Append(files, 33, samples.healthBars, EncodeHealthBar);
    Append(files, 34, samples.structs, EncodeStruct);
    Append(files, 35, samples.mapElements, EncodeMapElement);
    // Shares its encoder with group 19, so a change to EncodeVarClient alters both groups.
    Append(files, 37, samples.varClientStrings, EncodeVarClient);
    Append(files, 38, samples.dbRows, EncodeDbRow);
    Append(files, 39, samples.dbTables, EncodeDbTable);
    Append(files, 40, samples.typedVars, EncodeTypedVar);
    return files;
}

// Here a file's group is the table's id, not a config group. The result must be kept apart from
// SampleConfigFiles, where table 1 would fall in with the underlays of group 1.
std::vector<ConfigFile> SampleDbIndexFiles() {
    std::vector<ConfigFile> files;
    for (const auto& [table, record] : SampleConfigDefinitions().dbTables) {
        const auto indexes =
            BuildDbIndexes(SampleConfigDefinitions().dbRows, static_cast<std::uint32_t>(table));
        // The key that BuildDbIndexes gives an index becomes its file id within the table's group.
        for (const auto& [file, index] : indexes)
            files.push_back({table, file, EncodeDbIndex(index)});
    }
    return files;
}

// Gives the models that the samples name, less the one that location 11, identity kit 3 and spot
// animation 3 use to show a missing model. Erasing keeps the rest in ascending order.
std::vector<std::int32_t> SampleModelIds() {
    std::vector<std::int32_t> ids = ModelIdsNamedBy(SampleConfigDefinitions());
    std::erase(ids, SampleMissingModel);
    return ids;
}

// Collects into a set, so the ids come out ascending and without repeats. A model field added to
// one of these records must be added here too, or its id is left out of the list. Transforms,
// stack variants and templates need no step, because they name other records, whose own models are
// gathered when the loop reaches them.
std::vector<std::int32_t> ModelIdsNamedBy(const SampleDefinitions& definitions) {
    std::set<std::int32_t> ids;
    for (const auto& [id, loc] : definitions.locTypes) {
        // The list can be unset, as in a location that has just transforms, so it is tested before
        // it is dereferenced.
        if (loc.models)
            for (const auto& model : *loc.models) ids.insert(model.id);
        if (loc.unshapedModels) ids.insert(loc.unshapedModels->begin(), loc.unshapedModels->end());
    }
    for (const auto& [id, npc] : definitions.npcTypes) {
        if (npc.modelIds) ids.insert(npc.modelIds->begin(), npc.modelIds->end());
        if (npc.headModelIds) ids.insert(npc.headModelIds->begin(), npc.headModelIds->end());
    }
    for (const auto& [id, obj] : definitions.objTypes) {
        // The braces form an initializer_list, which requires all these fields to have the same
        // optional type. wornA0 and wornB0 carry a second value beside the model, so they are
        // handled separately below.
        for (const auto& model : {obj.modelId, obj.wornModelA1, obj.wornModelA2, obj.wornModelB1,
                                  obj.wornModelB2, obj.headModelA0, obj.headModelA1,
                                  obj.headModelB0, obj.headModelB1})
            if (model) ids.insert(*model);
        if (obj.wornA0) ids.insert(obj.wornA0->model);
        if (obj.wornB0) ids.insert(obj.wornB0->model);
    }
    for (const auto& [id, kit] : definitions.identKits) {
        if (kit.models) ids.insert(kit.models->begin(), kit.models->end());
        for (const auto& model : kit.headModels)
            if (model) ids.insert(*model);
    }
    for (const auto& [id, spot] : definitions.spotAnims)
        if (spot.modelId) ids.insert(*spot.modelId);
    // The set's iterators select the vector's range constructor. With no models found, the result
    // is an empty vector.
    return {ids.begin(), ids.end()};
}

}  // namespace mrth::test
