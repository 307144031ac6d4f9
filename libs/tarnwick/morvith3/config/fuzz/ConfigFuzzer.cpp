// Hostile definition records through the decoders, then the reads that
// follow a decode: variable bits over the varps, and parameter lookups. The
// first byte selects the record type, as the builder's seeds are laid out:
//   0: parameter definition; 1: variable bit; 2: player variable;
//   3: client variable; 4: client list; 5: an opcode 249 payload;
//   6: location, then its model builders; 7: sequence, then its animate
//   operations; 8: character, then its models and head icons; 9: object
//   (templates resolved in a small archive), then its models; 10: an object
//   customisation (object id, then the appearance bytes); 11: identity kit,
//   then its models; 12: spot animation, then its models at a few frames;
//   13: hitsplat, then its texts, sub types, sprites and font; 14: health
//   bar, then its sprites; 15: a value type list; 16: a type list, then its
//   values; 17: a database table; 18: a database row; 19: a database index
//   file, then lookups of keys of every type; 20: an enum, then its lookups
//   with its own and other types and keys from the record; 21: an
//   inventory; 22: a struct, then its parameters; 23, 24: a floor underlay
//   or overlay with its colours converted; 25: a world-map element with its
//   bounds. Models, animations, sprites and fonts come from recording fakes;
//   the value codecs and value types are published once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigFuzzSeeds.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "pixrecorder/RecordingSpriteLoader.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbIndex.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/config/EnumType.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/InvType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/config/NpcHeadIconOverrides.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/config/StructType.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarClientType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace {

using namespace mrth::tarnwick;

// Builds a T under the fixed id 7. The refused flag is dropped: callers dereference the result
// without a null check and exercise it whether or not the record was refused.
template <class T>
std::shared_ptr<T> Build(Buffer& record) {
    bool refused = false;
    return buildDefinition<T>(7, &record, refused);
}

// The lookups run whatever decode returned. Each key is asked as an int and as a string, so a
// present key also meets the getter for the other type.
void ReadParams(Buffer& record) {
    ParamMap params;
    (void)params.decode(record);
    for (const std::int32_t key : {0, 1, 5, 0xFFFFFF}) {
        (void)params.getInt(key, -1);
        (void)params.getString(key, "default");
    }
}

// Models 0 to 15 and 100 to 115 exist; frame sets 0 to 3 and skeletal
// animations 0 to 7 load.
// Objects 0 (two colours), 1 (three colours, a template of itself) and 2
// (a bought form of 0 by template 1) for the template steps and the
// customisations.
std::vector<mrth::test::ConfigFile> Objects() {
    mrth::test::ObjTypeRecord two;
    two.recolours = {{1, 2}, {3, 4}};
    two.retextures = {{5, 6}, {7, 8}};
    mrth::test::ObjTypeRecord three;
    three.recolours = {{1, 2}, {3, 4}, {5, 6}};
    // The noted template of object 1 is object 1 itself, so resolving it has to end although the
    // chain leads back to its start.
    three.notedTemplateId = 1;
    three.notedId = 0;
    mrth::test::ObjTypeRecord bought;
    bought.boughtTemplateId = 1;
    bought.boughtId = 0;
    return {{ConfigGroups::Obj, 0, mrth::test::EncodeObjType(two)},
            {ConfigGroups::Obj, 1, mrth::test::EncodeObjType(three)},
            {ConfigGroups::Obj, 2, mrth::test::EncodeObjType(bought)}};
}

// ModelIds is static because the constructor's initialiser list calls it before any member has
// been built.
struct ModelWorld {
    ModelWorld() : models(mrth::test::ModelFiles(ModelIds())), objects(Objects()) {}
    static std::vector<std::int32_t> ModelIds() {
        std::vector<std::int32_t> ids;
        for (std::int32_t id = 0; id < 16; ++id) {
            ids.push_back(id);
            ids.push_back(100 + id);
        }
        return ids;
    }
    mrth::test::InMemoryConfigArchive models;
    mrth::test::InMemoryConfigArchive objects;
};

// Built on the first call and kept for the life of the process, so inputs share the archives and
// the pointers given to the type getters stay valid after each builder returns.
ModelWorld& World() {
    static ModelWorld world;
    return world;
}

// Ids differ so that a record can reach both answers: sets 0 and 2 have true as their third flag,
// 1 and 3 false; animations 0 to 5 get true as the last argument, 6 and 7 false.
void Populate(mrth::test::RecordingModelOperations& recorder) {
    for (std::int32_t id = 0; id < 4; ++id) recorder.addFrameSet(id, {false, true, id % 2 == 0});
    for (std::int32_t id = 0; id < 8; ++id) recorder.addSkeletalAnimation(id, id % 2 == 0, id < 6);
}

// The model builders share this order: install the recorder, set the archives, then build the
// definition. The scope is destroyed before the recorder it refers to. The archive pointers have
// no such scope, so they are cleared by hand at the end.
void BuildLocModels(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    Populate(recorder);
    mrth::test::ScopedModelOperations scope(recorder);
    setLocTypeArchives(nullptr, &World().models.archive(), false);
    setSeqTypeArchives(nullptr, nullptr, nullptr);
    const auto loc = Build<LocType>(record);
    (void)loc->resolveMultiLoc();
    (void)loc->resolveMultiLocAt(0);
    (void)loc->hasAmbientSound();
    (void)loc->areModelsReady();
    const auto sequence = getSeqType(0);
    // Four shapes by eight rotations give 32 rounds of three model calls. The readiness answer
    // does not gate them, so they also run when models are absent.
    for (const std::int32_t shape : {0, 4, 10, 22}) {
        (void)loc->isModelReady(shape);
        for (std::int32_t rotation = 0; rotation < 8; ++rotation) {
            (void)loc->buildModel(shape, rotation, 0, 64, 0, 64);
            (void)loc->getModel(shape, rotation, 0, 64, 0, 64);
            (void)loc->getAnimatedModel(shape, rotation, 0, 64, 0, 64, sequence.get(), 0);
        }
    }
    setLocTypeArchives(nullptr, nullptr, false);
}

void AnimateSequence(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    Populate(recorder);
    mrth::test::ScopedModelOperations scope(recorder);
    setSeqTypeArchives(nullptr, nullptr, nullptr);
    const auto sequence = Build<SeqType>(record);
    const SeqType plain;
    const Model model;
    // -1 lies before the first frame and 65535 is the largest 16-bit value; nothing here checks
    // them against the sequence's length, so the operations have to.
    for (const std::int32_t frame : {-1, 0, 1, 2, 65535}) {
        (void)sequence->animateModel(model, frame);
        (void)sequence->animateModelOriented(model, frame, frame);
        (void)sequence->animateSpotAnimModel(model, frame);
        (void)sequence->animateModelTwoFrames(model, frame);
        // Pairs the decoded sequence with itself, then with a default one on either side: 5 frames
        // by 3 others by 3 calls make 45 masked calls.
        for (const std::int32_t other : {-1, 0, 1}) {
            (void)sequence->animateMaskedModel(model, frame, *sequence, other);
            (void)sequence->animateMaskedModel(model, frame, plain, other);
            (void)plain.animateMaskedModel(model, other, *sequence, frame);
        }
    }
    setSeqTypeArchives(nullptr, nullptr, nullptr);
}

void BuildNpcModels(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    Populate(recorder);
    mrth::test::ScopedModelOperations scope(recorder);
    setNpcTypeArchives(nullptr, &World().models.archive());
    setSeqTypeArchives(nullptr, nullptr, nullptr);
    const auto npc = Build<NpcType>(record);
    (void)npc->resolveMultiNpc();
    (void)npc->resolveMultiNpcAt(1);
    (void)npc->isTransformVisible();
    (void)npc->getHeadIconArchive(2);
    NpcHeadIconOverrides icons(*npc);
    icons.set(9, 1, 1);
    const auto sequence = getSeqType(0);
    // Of these model ids only 1 is in the archive, which holds 0 to 15 and 100 to 115. The single
    // recolour target meets however many recolours the record declares, so the two counts need not
    // agree.
    ModelOverride override;
    override.m_id = -3;
    override.m_modelIds = {1, -1, 200};
    override.m_recolourTo = {9};
    const ModelOverride* const choices[] = {nullptr, &override};
    for (const ModelOverride* chosen : choices) {
        (void)npc->getModel(sequence.get(), 0, sequence.get(), 1, chosen);
        (void)npc->getModel(nullptr, 0, sequence.get(), 1, chosen);
        (void)npc->getModel(nullptr, 0, nullptr, 0, chosen);
        (void)npc->getHeadModel(chosen);
    }
    setNpcTypeArchives(nullptr, nullptr);
}

void BuildObjModels(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    mrth::test::ScopedModelOperations scope(recorder);
    for (const bool members : {false, true}) {
        setObjTypeContext(&World().objects.archive(), &World().models.archive(), members);
        // The same bytes are built once for each members value. Without the rewind the second pass
        // would start where the first stopped reading.
        record.setPosition(0);
        const auto obj = Build<ObjType>(record);
        for (const std::int32_t count : {0, 1, 2, 1000, 0x7FFFFFFF}) {
            (void)obj->getModel(count);
            (void)obj->getLitModel(count);
        }
        // The readiness call for a body gates the build for that same body, so getWornModel and
        // getHeadModel run only after a yes.
        for (const std::int32_t body : {-1, 0, 1, 2}) {
            if (obj->isWornModelReady(body)) (void)obj->getWornModel(body);
            if (obj->isHeadModelReady(body)) (void)obj->getHeadModel(body);
        }
        (void)obj->getShiftClickIndex();
    }
    setObjTypeContext(nullptr, nullptr, false);
}

// The first byte picks the object and the rest is the customisation. The remainder by 4 gives 0 to
// 3 while the archive holds 0 to 2, so a byte of 7 picks object 3, which has no record.
void Customise(Buffer& record) {
    setObjTypeContext(&World().objects.archive(), nullptr, true);
    const std::int32_t object = record.readUnsignedByte() % 4;
    (void)decodeObjTypeCustomisation(object, record);
    setObjTypeContext(nullptr, nullptr, false);
}

// Every value read back: hashed, copied and written again.
void Exercise(const std::vector<TypedValue>& values) {
    auto out = SharedBuffer::create(64);
    for (const TypedValue& value : values) {
        const TypedValue copy = value;
        (void)copy.hash();
        // Each value overwrites the last one from the start, so the 64 bytes need to hold one
        // value and not the whole list.
        out->setPosition(0);
        // A value can come without a codec; it is then only copied and hashed.
        if (copy.codec() != nullptr) copy.codec()->writeStored(copy, *out);
    }
}

// The values follow the type list in the same buffer and are read from where the list ended. A
// refusal at either step means nothing is exercised.
void ReadValues(Buffer& record) {
    ValueTypeList types;
    if (!readValueTypeList(record, types)) return;
    std::vector<TypedValue> values;
    if (readTypedValues(record, types, values)) Exercise(values);
}

void ReadTable(Buffer& record) {
    const auto table = Build<DbTableType>(record);
    // The range is fixed whatever the record declares, so getColumn also has to answer for -1 and
    // for undeclared columns; getDefault is asked only after hasDefault.
    for (std::int32_t column = -1; column <= 128; ++column) {
        (void)table->getColumn(column).size();
        if (table->hasDefault(column)) Exercise(table->getDefault(column));
    }
}

void ReadRow(Buffer& record) {
    const std::shared_ptr<const DbRowType> row = Build<DbRowType>(record);
    // An index reference has eight bits for the column, 0 to 255, so this covers them all and one
    // beyond at each end. resolveDbField runs even where the row has no values.
    for (std::int32_t column = -1; column <= 256; ++column) {
        if (row->hasValues(column)) Exercise(row->getColumn(column));
        (void)resolveDbField(row, column);
    }
}

void FindKeys(Buffer& record) {
    DbIndex index;
    (void)index.decode(record);
    // Ints, a long, texts, a position and an untyped value, so each map is also asked by types
    // that are not its own.
    const TypedValue keys[] = {TypedValue(0),
                               TypedValue(5),
                               TypedValue(std::int64_t{1} << 40),
                               TypedValue(std::string_view("ash")),
                               TypedValue(std::string_view()),
                               TypedValue(ValuePosition{1, 2.0f, 3.0f, 4.0f}),
                               TypedValue()};
    const auto fields = static_cast<std::int32_t>(index.fields().size());
    // With two maps the fields asked are -1, 0, 1 and 2: the real ones, a negative one and one
    // past the end.
    for (const TypedValue& key : keys)
        for (std::int32_t field = -1; field <= fields; ++field) (void)index.find(key, field).size();
}

void LookUpEnum(Buffer& record) {
    const auto table = Build<EnumType>(record);
    std::vector<std::int32_t> keys{0, -1, 7};
    keys.insert(keys.end(), table->m_keys.begin(), table->m_keys.end());
    // Serves as both key type and value type, so each key is looked up under 25 pairs, among them
    // the pair the enum declares. The other pairs test mismatched types.
    const std::uint16_t types[] = {0, 'i', 's', table->m_keyType, table->m_valueType};
    for (const std::int32_t key : keys) {
        (void)table->lookupString(key);
        for (const std::uint16_t keyType : types)
            for (const std::uint16_t valueType : types)
                (void)table->lookup(keyType, valueType, key);
    }
    (void)table->getCount();
}

void ReadStruct(Buffer& record) {
    const auto bundle = Build<StructType>(record);
    for (const std::int32_t key : {0, 1, 5, 0xFFFFFF}) {
        (void)bundle->getIntParam(key, -1);
        (void)bundle->getStringParam(key, "default");
    }
}

// As a table load builds each record: decoded while bytes are left, then
// post-processed.
template <class T>
void LoadTableRecord(Buffer& record) {
    // The decode result is dropped, so postProcess also runs on what a refused record left behind
    // and has to cope with fields that were not set.
    T object;
    (void)decodeRecord(object, record);
    object.postProcess(true);
}

// The readiness answers are dropped here, unlike in BuildObjModels, so the model getters
// themselves meet kits whose models are not in the archive.
void BuildKitModels(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    mrth::test::ScopedModelOperations scope(recorder);
    setIdentKitTypeArchives(nullptr, &World().models.archive());
    const auto kit = Build<IdentKitType>(record);
    (void)kit->isModelReady();
    (void)kit->isHeadModelReady();
    (void)kit->getModel();
    (void)kit->getHeadModel();
    setIdentKitTypeArchives(nullptr, nullptr);
}

void BuildSpotModels(Buffer& record) {
    mrth::test::RecordingModelOperations recorder;
    Populate(recorder);
    mrth::test::ScopedModelOperations scope(recorder);
    setSpotAnimTypeArchives(nullptr, &World().models.archive());
    setSeqTypeArchives(nullptr, nullptr, nullptr);
    const auto spot = Build<SpotAnimType>(record);
    for (const std::int32_t frame : {-1, 0, 1, 65535}) (void)spot->getModel(frame);
    setSpotAnimTypeArchives(nullptr, nullptr);
}

// Sprites 0 to 63 and fonts 0 to 3 load; the archive only has to be there.
void Populate(mrth::test::RecordingSpriteLoader& loader) {
    // A record may name other groups too; 64 and above are then sprites that this loader was not
    // given.
    for (std::int32_t group = 0; group < 64; ++group) loader.addSprite(group);
    for (std::int32_t group = 0; group < 4; ++group) loader.addFont(group);
}

void ReadHitsplat(Buffer& record) {
    mrth::test::RecordingSpriteLoader loader;
    Populate(loader);
    mrth::test::ScopedSpriteLoader scope(loader);
    Archive& any = World().models.archive();
    setHitsplatTypeArchives(nullptr, &any, &any);
    const auto hitsplat = Build<HitsplatType>(record);
    // Both ends of the 32-bit range are here. The least int has no positive counterpart, so code
    // that negated it to print its digits would overflow.
    for (const std::int32_t amount :
         {0, 1, 12, -5, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)})
        (void)hitsplat->getText(amount);
    for (const std::int32_t value : {-1, 0, 1, 2, 255}) {
        // Fills the whole array, so the value is found whichever varp the record names. With -1
        // all 32 bits are set, so a variable bit over any range reads all ones.
        varps().fill(value);
        (void)hitsplat->resolve();
    }
    // The array is process-wide, so the last fill would otherwise still be there for later inputs.
    varps().fill(0);
    (void)hitsplat->getFirstSprite();
    (void)hitsplat->getSecondSprite();
    (void)hitsplat->getThirdSprite();
    (void)hitsplat->getFourthSprite();
    (void)hitsplat->getFont();
    setHitsplatTypeArchives(nullptr, nullptr, nullptr);
}

// The definition file as id 0 of the typed variables' group, then the
// packet's value read by its type, as the typed-variable packets do.
void ReadTypedVar(Buffer& record) {
    // The layout is the definition's length, the definition, then the value: for {2, a, b, c, d}
    // the definition is a, b and the value is c, d.
    const std::uint64_t length = record.readUnsignedByte();
    // An overrun means there was no length byte; a length above what remains would make the copy
    // below read past the record.
    if (record.hasOverrun() || length > record.remaining()) return;
    std::vector<std::uint8_t> definition(length);
    // An empty vector may give a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (length > 0) std::memcpy(definition.data(), record.data() + record.position(), length);
    // The copy used the raw pointer and left the position alone, so it is moved on here; what
    // remains is the value.
    record.setPosition(record.position() + length);
    mrth::test::InMemoryArchive archive({{ConfigGroups::TypedVariable, 0, definition}}, 2,
                                        ArchiveOptions{});
    (void)archive.archive().requestAll();
    TypedVarDefinitions definitions(&archive.archive(), ConfigGroups::TypedVariable);
    // The packet: id 0, then the rest of the record as its value.
    Buffer packet(record.remaining() + 2);
    packet.writeShort(0);
    if (record.remaining() > 0)
        packet.appendBytes(record.data() + record.position(), record.remaining());
    // The length is taken before the rewind, while the position still marks the end of what was
    // written: two bytes of id, then the value.
    packet.setDataLength(packet.position());
    packet.setPosition(0);
    const TypedVarDefinitions::Result value = definitions.readValue(packet);
    // The packet names id 0, so a result may carry that or -1. The trap turns any other id into a
    // crash the fuzzer reports.
    if (value.id != -1 && value.id != 0) __builtin_trap();
    (void)definitions.load(1);
}

void ReadHealthBar(Buffer& record) {
    mrth::test::RecordingSpriteLoader loader;
    Populate(loader);
    mrth::test::ScopedSpriteLoader scope(loader);
    setHealthBarTypeArchives(nullptr, &World().models.archive());
    const auto bar = Build<HealthBarType>(record);
    (void)bar->getFrontSprite();
    (void)bar->getBackSprite();
    setHealthBarTypeArchives(nullptr, nullptr);
}

}  // namespace

// libFuzzer calls this many times in one process, which is why the codecs are published once and
// the builders clear the archives they set. The first byte selects a case and the rest is its
// record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // There is no byte to select by, and size - 1 below would wrap round to the largest size.
    if (size == 0) return 0;
    // The initialiser of a static local runs on the first call only, before any record is decoded.
    // Codecs are published before the defaults.
    static const bool s_published = [] {
        initVarTypeCodecs();
        initVarTypeDefaults();
        return true;
    }();
    (void)s_published;
    // Exactly the record's bytes, so any read past them is a fault.
    auto record = SharedBuffer::create(size - 1);
    // An input of one byte is a case with an empty record, which has nothing to copy.
    if (size > 1) std::memcpy(record->data(), data + 1, size - 1);
    record->setPosition(0);
    using Target = mrth::test::ConfigFuzzTarget;
    switch (static_cast<Target>(data[0] % mrth::test::ConfigFuzzTargets)) {
        case Target::ParamType:
            (void)Build<ParamType>(*record)->isString();
            break;
        case Target::VarBit: {
            const auto bits = Build<VarBitType>(*record);
            // -1 and 0x7FFFFFFF do not fit a narrow range of bits, so writeVarbit meets values out
            // of range too. The range comes from the record, so no result is compared.
            for (const std::int32_t value : {0, 1, -1, 0x7FFFFFFF}) {
                writeVarbit(*bits, value);
                (void)readVarbit(*bits);
            }
            break;
        }
        case Target::VarPlayer:
            (void)Build<VarPlayerType>(*record);
            break;
        case Target::VarClient:
            (void)Build<VarClientType>(*record);
            break;
        case Target::VarClientString:
            (void)Build<VarClientStringType>(*record);
            break;
        case Target::Params:
            ReadParams(*record);
            break;
        case Target::LocType:
            BuildLocModels(*record);
            break;
        case Target::SeqType:
            AnimateSequence(*record);
            break;
        case Target::NpcType:
            BuildNpcModels(*record);
            break;
        case Target::ObjType:
            BuildObjModels(*record);
            break;
        case Target::ObjCustomisation:
            Customise(*record);
            break;
        case Target::IdentKit:
            BuildKitModels(*record);
            break;
        case Target::SpotAnim:
            BuildSpotModels(*record);
            break;
        case Target::Hitsplat:
            ReadHitsplat(*record);
            break;
        case Target::HealthBar:
            ReadHealthBar(*record);
            break;
        case Target::ValueTypes: {
            ValueTypeList types;
            (void)readValueTypeList(*record, types);
            break;
        }
        case Target::TypedValues:
            ReadValues(*record);
            break;
        case Target::DbTable:
            ReadTable(*record);
            break;
        case Target::DbRow:
            ReadRow(*record);
            break;
        case Target::DbIndex:
            FindKeys(*record);
            break;
        case Target::Enum:
            LookUpEnum(*record);
            break;
        case Target::Inv:
            (void)Build<InvType>(*record);
            break;
        case Target::Struct:
            ReadStruct(*record);
            break;
        case Target::FloorUnderlay:
            LoadTableRecord<FloorUnderlayType>(*record);
            break;
        case Target::FloorOverlay:
            LoadTableRecord<FloorOverlayType>(*record);
            break;
        case Target::TypedVarDefinition:
            ReadTypedVar(*record);
            break;
        case Target::MapElement:
            LoadTableRecord<MapElementType>(*record);
            break;
    }
    return 0;
}
