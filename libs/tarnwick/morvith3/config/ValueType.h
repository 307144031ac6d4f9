#pragma once
// Numbered value types: the type ids that cache files and typed server-
// variable definitions name, each with the codec of its base type and a
// default value. The registry is filled once at loading stage 70, after the
// codecs are published (its defaults take the codecs of that moment), and
// emptied at client shutdown. Logic thread only.
//
// 125 records: 0 and 1 int (default 0); 36 text (""); 35, 49, 56, 71, 115
// and 116 long (default the int -1); 110 long (default the int 0); every
// other id of 2 to 118 and 200 to 208 int (default -1). No record for 50,
// 52, 82, 119 to 199 or above 208.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/config/TypedValue.h"

namespace mrth::tarnwick {

class Buffer;
class ValueCodec;

struct ValueType {
    std::int32_t m_id = 0;
    const ValueCodec* m_codec = nullptr;
    TypedValue m_defaultValue;
};

// A column's tuple of types, or a type list of a record.
using ValueTypeList = std::vector<const ValueType*>;

// Builds the records; an id already present keeps its record.
void initVarTypeDefaults();
// Destroys every record (their default values with them).
void destroyVarTypeDefaults();
// The record of id, or null.
const ValueType* findValueType(std::int32_t id);
std::size_t valueTypeCount();

// count (1), then count ids (unsigned smart), each replaced by its record.
// False when the count is more than the bytes left, the list runs out, or
// an id names no record (its entry is then null): the record holding the
// list is refused, as its values could not be decoded.
[[nodiscard]] bool readValueTypeList(Buffer& buffer, ValueTypeList& list);

// n (unsigned smart), then n tuples of one value per type, each decoded by
// its type's codec (readStored) into values[i * t + k]. False, with values
// empty, when n × t is more than the bytes left (every value takes a byte or
// more), a type is missing, or a value is cut short.
[[nodiscard]] bool readTypedValues(Buffer& buffer, const ValueTypeList& types,
                                   std::vector<TypedValue>& values);

}  // namespace mrth::tarnwick
