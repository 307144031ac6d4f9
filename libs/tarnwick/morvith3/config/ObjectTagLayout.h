#pragma once
// Bit layout of the 64-bit tag every scene object carries. It lives below the
// scene so that the definitions' references to placed objects can read a tag
// too: bits 0-6 local x, 7-13 local y, 14-15 plane, 16-18 kind, 19 not
// interactable, 20-51 id, 52-53 location layer.

#include <cstdint>

namespace mrth::tarnwick::ObjectTagLayout {

constexpr int XShift = 0;
constexpr std::uint64_t XMask = 127;
constexpr int YShift = 7;
constexpr std::uint64_t YMask = 127;
constexpr int PlaneShift = 14;
constexpr std::uint64_t PlaneMask = 3;
constexpr int KindShift = 16;
constexpr std::uint64_t KindMask = 7;
constexpr int NotInteractableShift = 19;
constexpr int IdShift = 20;
constexpr std::uint64_t IdMask = 0xFFFFFFFFu;
constexpr int LayerShift = 52;
constexpr std::uint64_t LayerMask = 3;

}  // namespace mrth::tarnwick::ObjectTagLayout
