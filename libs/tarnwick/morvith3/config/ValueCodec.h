#pragma once
// The value codecs: one published object per base type reads a value of
// that type from a Buffer into a TypedValue and writes one back. Code that
// needs a value's base type compares its codec with the published ones, so
// the four objects are told apart by identity.
//
// Encodings (big-endian):
//   int       4 bytes, signed
//   long      8 bytes, signed
//   text      read: CP1252 bytes up to a 0 byte (as UTF-8);
//             write: a 0 byte, the CP1252 text, a 0 byte
//   position  level (1, unsigned), then x, y, z as 4-byte integers; written
//             truncated toward zero (NaN as 0, out of range saturated)
// read and readStored decode alike, as do write and writeStored. The typed-
// variable packets and scripts use read; database records and indexes
// readStored.
//
// A value cut off by the end of the data reads nothing past it: the
// buffer's overrun flag is set and out is left empty. Reading from a buffer
// whose flag is already set also leaves out empty, so a caller checks the
// flag once after a run of values. A value of another payload type is
// written as its base type's zero (0, "", level 0 at the origin); an int
// payload written by the long codec is sign-extended, a long one written by
// the int codec keeps its low 32 bits.
//
// The slots are written at loading stage 70 and at shutdown, on the logic
// thread, when nothing else uses them.

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;
class TypedValue;

enum class ValueBaseType : std::int32_t { Int = 0, Long = 1, String = 2, Position = 3 };
constexpr std::int32_t ValueBaseTypeCount = 4;

class ValueCodec {
public:
    virtual ~ValueCodec() = default;
    virtual ValueBaseType baseType() const = 0;
    virtual void read(TypedValue& out, Buffer& buffer) const = 0;
    virtual void readStored(TypedValue& out, Buffer& buffer) const = 0;
    virtual void write(const TypedValue& value, Buffer& buffer) const = 0;
    virtual void writeStored(const TypedValue& value, Buffer& buffer) const = 0;
};

// The published codecs; null before initVarTypeCodecs and after
// destroyVarTypeCodecs.
const ValueCodec* intCodec();
const ValueCodec* longCodec();
const ValueCodec* stringCodec();
const ValueCodec* positionCodec();
// The published codec of a base-type code (0 to 3); null for any other code.
const ValueCodec* codecOfBaseType(std::int32_t code);

// Publishes one codec per base type. A slot that already holds a codec
// keeps it: values built earlier keep pointing at the published object.
void initVarTypeCodecs();
// Deletes the published codecs and empties the slots; empty slots stay empty.
void destroyVarTypeCodecs();

}  // namespace mrth::tarnwick
