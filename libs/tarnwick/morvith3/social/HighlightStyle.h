#pragma once
// The highlight store's kinds and the drawing style of one of a kind's 32
// slots. The first four fields travel together as the scene's highlight
// record (SceneHighlight); the priority decides between the styled items of
// one pile. Header only: the scene reads its records through it too.

#include <cstdint>

#include "tarnwick/morvith3/scene/SceneRecords.h"

namespace mrth::tarnwick {

// The number is the index of the kind's styles and counter; the kind's
// script ops are 7000 + 5 x kind upward.
enum class HighlightKind : std::int32_t {
    NpcInstance = 0,
    Npc = 1,
    LocAt = 2,
    Loc = 3,
    ObjAt = 4,
    Obj = 5,
    Player = 6,
    Tile = 7,
    Group = 8,
};

inline constexpr std::int32_t HighlightKindCount = 9;
inline constexpr std::int32_t HighlightSlotCount = 32;

constexpr std::int32_t kindIndex(HighlightKind kind) {
    return static_cast<std::int32_t>(kind);
}

struct HighlightStyle {
    static constexpr std::uint16_t OutlineModel = SceneHighlight::OutlineModel;
    static constexpr std::uint16_t OutlineTile = SceneHighlight::OutlineTile;
    static constexpr std::uint16_t FillModel = SceneHighlight::FillModel;
    static constexpr std::uint16_t FillTile = SceneHighlight::FillTile;
    static constexpr std::uint16_t AfterScene = SceneHighlight::AfterScene;
    static constexpr std::uint16_t AllEdges = SceneHighlight::AllEdges;
    // The slot's keys are written to the kind's files and its changes count.
    static constexpr std::uint16_t Saved = 0x40;
    static constexpr std::uint16_t AnchorTiles = SceneHighlight::AnchorTiles;
    static constexpr std::uint16_t SingleTile = SceneHighlight::SingleTile;
    // In an instanced region, template highlights of the slot are left out
    // of the bulk re-application to the zone copies.
    static constexpr std::uint16_t NoBulkReapply = 0x200;

    std::uint16_t colour = 0;  // 16-bit HSL
    std::uint16_t width = 0;
    std::uint8_t alpha = 0;
    std::uint16_t flags = 0;
    std::uint8_t priority = 0;  // lower wins within a pile

    // Draws anything: an outline with a width or a fill with an alpha.
    bool isVisible() const {
        return ((flags & (OutlineModel | OutlineTile)) != 0 && width != 0) ||
               ((flags & (FillModel | FillTile)) != 0 && alpha != 0);
    }
    SceneHighlight record() const { return SceneHighlight{colour, width, alpha, flags}; }
    // What the scene's tile drawing and the minimap read of a record: it
    // marks its tile with an outline of some width or a fill of some alpha
    // (the fill alpha's low 8 bits), and the fill's alpha.
    static bool marksTile(const SceneHighlight& record) {
        return ((record.flags & OutlineTile) != 0 && record.outlineWidth > 0) ||
               ((record.flags & FillTile) != 0 && (record.fillAlpha & 0xFF) > 0);
    }
    static std::int32_t tileFillAlpha(const SceneHighlight& record) {
        return (record.flags & FillTile) != 0 ? record.fillAlpha & 0xFF : 0;
    }
    // The fixed priority of a kind's slot: the slot for kinds 0, 2, 4, 6
    // and 7, 32 + slot for 1, 3 and 5, 255 for groups.
    static std::uint8_t priorityOf(HighlightKind kind, std::int32_t slot);
};

}  // namespace mrth::tarnwick
