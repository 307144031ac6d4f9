#pragma once
// The sequence a spot animation plays, shared by projectiles and spot
// animations: none when its id is -1 or it has neither frames nor skeleton.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class SeqType;

std::shared_ptr<const SeqType> spotAnimationSequence(std::int32_t spotAnimId);
// A frame's length in ticks; 0 outside the frame list.
std::int32_t spotAnimationFrameLength(const SeqType& sequence, std::int32_t frame);

}  // namespace mrth::tarnwick
