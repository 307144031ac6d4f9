#pragma once
// Reads a recorded client packet body into named fields by its type's
// layout, so tests compare fields and a sample world can answer actions.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mrth::test {

struct ClientPacketField {
    std::string name;
    std::int64_t number = 0;  // integer fields
    std::string text;         // text fields; raw bytes as they stand
    friend bool operator==(const ClientPacketField&, const ClientPacketField&) = default;
};

struct DecodedClientPacket {
    int type = -1;
    std::vector<ClientPacketField> fields;
    // Empty when the body matched its layout exactly.
    std::string error;

    // The named integer field, or fallback.
    std::int64_t number(const std::string& name, std::int64_t fallback = -1) const;
    std::string text(const std::string& name) const;
};

// Types without a layout, short bodies and bytes left over are errors.
DecodedClientPacket DecodeClientPacket(int type, std::span<const std::uint8_t> body);

// True when the type has a layout here.
bool HasClientPacketLayout(int type);

}  // namespace mrth::test
