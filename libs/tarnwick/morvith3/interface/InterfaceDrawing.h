#pragma once
// The 2D layer of a game frame: the root interface tree drawn through the
// toolkit with each component clipped to all of its ancestors, the dragged
// component last, the scroll bars of older layers, the number texts the
// interfaces show and the debug overlay.
//
// One InterfaceDrawer is one walk over one frame. It remembers the
// interfaces and slots on the current descent, so a tree that contains
// itself ends; a dynamic layer does not walk its list again (it carries its
// parent's id) and the descent stops at MaxDepth. What the walk needs of
// the client comes through InterfaceDrawHost. Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class Component;
class Font;
class IndexedSprite;
class PixToolkit;
class SeqType;
class Sprite;

// The rectangles of what was drawn, with their dirty marks. Nothing redraws
// by slot: every frame is drawn whole; the marks are bookkeeping.
class RedrawSlots {
public:
    static constexpr std::int32_t MaxSlots = 100;

    struct Slot {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool dirty = false;
        bool redrawn = false;
        bool dirtyBefore = false;
    };

    // Start of a frame: dirty slots become redrawn, the previous flag takes
    // the dirty flag, dirty is cleared; the generation becomes generation.
    void roll(std::int32_t generation);
    void resetCount() { m_count = 0; }
    // A new slot of this rectangle; -1 once all are taken.
    std::int32_t take(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void markDirty(std::int32_t slot);
    void markAllDirty();
    // Every slot in use that overlaps the rectangle.
    void markDirty(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void markRedrawn(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Only a component drawn in the current generation.
    void invalidate(const Component& component);

    std::int32_t count() const { return m_count; }
    std::int32_t generation() const { return m_generation; }
    // Steps at every mark asked for (markDirty, markAllDirty, invalidate),
    // whether or not a slot took it.
    std::uint64_t marks() const { return m_marks; }
    const Slot& slot(std::int32_t i) const { return m_slots[static_cast<std::size_t>(i)]; }

private:
    std::array<Slot, MaxSlots> m_slots{};
    std::int32_t m_count = 0;
    std::int32_t m_generation = 0;
    std::uint64_t m_marks = 0;
};

// What the interface frame keeps from one frame to the next.
struct InterfaceFrameState {
    RedrawSlots slots;
    std::int32_t gameViewX = -1;
    std::int32_t gameViewY = -1;
    std::int32_t gameViewInterface = -1;
    std::int32_t appearanceSpriteA = -1;
    std::int32_t appearanceSpriteB = -1;
    bool appearanceSpritesTaken = false;
    // The cycle counter at the last frame: animations advance by the
    // cycles since.
    std::int32_t lastDrawCycle = 0;
    bool drawnBefore = false;
};

// The drag as the input pass left it.
struct InterfaceDragView {
    const Component* dragged = nullptr;
    bool started = false;
    bool areaSeen = false;  // the drag area was met in this cycle's input pass
    std::int32_t areaX = 0;
    std::int32_t areaY = 0;
    std::int32_t areaWidth = 0;
    std::int32_t areaHeight = 0;
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    std::int32_t grabX = 0;
    std::int32_t grabY = 0;
};

struct ObjectDrawInfo {
    bool exists = false;
    std::string name;
    bool stackable = false;
    std::string iconText;
};

// What the drawing needs of the client.
class InterfaceDrawHost {
public:
    virtual ~InterfaceDrawHost() = default;

    // The interface's components once it is in memory; null while coming.
    virtual const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) = 0;
    // The interface open in the component of id, -1 for none.
    virtual std::int32_t interfaceOpenIn(std::int32_t componentId) const = 0;
    virtual ComponentHandle liveSlotRoot(std::int32_t slot) const = 0;
    virtual bool isComponentHidden(const Component& component) const = 0;
    virtual bool isComponentActive(const Component& component) = 0;
    // Value script n of an older component.
    virtual std::int32_t runValueScript(const Component& component, std::int32_t n) = 0;
    virtual const Component* hoveredComponent() const { return nullptr; }
    // The tooltip component while it shows (its two timers agree).
    virtual const Component* shownTooltip() const { return nullptr; }
    virtual const Component* pendingDialog() const { return nullptr; }
    virtual InterfaceDragView dragView() const { return {}; }
    virtual std::int32_t cycle() const = 0;
    // A component's own font and sprite, from the component caches; ready
    // false while loading.
    virtual std::shared_ptr<const Font> componentFont(const Component& component, bool& ready);
    virtual std::shared_ptr<const Sprite> componentSprite(const Component& component, bool active,
                                                          bool& ready);
    // A sequence definition; null when there is none.
    virtual std::shared_ptr<const SeqType> sequence(std::int32_t id);
    // Fonts by id (1 for tooltips, 3 for the debug overlay).
    virtual std::shared_ptr<const Font> fontById(std::int32_t id) = 0;
    virtual ObjectDrawInfo objectInfo(std::int32_t objectId) = 0;
    // The icon of an object: count mode 0 none, 1 the count, 2 the text.
    virtual std::shared_ptr<const Sprite> objectIcon(std::int32_t objectId, std::int32_t quantity,
                                                     std::int32_t outline, std::int32_t shadow,
                                                     std::int32_t countMode,
                                                     const std::string& text) = 0;
    // Arrow 0 up, 1 down; null until the sprites loaded.
    virtual const IndexedSprite* scrollArrow(std::int32_t index) const = 0;
    // The gender of the appearance being designed.
    virtual std::int32_t designedGender() const { return 0; }

    // Special content, each drawn into the component's rectangle.
    virtual void drawGameView(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) = 0;
    // The minimap toggle, the minimap (true when it drew: its area is
    // marked redrawn) and the compass.
    virtual bool minimapShown() const { return true; }
    virtual bool drawMinimap(const Component&, std::int32_t, std::int32_t) { return false; }
    virtual void drawCompass(const Component&, std::int32_t, std::int32_t) {}
    virtual void drawWorldMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) {}
    virtual void drawWorldMapOverview(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void drawTitleFlame(std::int32_t x, std::int32_t cycle) = 0;
    // A model component at (x, y), with the clip it is drawn under.
    virtual void drawComponentModel(Component& component, std::int32_t x, std::int32_t y,
                                    bool active, std::int32_t clipLeft, std::int32_t clipTop,
                                    std::int32_t clipRight, std::int32_t clipBottom) = 0;
    // A flat triangle on the interface rasteriser, absolute pixels.
    virtual void fillInterfaceTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                       std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                       std::uint32_t colour) = 0;
    // The interface rasteriser's clip follows the toolkit's.
    virtual void setInterfaceRasteriserClip(std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t) {}

    virtual bool displayFps() const = 0;
    virtual double fps() const = 0;
    virtual std::int64_t memoryFigure() const = 0;

    // What was drawn changes by itself once the cycle counter reaches cycle
    // (an animation's next frame, a caret's blink), or in every frame (a
    // figure of the frame's own): the frame is drawn again then.
    virtual void redrawAtCycle(std::int32_t) {}
    virtual void redrawEveryFrame() {}
};

class InterfaceDrawer {
public:
    static constexpr std::int32_t MaxDepth = 32;
    static constexpr std::int32_t DragPass = static_cast<std::int32_t>(0xABCDABCD);
    static constexpr std::uint32_t ScrollTrackColour = 0x23201B;
    static constexpr std::uint32_t ScrollThumbColour = 0x4D4233;
    static constexpr std::uint32_t ScrollDarkColour = 0x332D25;
    static constexpr std::uint32_t ScrollLightColour = 0x766654;
    static constexpr std::uint32_t TooltipColour = 0xFFFFA0;
    static constexpr std::uint32_t DebugColour = 0xFFFF00;
    static constexpr std::int32_t TooltipFont = 1;
    static constexpr std::int32_t DebugFont = 3;

    InterfaceDrawer(InterfaceDrawHost& host, PixToolkit& toolkit, InterfaceFrameState& state)
        : m_host(host), m_toolkit(toolkit), m_state(state), m_drag(host.dragView()) {}

    // The slot count restarts and the root interface is drawn over the
    // whole canvas.
    void drawRoot(std::int32_t rootInterface, std::int32_t width, std::int32_t height);
    // Model animations and older rotations advance by cycles, through the
    // same tree the drawing walks.
    void advanceInterfaceAnimations(std::int32_t id, std::int32_t cycles);
    void advanceComponentAnimations(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                                    std::int32_t cycles);
    void drawInterface(std::int32_t id, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom, std::int32_t offsetX, std::int32_t offsetY,
                       std::int32_t slot);
    void drawComponents(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                        std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::int32_t offsetX, std::int32_t offsetY,
                        std::int32_t slot);
    void drawHostedSlot(std::int32_t slotIndex, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom, std::int32_t offsetX,
                        std::int32_t offsetY, std::int32_t slot);
    void drawScrollBar(std::int32_t x, std::int32_t y, std::int32_t scroll, std::int32_t height,
                       std::int32_t scrollHeight);
    // Right-aligned so that it ends at x.
    void drawDebugText(std::int32_t x, std::int32_t y, std::string_view text);
    void drawThickLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t colour, std::int32_t width);
    // Content types 324, 325, 327 and 328.
    void updateAppearanceComponent(Component& component);
    std::string substituteValues(std::string_view text, const Component& component);

private:
    struct Clip {
        std::int32_t left, top, right, bottom;
    };

    void drawComponent(const std::vector<ComponentHandle>& list, Component& c, const Clip& outer,
                       std::int32_t offsetX, std::int32_t offsetY, std::int32_t slot);
    // False when the content replaces the type.
    bool drawContent(Component& c, std::int32_t x, std::int32_t y);
    void drawLayer(const std::vector<ComponentHandle>& list, Component& c, const Clip& clip,
                   const Clip& outer, std::int32_t x, std::int32_t y, std::int32_t slot);
    void drawRectangle(const Component& c, std::int32_t x, std::int32_t y, bool active,
                       bool hovered, std::int32_t transparency);
    void drawText(Component& c, std::int32_t x, std::int32_t y, bool active, bool hovered);
    void drawSprite(Component& c, std::int32_t x, std::int32_t y, bool active,
                    std::int32_t transparency, const Clip& outer, std::int32_t slot);
    void drawTooltip(const Component& c, std::int32_t x, std::int32_t y, const Clip& clip);
    void drawLine(const Component& c, std::int32_t x, std::int32_t y, std::int32_t transparency);
    void drawCircle(const Component& c, std::int32_t x, std::int32_t y, std::int32_t transparency);
    void drawOverlay(const Component& c, std::int32_t x, std::int32_t y);
    void advanceModel(Component& c, std::int32_t cycles);
    void setClip(const Clip& clip);
    std::shared_ptr<const Sprite> objectSprite(const Component& c);

    InterfaceDrawHost& m_host;
    PixToolkit& m_toolkit;
    InterfaceFrameState& m_state;
    InterfaceDragView m_drag;
    std::int32_t m_depth = 0;
    std::vector<std::int32_t> m_interfaces;  // on the current descent
    std::vector<std::int32_t> m_slots;
    // Where the dragged component was met in the normal pass.
    const std::vector<ComponentHandle>* m_deferredList = nullptr;
    std::int32_t m_deferredX = 0;
    std::int32_t m_deferredY = 0;
};

// What the input pass knows of the pointer over a scroll bar.
struct ScrollBarPointer {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool held = false;  // the gesture is in its held state
    std::int32_t wheel = 0;
};

// The arrows, the thumb drag and the wheel over an older layer's bar at x
// (its left edge); thumbDrag carries the drag from one cycle to the next.
// True when scrollY changed (the caller marks the component for redraw).
bool handleScrollBarInput(Component& component, std::int32_t x, std::int32_t y, std::int32_t height,
                          std::int32_t scrollHeight, const ScrollBarPointer& pointer,
                          bool& thumbDrag);
// The scroll bar thumb: (height - 32) * height / scrollHeight, at least 8.
std::int32_t scrollThumbLength(std::int32_t height, std::int32_t scrollHeight);
// "*" from 999999999 up, else the decimal value.
std::string formatValueNumber(std::int32_t value);
// The coloured count of a stack, with thousands separated.
std::string formatObjectCount(std::int32_t value);

}  // namespace mrth::tarnwick
