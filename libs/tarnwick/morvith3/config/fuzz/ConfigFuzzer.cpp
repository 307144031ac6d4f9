// Hostile definition records through the decoders, then the reads that
// follow a decode: variable bits over the varps, and parameter lookups. The
// first byte selects the record type, as the builder's seeds are laid out:
//   0: parameter definition; 1: variable bit; 2: player variable;
//   3: client variable; 4: client list; 5: an opcode 249 payload;
//   6: location, then its model builders; 7: sequence, then its animate
//   operations. Models and animations come from a recording fake.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cachebuilder/ConfigArchive.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarClientType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"

namespace {

using namespace mrth::tarnwick;

template <class T>
std::shared_ptr<T> Build(Buffer& record) {
    bool refused = false;
    return buildDefinition<T>(7, &record, refused);
}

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
struct ModelWorld {
    ModelWorld() : models(mrth::test::ModelFiles(ModelIds())) {}
    static std::vector<std::int32_t> ModelIds() {
        std::vector<std::int32_t> ids;
        for (std::int32_t id = 0; id < 16; ++id) {
            ids.push_back(id);
            ids.push_back(100 + id);
        }
        return ids;
    }
    mrth::test::InMemoryConfigArchive models;
};

ModelWorld& World() {
    static ModelWorld world;
    return world;
}

void Populate(mrth::test::RecordingModelOperations& recorder) {
    for (std::int32_t id = 0; id < 4; ++id) recorder.addFrameSet(id, {false, true, id % 2 == 0});
    for (std::int32_t id = 0; id < 8; ++id) recorder.addSkeletalAnimation(id, id % 2 == 0, id < 6);
}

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
    for (const std::int32_t frame : {-1, 0, 1, 2, 65535}) {
        (void)sequence->animateModel(model, frame);
        (void)sequence->animateModelOriented(model, frame, frame);
        (void)sequence->animateSpotAnimModel(model, frame);
        (void)sequence->animateModelTwoFrames(model, frame);
        for (const std::int32_t other : {-1, 0, 1}) {
            (void)sequence->animateMaskedModel(model, frame, *sequence, other);
            (void)sequence->animateMaskedModel(model, frame, plain, other);
            (void)plain.animateMaskedModel(model, other, *sequence, frame);
        }
    }
    setSeqTypeArchives(nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Exactly the record's bytes, so any read past them is a fault.
    auto record = SharedBuffer::create(size - 1);
    if (size > 1) std::memcpy(record->data(), data + 1, size - 1);
    record->setPosition(0);
    switch (data[0] % 8) {
        case 0:
            (void)Build<ParamType>(*record)->isString();
            break;
        case 1: {
            const auto bits = Build<VarBitType>(*record);
            for (const std::int32_t value : {0, 1, -1, 0x7FFFFFFF}) {
                writeVarbit(*bits, value);
                (void)readVarbit(*bits);
            }
            break;
        }
        case 2:
            (void)Build<VarPlayerType>(*record);
            break;
        case 3:
            (void)Build<VarClientType>(*record);
            break;
        case 4:
            (void)Build<VarClientStringType>(*record);
            break;
        case 5:
            ReadParams(*record);
            break;
        case 6:
            BuildLocModels(*record);
            break;
        default:
            AnimateSequence(*record);
            break;
    }
    return 0;
}
