#pragma once
// The appearance being designed in the character designer, as the buttons
// with special content types change it and client packet 0 carries it.
//
// The bodies here are the seam until the player appearance exists: nothing
// changes and nothing is written.

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

class DesignedAppearance {
public:
    virtual ~DesignedAppearance() = default;

    // Body part or colour slot k, one step in direction d (0 or 1).
    virtual void changeBodyPart(std::int32_t /*part*/, std::int32_t /*direction*/) {}
    virtual void changeColour(std::int32_t /*slot*/, std::int32_t /*direction*/) {}
    virtual void setGender(std::int32_t /*gender*/) {}
    // Appends the appearance as client packet 0 carries it.
    virtual void write(Buffer&) const {}
};

}  // namespace mrth::tarnwick
