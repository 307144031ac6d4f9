#pragma once
// The colours and textures a player's appearance gives one worn object in
// place of the object's own targets.
//
// Appearance bytes: flags (1); with bit 0 a byte of two slot indexes (low
// nibble first) and a short per index that is not 15, for the colours;
// with bit 1 the same for the textures. A value replaces the slot only
// when the object has exactly two targets and the slot is 0 or 1; else it
// is read and dropped.

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

struct ObjTypeCustomisation {
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureTo;
};

// Starts from the object's own targets. Empty when the bytes run out.
std::shared_ptr<ObjTypeCustomisation> decodeObjTypeCustomisation(std::int32_t objectId,
                                                                 Buffer& buffer);

}  // namespace mrth::tarnwick
