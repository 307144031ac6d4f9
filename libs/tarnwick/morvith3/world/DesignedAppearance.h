#pragma once
// The appearance being designed in the character designer, as the buttons
// with special content types change it and client packet 0 carries it.
// PlayerAppearance is the program's; tests record the calls.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Buffer;
class Model;
class SeqType;

class DesignedAppearance {
public:
    virtual ~DesignedAppearance() = default;

    // Body part (0..6) or colour (0..4) one step forward or back.
    virtual void changeKit(std::int32_t bodyPart, bool forward) = 0;
    virtual void changeColour(std::int32_t index, bool forward) = 0;
    virtual void setBodyType(std::int32_t bodyType) = 0;
    // Default kits for the current body type (at each login, once the
    // identity kits are loaded).
    virtual void resetKits() = 0;
    // Appends the design as client packet 0 carries it.
    virtual void encodeDesign(Buffer& buffer) const = 0;
    // The body type the design shows (interface content types 324, 325),
    // and its animated body for a model component (none while building).
    virtual std::int32_t designedBodyType() const { return 0; }
    virtual std::shared_ptr<Model> designedModel(const SeqType*, std::int32_t) { return nullptr; }
};

}  // namespace mrth::tarnwick
