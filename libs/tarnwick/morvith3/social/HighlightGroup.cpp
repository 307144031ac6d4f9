/*
 * Describes a highlightable thing as a kind, a name and a row of menu options, and tests such
 * descriptions against patterns of the same shape. The from... builders make the entity side out
 * of config types and pass each text through filterText. parse and format carry a group to and
 * from one line of text split by '|', and parse stores its fields unfiltered. Options are tied to
 * their slot throughout: hashing, matching and the text form all go by position.
 */
#include "tarnwick/morvith3/social/HighlightGroup.h"

#include <memory>

#include "core/Fnv1.h"
#include "core/TextRoutines.h"
#include "core/WildcardMatch.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint64_t GoldenRatio = 0x9e3779b9;

template <std::size_t N>
void copyOptions(HighlightGroup& group, const std::array<std::string, N>& options) {
    // A longer source array would write past the group's options, so it fails to compile; a
    // shorter one leaves the remaining slots empty.
    static_assert(N <= HighlightGroup::OptionCount);
    for (std::size_t i = 0; i < N; ++i) group.options[i] = HighlightGroup::filterText(options[i]);
}

}  // namespace

bool HighlightGroup::isEmpty() const {
    if (kind != KindNone || !name.empty()) return false;
    for (const std::string& option : options) {
        if (!option.empty()) return false;
    }
    return true;
}

// Each step mixes the text's hash with the seed so far, so the result depends on order as well as
// content. Empty options are folded in too, so the same word in another slot takes another path
// through the seed.
std::uint64_t HighlightGroup::hash() const {
    std::uint64_t seed = static_cast<std::uint64_t>(static_cast<std::int64_t>(kind)) + GoldenRatio;
    const auto fold = [&seed](const std::string& text) {
        seed ^= Fnv1Hash32(text) + GoldenRatio + (seed << 6) + (seed >> 2);
    };
    fold(name);
    for (const std::string& option : options) fold(option);
    return seed;
}

std::string HighlightGroup::filterText(std::string_view text) {
    std::string out(text);
    ReplaceReservedChars(out);
    return out;
}

HighlightGroup HighlightGroup::fromNpc(std::string_view menuName, const NpcType* resolvedType) {
    HighlightGroup group;
    group.kind = KindNpc;
    group.name = filterText(menuName);
    // The name comes from the menu and not from the type; without a type the group still has its
    // kind and name, but no options.
    if (resolvedType != nullptr) copyOptions(group, resolvedType->m_actions);
    return group;
}

HighlightGroup HighlightGroup::fromLocType(const LocType& type) {
    // Only a transforming type resolves: the others are their own target.
    std::shared_ptr<const LocType> resolved;
    if (!type.m_transforms.empty()) resolved = type.resolveMultiLoc();
    // shown may refer into resolved, so resolved has to stay in scope until the texts are copied.
    // When nothing resolves, the type describes itself.
    const LocType& shown = resolved ? *resolved : type;
    HighlightGroup group;
    group.kind = KindLoc;
    group.name = filterText(shown.m_name);
    copyOptions(group, shown.m_actions);
    return group;
}

HighlightGroup HighlightGroup::fromObjType(const ObjType* type) {
    if (type == nullptr) return {};
    HighlightGroup group;
    group.kind = KindObj;
    group.name = filterText(type->m_name);
    copyOptions(group, type->m_groundActions);
    return group;
}

HighlightGroup HighlightGroup::fromGroundItem(std::int32_t itemId) {
    // Held in a local so that the raw pointer passed on stays valid for the call.
    const std::shared_ptr<const ObjType> type = getObjType(itemId);
    return fromObjType(type.get());
}

// The two sides are not interchangeable: wildcards and the any-kind meaning of KindNone count in
// pattern alone. Name and options must all match, each option against the same slot.
bool HighlightGroup::matches(const HighlightGroup& pattern, const HighlightGroup& entity) {
    if (pattern.kind != KindNone && pattern.kind != entity.kind) return false;
    if (!WildcardMatch(pattern.name.c_str(), entity.name.c_str())) return false;
    for (std::size_t i = 0; i < OptionCount; ++i) {
        if (!WildcardMatch(pattern.options[i].c_str(), entity.options[i].c_str())) return false;
    }
    return true;
}

HighlightGroup HighlightGroup::parse(std::string_view text) {
    HighlightGroup group;
    // Only the first character gives the kind, and anything between it and the first '|' is
    // ignored. Text that does not start with 1 to 8 gives a default group, with no name read.
    if (text.empty() || text[0] < '1' || text[0] > '8') return group;
    group.kind = text[0] - '0';
    const std::size_t first = text.find('|');
    // A name counts only when a second '|' closes it: "3|Oak" gives kind 3 and an empty name.
    if (first == std::string_view::npos) return group;
    const std::size_t second = text.find('|', first + 1);
    if (second == std::string_view::npos) return group;
    group.name = std::string(text.substr(first + 1, second - first - 1));
    // Options 1..9 end at the next '|'; the last one found takes the rest,
    // further '|' included.
    std::size_t start = second + 1;
    // "3|Oak|Chop|Look" puts Chop in slot 0; the search from Look finds no further '|', so Look
    // goes to slot 1 and the loop ends with the other slots empty.
    for (std::size_t i = 0; i < OptionCount; ++i) {
        const std::size_t end =
            i + 1 < OptionCount ? text.find('|', start) : std::string_view::npos;
        if (end == std::string_view::npos) {
            group.options[i] = std::string(text.substr(start));
            break;
        }
        group.options[i] = std::string(text.substr(start, end - start));
        start = end + 1;
    }
    return group;
}

// Empty options are written as well, so each slot keeps its place when parse reads the line back.
// Nothing is escaped: a '|' in the name or in any option but the last would shift the fields after
// it.
std::string HighlightGroup::format() const {
    std::string text = std::to_string(kind);
    text += '|';
    text += name;
    for (const std::string& option : options) {
        text += '|';
        text += option;
    }
    return text;
}

}  // namespace mrth::tarnwick
