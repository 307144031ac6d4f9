#pragma once
// A group highlight: every NPC, location or ground item whose name and ten
// option texts match the group's patterns. Entities are turned into groups
// of their own texts (the from... makers) to be matched against stored
// groups, or to find the stored group equal to them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class LocType;
class NpcType;
class ObjType;

class HighlightGroup {
public:
    static constexpr std::int32_t KindNone = 0;
    static constexpr std::int32_t KindNpc = 2;
    static constexpr std::int32_t KindLoc = 3;
    static constexpr std::int32_t KindObj = 4;
    static constexpr std::size_t OptionCount = 10;

    std::int32_t kind = KindNone;
    std::string name;
    std::array<std::string, OptionCount> options;

    bool operator==(const HighlightGroup&) const = default;
    bool isEmpty() const;
    // The group map's hash: the kind, then the name and each option's FNV-1
    // folded in, in 64 bits.
    std::uint64_t hash() const;

    // Entity texts through ReplaceReservedChars ('|', '#', '*' and '%'
    // become '_'): they can neither break the file format nor act as
    // wildcards.
    static std::string filterText(std::string_view text);
    // An NPC by its menu name without colour and its type after the
    // multi-NPC transform (null: no options).
    static HighlightGroup fromNpc(std::string_view menuName, const NpcType* resolvedType);
    // A location of the type after its multi-location transform.
    static HighlightGroup fromLocType(const LocType& type);
    // An item by its definition; the empty group without one.
    static HighlightGroup fromObjType(const ObjType* type);
    static HighlightGroup fromGroundItem(std::int32_t itemId);

    // The pattern's kind is 0 or the entity's, and its name and every
    // option match the entity's by WildcardMatch.
    static bool matches(const HighlightGroup& pattern, const HighlightGroup& entity);

    // The file text "kind|name|option 1|...|option 10" and its reader
    // (a text that does not start with 1..8 gives the empty group).
    static HighlightGroup parse(std::string_view text);
    std::string format() const;
};

struct HighlightGroupHash {
    std::size_t operator()(const HighlightGroup& group) const {
        return static_cast<std::size_t>(group.hash());
    }
};

}  // namespace mrth::tarnwick
