#pragma once
// The ordered entries of a clan delta, for the channel and the settings
// deltas alike, and the reads the clan records share. Each entry is one
// typed change that decodes its own body and applies itself to the record;
// a delta's entries run until the type byte 0.
//
// A type the format does not have gives no way to find the next entry, so
// a list with one, or one whose bytes run out, is refused whole: nothing of
// a refused delta is ever applied.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

template <typename Target>
class ClanDeltaEntry {
public:
    virtual ~ClanDeltaEntry() = default;
    virtual std::int32_t getType() const = 0;
    // Reads the body after the type byte; the caller tests the buffer's
    // overrun flag.
    virtual void decode(Buffer& body) = 0;
    virtual void apply(Target& target) const = 0;
};

template <typename Target>
class ClanDeltaEntryList {
public:
    using Entry = ClanDeltaEntry<Target>;
    // The entry of a type byte, null for a type the format does not have.
    using Factory = std::unique_ptr<Entry> (*)(std::int32_t type);

    // Reads entries up to the type byte 0. False, with the list empty, when
    // a type is unknown or the bytes run out; unknownType then holds the
    // type byte (0 when the bytes ran out).
    [[nodiscard]] bool decode(Buffer& body, Factory make, std::int32_t& unknownType) {
        m_entries.clear();
        unknownType = 0;
        for (;;) {
            const std::int32_t type = body.readUnsignedByte();
            if (body.hasOverrun()) break;
            if (type == 0) return true;
            std::unique_ptr<Entry> entry = make(type);
            if (!entry) {
                unknownType = type;
                break;
            }
            entry->decode(body);
            if (body.hasOverrun()) break;
            m_entries.push_back(std::move(entry));
        }
        m_entries.clear();
        return false;
    }

    // Every entry, in the order they came.
    void applyTo(Target& target) const {
        for (const std::unique_ptr<Entry>& entry : m_entries) entry->apply(target);
    }

    std::size_t size() const { return m_entries.size(); }
    const Entry& operator[](std::size_t index) const { return *m_entries[index]; }

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// A rank or option byte of the clan records, signed.
inline std::int8_t readSignedClanByte(Buffer& body) {
    return static_cast<std::int8_t>(body.readUnsignedByte());
}

// The optional hash of an entry: the byte 0xFF alone means none (-1),
// anything else starts an int64.
inline std::int64_t readOptionalClanHash(Buffer& body) {
    constexpr int NoHashByte = 0xFF;
    if (body.byteAt(body.position()) == NoHashByte) {
        static_cast<void>(body.readUnsignedByte());
        return -1;
    }
    return body.readLong();
}

}  // namespace mrth::tarnwick
