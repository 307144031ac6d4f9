/*
 * Holds one process-wide list of picked tags and the mouse position they belong to. begin opens a
 * pass, add appends to it, and the getters read it until the next begin. The count alone decides
 * which entries are live.
 */
#include "tarnwick/morvith3/scene/PickedTags.h"

#include <array>

#include "tarnwick/morvith3/scene/PickRay.h"

namespace mrth::tarnwick {
namespace {

struct PickedList {
    std::array<SceneTagValue, PickedTags::Capacity> tags{};
    std::int32_t count = 0;
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;
    bool collect = false;
    // Not reset by begin, so it runs on over all passes.
    std::uint64_t dropped = 0;
};

// Made when the program starts, so a draw never allocates for it.
PickedList s_picked;

// An index outside the live entries gives tag 0, so leftovers of an earlier pass are not returned;
// getX, getY, getKind and getId then decode that 0.
SceneTagValue TagAt(std::int32_t index) {
    if (index < 0 || index >= s_picked.count) return 0;
    return s_picked.tags[static_cast<std::size_t>(index)];
}

}  // namespace

void PickedTags::begin(std::int32_t mouseX, std::int32_t mouseY, bool collect) {
    s_picked.mouseX = mouseX;
    s_picked.mouseY = mouseY;
    s_picked.collect = collect;
    s_picked.count = 0;
    // The ray was worked out for the previous mouse position, so the next computePickRay must
    // start afresh.
    PickRay::invalidate();
}

// Repeats are not filtered: a tag added twice takes two entries.
void PickedTags::add(SceneTagValue tag) {
    if (s_picked.count >= Capacity) {
        ++s_picked.dropped;
        return;
    }
    s_picked.tags[static_cast<std::size_t>(s_picked.count++)] = tag;
}

std::int32_t PickedTags::getCount() {
    return s_picked.count;
}

SceneTagValue PickedTags::getTag(std::int32_t index) {
    return TagAt(index);
}

std::int32_t PickedTags::getX(std::int32_t index) {
    return SceneObjectTag::getX(TagAt(index));
}

std::int32_t PickedTags::getY(std::int32_t index) {
    return SceneObjectTag::getY(TagAt(index));
}

std::int32_t PickedTags::getKind(std::int32_t index) {
    return SceneObjectTag::getKind(TagAt(index));
}

SceneTagValue PickedTags::getId(std::int32_t index) {
    return SceneObjectTag::getId(TagAt(index));
}

// add does not check this flag itself.
bool PickedTags::getFlag() {
    return s_picked.collect;
}

bool PickedTags::isMouseAt(std::int32_t x, std::int32_t y) {
    return s_picked.mouseX == x && s_picked.mouseY == y;
}

std::int32_t PickedTags::getMouseX() {
    return s_picked.mouseX;
}

std::int32_t PickedTags::getMouseY() {
    return s_picked.mouseY;
}

std::uint64_t PickedTags::droppedTags() {
    return s_picked.dropped;
}

}  // namespace mrth::tarnwick
