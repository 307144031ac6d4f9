#pragma once
// The right-click menu: up to 500 entries filled each cycle for what lies
// under the pointer, filtered and lowered by category modes, ordered so
// that ordinary actions win over examine-type and lowered ones (the last
// entry is the default), laid out inside the game viewport and drawn
// through the 2D toolkit; with the target mode of a pending action, the
// script-made custom entries, the server's player options and the click
// cross drawn after an action.
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/MiniMenuHost.h"

namespace mrth::tarnwick {

class Font;
class PixToolkit;

namespace input {
class TouchGestureHandler;
}

struct MiniMenuTarget {
    enum Kind : std::int32_t {
        None = 0,
        Tile = 1,
        Npc = 2,
        Location = 3,
        GroundItem = 4,
        Player = 6,
        ComponentKind = 7,
        MapElement = 8,
    };

    std::string text;
    std::int32_t kind = None;
    std::int64_t tag = -1;
    std::int32_t itemQuantity = 0;
    std::int32_t itemId = -1;
    std::weak_ptr<Component> component;
    // 0 none, 1 a detached component, 2 any other.
    std::int32_t componentState = 0;
};

struct MiniMenuEntry {
    std::int32_t param1 = 0;
    std::int32_t param2 = 0;
    std::int32_t opcode = 0;
    std::int32_t identifier = 0;
    std::int32_t style = 0;
    std::string option;
    MiniMenuTarget target;
};

struct MiniMenuCustomEntry {
    std::int32_t key = 0;
    std::string option;
    std::int32_t value = 0;
};

class MiniMenu {
public:
    static constexpr std::int32_t MaxEntries = 500;
    static constexpr std::int32_t LoweredOpcodeBase = 2000;
    static constexpr std::int32_t CategoryCount = 10;
    static constexpr std::int32_t CustomListCount = 5;
    static constexpr std::int32_t PlayerOptionCount = 8;

    // Opcodes the menu and its callers name.
    static constexpr std::int32_t OpWalk = 23;
    static constexpr std::int32_t OpCancel = 1006;
    static constexpr std::int32_t OpCustomNpc = 1850;
    static constexpr std::int32_t OpCustomLocation = 1851;
    static constexpr std::int32_t OpCustomGroundItem = 1852;
    static constexpr std::int32_t OpCustomPlayer = 1853;
    static constexpr std::int32_t OpCustomTile = 1854;

    // Category flags of the opcodes.
    static constexpr std::uint16_t CategoryCancel = 256;

    // Style flags of an entry.
    static constexpr std::int32_t StyleShiftGuarded = 1;
    static constexpr std::int32_t StyleNoTapOpen = 2;
    static constexpr std::int32_t StyleCustom = 4;

    // Custom entry lists.
    enum CustomList : std::int32_t { NpcList, LocationList, GroundItemList, PlayerList, TileList };

    static constexpr std::uint32_t TextColour = 0xffffff;
    static constexpr std::uint32_t HoveredTextColour = 0xffff00;
    static constexpr std::uint32_t BackgroundColour = 0x5d5447;

    MiniMenu(MiniMenuHost& host, std::shared_ptr<const Font> font, SpriteArray crossSprites,
             std::int32_t style);

    // The categories of an opcode; 0 for one outside the table.
    static std::uint16_t opcodeCategories(std::int32_t opcode);
    static const MiniMenuEntry& cancelEntry();

    // False when refused: open, outside the table, hidden, or full.
    bool add(std::string_view option, const MiniMenuTarget& target, std::int32_t opcode, bool lower,
             std::int32_t identifier, std::int32_t param1, std::int32_t param2, std::int32_t style);

    std::int32_t entryCount() const { return m_count; }
    std::int32_t defaultIndex() const { return m_count - 1; }
    std::int32_t selectedIndex() const;
    std::int32_t lastIndex() const { return m_count > 0 ? m_count - 1 : 0; }
    bool isOpen() const { return m_open; }
    const MiniMenuEntry& entry(std::int32_t i) const {
        return m_entries[static_cast<std::size_t>(i)];
    }
    void setTargetText(std::int32_t i, std::string_view text) {
        m_entries[static_cast<std::size_t>(i)].target.text.assign(text);
    }
    // The option, and the target text after a space when there is one.
    std::string rowText(std::int32_t i) const;

    void reset();
    void resetToCancel();
    // A new session: the menu emptied and closed, no player options, no
    // target mode (the interface it came from is gone, so none of its
    // listeners runs), no click cross and no scene entries pending.
    void resetForLogin();
    void sort();
    void swapEntries(std::int32_t i, std::int32_t j);

    // Position and size for a menu opened at (px, py), canvas pixels.
    void layout(std::int32_t px, std::int32_t py);
    // Top of entry i's row.
    std::int32_t rowTop(std::int32_t i) const;
    // The entry whose row holds the point, -1 none.
    std::int32_t rowAt(std::int32_t px, std::int32_t py) const;
    void draw(PixToolkit& toolkit, std::int32_t pointerX, std::int32_t pointerY);
    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t rowHeight() const { return m_rowHeight; }
    std::int32_t hoveredRow() const { return m_hoveredRow; }
    // Shows the laid-out menu; adding is refused while it is shown.
    void setOpen(bool open) {
        if (open != m_open) ++m_changes;
        m_open = open;
    }
    // Steps whenever what the menu draws changes other than by the pointer
    // or the cycles: opened, closed, laid out, a click cross shown.
    std::uint64_t changes() const { return m_changes; }

    // The click cross: kind 0 after a walk, 1 after a scene action.
    void showClickCross(std::int32_t x, std::int32_t y, std::int32_t kind,
                        std::string_view targetText, std::string_view optionText);
    void advanceCross() { ++m_crossTimer; }
    // The click cross (or its action text) is drawn, and changes each cycle.
    bool clickCrossShowing() const {
        return m_crossShown && m_crossActive && m_crossTimer < 2 * m_crossDuration;
    }
    void setCrossSprite(std::int32_t group, bool fade);
    void drawClickCross(PixToolkit& toolkit);
    void setCrossShown(bool shown) {
        if (shown != m_crossShown) ++m_changes;
        m_crossShown = shown;
    }
    void setActionTextShown(bool shown) {
        if (shown != m_actionTextShown) ++m_changes;
        m_actionTextShown = shown;
    }
    std::int32_t crossDuration() const { return m_crossDuration; }
    std::int32_t crossX() const { return m_crossX; }
    std::int32_t crossY() const { return m_crossY; }
    std::int32_t crossKind() const { return m_crossKind; }
    const std::string& crossOption() const { return m_crossOption; }
    bool crossActive() const { return m_crossActive; }

    // Target mode: an action waiting for a target.
    void enterTargetMode(std::int32_t componentId, std::int32_t childIndex, std::int32_t mask,
                         std::int32_t itemId);
    void endTargetMode();
    void setTargetTexts(std::string_view verb, std::string_view name);
    bool targetMode() const { return m_targetMode; }
    void clearTargetMode() { m_targetMode = false; }
    std::int32_t targetComponentId() const { return m_targetComponentId; }
    std::int32_t targetChildIndex() const { return m_targetChildIndex; }
    std::int32_t targetItemId() const { return m_targetItemId; }
    std::int32_t targetMask() const { return m_targetMask; }
    const std::string& targetVerb() const { return m_targetVerb; }
    const std::string& targetName() const { return m_targetName; }

    // Slot 1..8; "null" empties it.
    void setPlayerOption(std::int32_t slot, std::string_view text, bool lowered);
    void clearPlayerOptions();
    const std::string& playerOption(std::int32_t slot) const {
        return m_playerOptions[static_cast<std::size_t>(slot - 1)];
    }
    bool playerOptionLow(std::int32_t slot) const {
        return m_playerOptionLow[static_cast<std::size_t>(slot - 1)];
    }

    void addCustomEntry(std::int32_t key, std::string_view option, std::int32_t value,
                        std::int32_t list);
    void removeCustomEntry(std::int32_t key, std::int32_t list);
    const std::vector<MiniMenuCustomEntry>& customEntries(std::int32_t list) const {
        return m_customEntries[static_cast<std::size_t>(list)];
    }

    // A new region moved the scene entries' tiles by (dx, dy).
    void shiftSceneEntries(std::int32_t dx, std::int32_t dy);

    void setStyle(std::int32_t style);
    // Out-of-range values are stored as 0.
    void setVarCode18Mode(std::int32_t mode);
    void setVarCode22Mode(std::int32_t mode);
    std::int32_t attackModePlayer() const { return m_attackModePlayer; }
    std::int32_t attackModeNpc() const { return m_attackModeNpc; }
    // Category index 0..9; others ignored.
    void setShowMode(std::int32_t category, std::int32_t mode);
    void setHideMode(std::int32_t category, std::int32_t mode);
    void setLowerMode(std::int32_t category, std::int32_t mode);
    void setForceShift(bool on) { m_forceShift = on; }
    void setShiftGuard(bool on) { m_shiftGuard = on; }
    bool shiftGuard() const { return m_shiftGuard; }
    bool isShiftActive() const;

    bool scenePending() const { return m_scenePending; }
    void setScenePending(bool pending) { m_scenePending = pending; }
    bool scenePressRequested() const { return m_scenePressRequested; }
    void setScenePressRequested(bool requested) { m_scenePressRequested = requested; }

    // The per-cycle step, opening, closing, choosing and running entries
    // (MiniMenu_Input.cpp). openOnClick: a tap opens a menu of more than
    // two entries instead of running the default one.
    void update(input::TouchGestureHandler& gestures, bool componentDragActive, bool openOnClick);
    void open(input::TouchGestureHandler& gestures, std::int32_t x, std::int32_t y);
    void close(input::TouchGestureHandler& gestures);
    void selectAt(input::TouchGestureHandler& gestures, std::int32_t x, std::int32_t y);
    void executeEntry(input::TouchGestureHandler& gestures, std::int32_t index);
    // The entry's style asks for Shift and Shift is in force.
    bool isShiftGuarded(const MiniMenuEntry& entry) const;
    // The opcode without its lowering.
    static std::int32_t baseOpcode(std::int32_t opcode) {
        return opcode >= LoweredOpcodeBase ? opcode - LoweredOpcodeBase : opcode;
    }
    static constexpr std::int32_t OpenMenuOpcode = 1007;
    static constexpr std::int32_t OpenTrigger = 82;
    static constexpr std::int32_t CloseTrigger = 83;
    static constexpr std::int32_t HapticKind = 4;
    // How far the pointer may stray beside the open menu.
    static constexpr std::int32_t CloseMarginPixels = 10;

    // Entry builders for interface components (MiniMenu_Components.cpp).
    void addComponentEntries(const ComponentHandle& component);
    // An option n (1-10) of the component offered in the menu, or "".
    std::string_view offeredOption(const Component& component, std::int32_t n) const;
    // The component's target verb when offered, or "".
    std::string_view offeredTargetVerb(const Component& component) const;

    const Font* font() const { return m_font.get(); }
    MiniMenuHost& host() { return m_host; }

private:
    bool modeTest(std::int32_t mode, bool lowerTable) const;
    void drawActionText(PixToolkit& toolkit, std::int32_t spriteWidth, std::int32_t alpha);

    MiniMenuHost& m_host;
    std::shared_ptr<const Font> m_font;
    std::int32_t m_rowHeight = 0;
    std::int32_t m_textIndent = 0;

    bool m_scenePending = false;
    bool m_scenePressRequested = false;
    bool m_forceShift = false;
    bool m_shiftGuard = false;

    bool m_targetMode = false;
    std::int32_t m_targetComponentId = -1;
    std::int32_t m_targetChildIndex = -1;
    std::int32_t m_targetItemId = -1;
    std::int32_t m_targetMask = 0;
    std::string m_targetVerb;
    std::string m_targetName;

    std::array<std::string, PlayerOptionCount> m_playerOptions;
    std::array<bool, PlayerOptionCount> m_playerOptionLow{};
    std::array<std::vector<MiniMenuCustomEntry>, CustomListCount> m_customEntries;

    bool m_open = false;
    std::uint64_t m_changes = 0;
    std::int32_t m_hoveredRow = -1;
    std::int32_t m_count = 0;
    std::array<MiniMenuEntry, MaxEntries> m_entries;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;

    std::int32_t m_attackModeNpc = 0;
    std::int32_t m_attackModePlayer = 0;
    std::array<std::int32_t, CategoryCount> m_showModes{1, 0, 0, 0, 0, 2, 0, 0, 0, 0};
    std::array<std::int32_t, CategoryCount> m_hideModes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<std::int32_t, CategoryCount> m_lowerModes{};
    std::int32_t m_headerRows = 0;
    std::int32_t m_topMargin = 1;
    std::int32_t m_bottomMargin = 2;

    SpriteArray m_crossSprites;
    std::int32_t m_pendingCrossGroup = -1;
    bool m_crossFade = false;
    bool m_crossShown = true;
    bool m_actionTextShown = true;
    std::int32_t m_crossDuration = 20;
    std::int32_t m_crossTimer = 0;
    std::int32_t m_crossX = 0;
    std::int32_t m_crossY = 0;
    std::int32_t m_crossKind = 0;
    bool m_crossActive = false;
    std::string m_crossTarget;
    std::string m_crossOption;
};

}  // namespace mrth::tarnwick
