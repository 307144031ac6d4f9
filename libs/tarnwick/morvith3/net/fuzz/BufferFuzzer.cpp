// Random bytes through random sequences of Buffer reads (and the writes
// that take text), under ASan and UBSan: nothing may read or write outside
// the buffer, whatever the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/Buffer.h"

using mrth::IsaacRandom;
using mrth::tarnwick::Buffer;
using mrth::tarnwick::XteaKey;

namespace {

constexpr int OperationCount = 38;

void Apply(int operation, int argument, Buffer& buffer, Buffer& out, IsaacRandom& cipher) {
    switch (operation) {
        case 0: buffer.readUnsignedByte(); break;
        case 1: buffer.readUnsignedByteAdd128(); break;
        case 2: buffer.readUnsignedByteNeg(); break;
        case 3: buffer.readUnsignedByte128Minus(); break;
        case 4: buffer.readUnsignedShort(); break;
        case 5: buffer.readShort(); break;
        case 6: buffer.readUnsignedShortLE(); break;
        case 7: buffer.readUnsignedShortAdd128(); break;
        case 8: buffer.readUnsignedShortLEAdd128(); break;
        case 9: buffer.readUnsignedMedium(); break;
        case 10: buffer.readUnsignedMediumAlt(); break;
        case 11: buffer.readMediumAlt(); break;
        case 12: buffer.readInt(); break;
        case 13: buffer.readIntLE(); break;
        case 14: buffer.readIntME(); break;
        case 15: buffer.readIntIME(); break;
        case 16: buffer.readLong(); break;
        case 17: buffer.readFloat(); break;
        case 18: buffer.readUnsignedSmart(); break;
        case 19: buffer.readSmartInt(); break;
        case 20: buffer.readSummedSmart(); break;
        case 21: buffer.readSignedSmart(); break;
        case 22: out.writeString(buffer.readString()); break;
        case 23: out.writeString(buffer.readPrefixedString(), Buffer::LeadingZero::Yes); break;
        case 24: buffer.readOpcode(cipher); break;
        case 25: buffer.beginBitAccess(); break;
        case 26: buffer.readBits(argument % 34); break;
        case 27: buffer.endBitAccess(); break;
        case 28: buffer.bitsRemaining(); break;
        case 29: buffer.setPosition(static_cast<std::uint64_t>(argument) % (buffer.capacity() + 3)); break;
        case 30: buffer.byteAt(static_cast<std::uint64_t>(argument)); break;
        case 31: buffer.xteaDecipher(XteaKey{1, 2, 3, 4}, static_cast<std::uint64_t>(argument)); break;
        case 32: buffer.xteaEncipher(XteaKey{5, 6, 7, 8}, static_cast<std::uint64_t>(argument % 7),
                                     static_cast<std::uint64_t>(argument)); break;
        case 33: (void)buffer.checkCrc32(); break;
        case 34: buffer.clearOverrun(); break;
        case 35: {
            // The raw bytes ahead, as UTF-8 text of any shape.
            const std::uint64_t start = std::min(buffer.position(), buffer.readableEnd());
            const std::uint64_t length = std::min<std::uint64_t>(buffer.readableEnd() - start, argument % 16);
            out.writeString(std::string(reinterpret_cast<const char*>(buffer.data() + start), length));
            break;
        }
        case 36: out.writeShortLength(argument % 64); break;
        case 37: out.appendBytes(buffer.data(), std::min<std::uint64_t>(buffer.capacity(), argument % 64)); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto operations = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 96));
    const bool framed = input.ConsumeBool();
    const auto frameLength = input.ConsumeIntegral<std::uint16_t>();
    const auto bytes = input.ConsumeRemainingBytes<std::uint8_t>();

    Buffer buffer(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    if (framed) buffer.setDataLength(frameLength % (bytes.size() + 1));
    Buffer out(64);
    static IsaacRandom cipher = [] {
        IsaacRandom random;
        const std::array<std::uint32_t, 4> seed{};
        random.Init(seed);
        return random;
    }();

    for (std::size_t i = 0; i < operations.size(); ++i) {
        const int operation = operations[i] % OperationCount;
        const int argument = i + 1 < operations.size() ? operations[i + 1] * 3 : 0;
        Apply(operation, argument, buffer, out, cipher);
        if (out.hasOverrun()) {
            out.clearOverrun();
            out.setPosition(0);
        }
    }
    return 0;
}
