// Hostile definition records through the decoders, then the reads that
// follow a decode: variable bits over the varps, and parameter lookups. The
// first byte selects the record type, as the builder's seeds are laid out:
//   0: parameter definition; 1: variable bit; 2: player variable;
//   3: client variable; 4: client list; 5: an opcode 249 payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/config/ParamType.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Exactly the record's bytes, so any read past them is a fault.
    auto record = SharedBuffer::create(size - 1);
    if (size > 1) std::memcpy(record->data(), data + 1, size - 1);
    record->setPosition(0);
    switch (data[0] % 6) {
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
        default:
            ReadParams(*record);
            break;
    }
    return 0;
}
