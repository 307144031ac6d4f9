#pragma once
// Decoding one definition record: an opcode stream, an unsigned byte opcode
// and its payload at a time, ended by opcode 0. A definition type T
// provides:
//   T()                                   every field at its default
//   bool decodeOpcode(int opcode, Buffer&) one opcode's payload; false refuses
//                                         the record (a count larger than the
//                                         bytes left). An opcode the type does
//                                         not know carries nothing: true.
// and may provide:
//   void setId(std::int32_t)              the type keeps its id
//   void setId(std::int32_t, bool decoded) the same, told whether a record
//                                         was decoded
//   void postProcess()                    runs after decoding, and for
//                                         objects built without a record
//   static constexpr MissingAnswer OnNotFound, OnPending
//                                         what the getter answers when the
//                                         archive has no record (default:
//                                         the defaults, cached)
//   static constexpr const char* TypeName for the log

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

enum class MissingAnswer {
    Defaults,  // build the object from its defaults and cache it
    Empty,     // answer an empty pointer and cache nothing
};

// Reads opcodes until 0. False when the record runs out before its 0 or an
// opcode refuses it; the object may then hold part of the record.
template <class T>
[[nodiscard]] bool decodeRecord(T& object, Buffer& record) {
    record.clearOverrun();
    for (;;) {
        const int opcode = record.readUnsignedByte();
        if (record.hasOverrun()) return false;
        if (opcode == 0) return true;
        if (!object.decodeOpcode(opcode, record) || record.hasOverrun()) return false;
    }
}

// The object of id: defaults, then the record when there is one. A refused
// record leaves the defaults, as if there had been no record, and sets
// refused. The object and its shared-pointer control block are one
// allocation from the program heap.
template <class T>
[[nodiscard]] std::shared_ptr<T> buildDefinition(std::int32_t id, Buffer* record, bool& refused) {
    refused = false;
    std::shared_ptr<T> object = std::allocate_shared<T>(std::allocator<T>());
    if (record != nullptr && !decodeRecord(*object, *record)) {
        *object = T();
        refused = true;
    }
    if constexpr (requires(T & t) { t.setId(id); }) {
        object->setId(id);
    } else if constexpr (requires(T & t) { t.setId(id, true); }) {
        object->setId(id, record != nullptr && !refused);
    }
    if constexpr (requires(T & t) { t.postProcess(); }) object->postProcess();
    return object;
}

template <class T>
constexpr MissingAnswer answerWhenNotFound() {
    if constexpr (requires { T::OnNotFound; }) return T::OnNotFound;
    return MissingAnswer::Defaults;
}

template <class T>
constexpr MissingAnswer answerWhenPending() {
    if constexpr (requires { T::OnPending; }) return T::OnPending;
    return MissingAnswer::Defaults;
}

template <class T>
constexpr const char* definitionTypeName() {
    if constexpr (requires { T::TypeName; }) return T::TypeName;
    return "definition";
}

}  // namespace mrth::tarnwick
