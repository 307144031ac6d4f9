/*
 * Implements the four base-type codecs and the table that owns them, with one slot per
 * ValueBaseType. initVarTypeCodecs fills the slots, the accessors hand out raw pointers into them,
 * and destroyVarTypeCodecs deletes the objects, so a pointer must not be used after that. The
 * codecs hold no state of their own: a read takes its fields from the buffer and passes the result
 * through deliver, and a write picks the payload it can use or falls back to zero.
 */
#include "tarnwick/morvith3/config/ValueCodec.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// A function-local static is built on first use, so the table exists no matter which caller comes
// first.
std::array<std::unique_ptr<ValueCodec>, ValueBaseTypeCount>& slots() {
    static std::array<std::unique_ptr<ValueCodec>, ValueBaseTypeCount> s_slots;
    return s_slots;
}

const ValueCodec* published(ValueBaseType type) {
    return slots()[static_cast<std::size_t>(type)].get();
}

// The decoded value replaces out; a cut value (or a buffer already
// overrun) leaves it empty.
void deliver(TypedValue& out, TypedValue&& decoded, const Buffer& buffer) {
    // The buffer comes in by reference and the caller has decoded before this body runs, so the
    // flag already covers the read that made the value.
    if (buffer.hasOverrun()) {
        out.reset();
    } else {
        out = std::move(decoded);
    }
}

// Truncated toward zero into 32 bits; NaN gives 0, the rest saturates.
std::int32_t truncatedInt(float value) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(value)) return 0;
    // The limit is 2^31 because a float cannot hold 2147483647. The largest float below it,
    // 2147483520, still fits the cast.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The cast drops the fraction, so 3.9 gives 3 and -3.7 gives -3.
    return static_cast<std::int32_t>(value);
}

class IntCodec final : public ValueCodec {
public:
    ValueBaseType baseType() const override { return ValueBaseType::Int; }
    void read(TypedValue& out, Buffer& buffer) const override {
        deliver(out, TypedValue(buffer.readInt()), buffer);
    }
    void readStored(TypedValue& out, Buffer& buffer) const override { read(out, buffer); }
    void write(const TypedValue& value, Buffer& buffer) const override {
        // Stays 0 for an empty value, a text or a position, so four bytes go out whatever the
        // payload is.
        std::int32_t number = 0;
        if (const std::int32_t* held = value.intValue()) {
            number = *held;
        } else if (const std::int64_t* wide = value.longValue()) {
            number = static_cast<std::int32_t>(*wide);
        }
        buffer.writeInt(number);
    }
    void writeStored(const TypedValue& value, Buffer& buffer) const override {
        write(value, buffer);
    }
};

class LongCodec final : public ValueCodec {
public:
    ValueBaseType baseType() const override { return ValueBaseType::Long; }
    void read(TypedValue& out, Buffer& buffer) const override {
        deliver(out, TypedValue(std::int64_t{buffer.readLong()}), buffer);
    }
    void readStored(TypedValue& out, Buffer& buffer) const override { read(out, buffer); }
    void write(const TypedValue& value, Buffer& buffer) const override {
        std::int64_t number = 0;
        if (const std::int64_t* held = value.longValue()) {
            number = *held;
        } else if (const std::int32_t* narrow = value.intValue()) {
            // Widening keeps the sign: an int -1 goes out as the long -1, eight 0xFF bytes.
            number = *narrow;
        }
        buffer.writeLong(number);
    }
    void writeStored(const TypedValue& value, Buffer& buffer) const override {
        write(value, buffer);
    }
};

class StringCodec final : public ValueCodec {
public:
    ValueBaseType baseType() const override { return ValueBaseType::String; }
    void read(TypedValue& out, Buffer& buffer) const override {
        // The named string keeps the characters alive while the view of them is turned into a
        // TypedValue.
        const std::string text = buffer.readString();
        deliver(out, TypedValue(std::string_view(text)), buffer);
    }
    void readStored(TypedValue& out, Buffer& buffer) const override { read(out, buffer); }
    // The reads take a plain 0-terminated text; the writes put a 0 in front.
    void write(const TypedValue& value, Buffer& buffer) const override {
        const ValueText* text = value.textValue();
        // A value without a text is written like an empty one: the 0 in front, then the
        // terminating 0.
        buffer.writeString(text != nullptr ? text->view() : std::string_view(),
                           Buffer::LeadingZero::Yes);
    }
    void writeStored(const TypedValue& value, Buffer& buffer) const override {
        write(value, buffer);
    }
};

class PositionCodec final : public ValueCodec {
public:
    ValueBaseType baseType() const override { return ValueBaseType::Position; }
    void read(TypedValue& out, Buffer& buffer) const override {
        ValuePosition position;
        // One statement per field fixes the order of the reads as level, x, y, z; as arguments of
        // a single call they could be evaluated in another order.
        position.level = buffer.readUnsignedByte();
        // A float holds integers exactly only up to 2^24, so a coordinate of 16777217 becomes
        // 16777216.
        position.x = static_cast<float>(buffer.readInt());
        position.y = static_cast<float>(buffer.readInt());
        position.z = static_cast<float>(buffer.readInt());
        deliver(out, TypedValue(position), buffer);
    }
    void readStored(TypedValue& out, Buffer& buffer) const override { read(out, buffer); }
    void write(const TypedValue& value, Buffer& buffer) const override {
        const ValuePosition* held = value.positionValue();
        const ValuePosition position = held != nullptr ? *held : ValuePosition{};
        buffer.writeByte(position.level);
        buffer.writeInt(truncatedInt(position.x));
        buffer.writeInt(truncatedInt(position.y));
        buffer.writeInt(truncatedInt(position.z));
    }
    void writeStored(const TypedValue& value, Buffer& buffer) const override {
        write(value, buffer);
    }
};

template <class Codec>
void publish(ValueBaseType type) {
    std::unique_ptr<ValueCodec>& slot = slots()[static_cast<std::size_t>(type)];
    // Only an empty slot gets a new object, so a repeated initVarTypeCodecs leaves the pointers
    // already handed out valid.
    if (!slot) slot = std::make_unique<Codec>();
}

}  // namespace

const ValueCodec* intCodec() {
    return published(ValueBaseType::Int);
}

const ValueCodec* longCodec() {
    return published(ValueBaseType::Long);
}

const ValueCodec* stringCodec() {
    return published(ValueBaseType::String);
}

const ValueCodec* positionCodec() {
    return published(ValueBaseType::Position);
}

const ValueCodec* codecOfBaseType(std::int32_t code) {
    // Tested before the cast, since a negative code would turn into a huge index. Code 4 is
    // already outside.
    if (code < 0 || code >= ValueBaseTypeCount) return nullptr;
    return slots()[static_cast<std::size_t>(code)].get();
}

// Each class must go into the slot that its own baseType() names, because published and
// codecOfBaseType find a codec by slot number alone.
void initVarTypeCodecs() {
    publish<IntCodec>(ValueBaseType::Int);
    publish<LongCodec>(ValueBaseType::Long);
    publish<StringCodec>(ValueBaseType::String);
    publish<PositionCodec>(ValueBaseType::Position);
}

void destroyVarTypeCodecs() {
    // The array itself stays, so the accessors return null afterwards and a later
    // initVarTypeCodecs can fill it again.
    for (std::unique_ptr<ValueCodec>& slot : slots()) slot.reset();
}

}  // namespace mrth::tarnwick
