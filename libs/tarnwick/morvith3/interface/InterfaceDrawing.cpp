// The interface frame's walk over the component tree.
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MarkupText.h"
#include "core/Rect.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextFieldDraw.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

namespace {

// The cycle counter n cycles on, wrapping as the counter does.
std::int32_t CycleAfter(std::int32_t cycle, std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cycle) +
                                     static_cast<std::uint32_t>(n));
}

// Tells whether an id is already being walked further up the call stack, which stops an interface
// or hosted slot that contains itself from recursing.
bool onDescent(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Transparency 0 is opaque, alpha 255; the 128 of a dragged component becomes alpha 127.
std::int32_t alphaOf(std::int32_t transparency) {
    return 255 - transparency;
}

// The size a component scales and tiles against: the full image.
std::int32_t spriteWidth(const Sprite& sprite) {
    // A sprite without a full width falls back to the width of its stored pixels.
    return sprite.m_fullWidth > 0 ? sprite.m_fullWidth : sprite.m_width;
}
std::int32_t spriteHeight(const Sprite& sprite) {
    return sprite.m_fullHeight > 0 ? sprite.m_fullHeight : sprite.m_height;
}

}  // namespace

// --- Redraw slots ---

void RedrawSlots::roll(std::int32_t generation) {
    // Moves the marks on by one frame: a dirty slot becomes redrawn, its mark is kept in
    // dirtyBefore, and dirty is cleared for new marks. Only slots handed out so far are visited.
    for (std::int32_t i = 0; i < m_count; ++i) {
        Slot& s = m_slots[static_cast<std::size_t>(i)];
        if (s.dirty) s.redrawn = true;
        s.dirtyBefore = s.dirty;
        s.dirty = false;
    }
    // Components stamped with an earlier generation no longer match, so invalidate ignores their
    // old slot numbers until drawComponents stamps them again.
    m_generation = generation;
}

// Hands out the next slot, or -1 when the table is full. The slot's flags are left alone, so a
// mark set by markAllDirty before it was handed out still stands.
std::int32_t RedrawSlots::take(std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height) {
    if (m_count >= MaxSlots) return -1;
    Slot& s = m_slots[static_cast<std::size_t>(m_count)];
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    return m_count++;
}

void RedrawSlots::markDirty(std::int32_t slot) {
    ++m_marks;
    // A slot of -1, from a full table, only raises the mark count.
    if (slot >= 0 && slot < MaxSlots) m_slots[static_cast<std::size_t>(slot)].dirty = true;
}

void RedrawSlots::markAllDirty() {
    ++m_marks;
    // Goes over the whole table, not just the first m_count slots, so slots taken later are marked
    // too.
    for (Slot& s : m_slots) s.dirty = true;
}

void RedrawSlots::markDirty(std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
    ++m_marks;
    for (std::int32_t i = 0; i < m_count; ++i) {
        Slot& s = m_slots[static_cast<std::size_t>(i)];
        // Edges are half-open: a slot covering x 0 to 9 is not touched by an area that starts at
        // 10.
        if (x < s.x + s.width && s.x < x + width && y < s.y + s.height && s.y < y + height)
            s.dirty = true;
    }
}

// The same overlap test as markDirty, but it sets redrawn and leaves the mark count as it is.
void RedrawSlots::markRedrawn(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) {
    for (std::int32_t i = 0; i < m_count; ++i) {
        Slot& s = m_slots[static_cast<std::size_t>(i)];
        if (x < s.x + s.width && s.x < x + width && y < s.y + s.height && s.y < y + height)
            s.redrawn = true;
    }
}

void RedrawSlots::invalidate(const Component& component) {
    // Counted whether or not the component was drawn: it may show again.
    ++m_marks;
    // The slot number means something only in the generation in which the component was stamped; a
    // stale one may belong to another component by now.
    if (component.redrawGeneration == m_generation) markDirty(component.redrawSlot);
}

// --- Host defaults ---

std::shared_ptr<const Font> InterfaceDrawHost::componentFont(const Component& component,
                                                             bool& ready) {
    return component.getFont(ready);
}

std::shared_ptr<const Sprite> InterfaceDrawHost::componentSprite(const Component& component,
                                                                 bool active, bool& ready) {
    return component.getSprite(active, ready);
}

std::shared_ptr<const SeqType> InterfaceDrawHost::sequence(std::int32_t id) {
    return getSeqType(id);
}

// --- Scroll bars ---

bool handleScrollBarInput(Component& c, std::int32_t x, std::int32_t y, std::int32_t h,
                          std::int32_t sh, const ScrollBarPointer& pointer, bool& thumbDrag) {
    // While the thumb was being dragged on the last call, the track reaches 32 pixels further on
    // both sides, so a pointer that strays a little keeps its hold.
    const std::int32_t widen = thumbDrag ? 32 : 0;
    // Cleared on each call and set again only by the thumb branch, so releasing the button or
    // moving onto an arrow ends the drag.
    thumbDrag = false;
    const std::int32_t before = c.scrollY;
    const std::int32_t px = pointer.x;
    const std::int32_t py = pointer.y;
    if (pointer.held) {
        const bool inColumn = px >= x && px < x + 16;
        if (inColumn && py >= y && py < y + 16) {
            c.scrollY -= 4;
        } else if (inColumn && py >= y + h - 16 && py < y + h) {
            c.scrollY += 4;
        } else if (px >= x - widen && px < x + 16 + widen && py >= y + 16 && py < y + h - 16) {
            const std::int32_t t = scrollThumbLength(h, sh);
            // A bar too short for its thumb has no travel to drag along.
            const std::int32_t travel = h - t - 32;
            if (travel > 0) {
                // Puts the thumb's middle under the pointer. With h 200 and sh 500 the thumb is 67
                // and the travel 101; a pointer 116 below y gives (116 - 33 - 16) * 300 / 101 =
                // 199. The result is not clamped here, so near the ends it can fall outside the
                // scroll range.
                c.scrollY = static_cast<std::int32_t>(std::int64_t{py - t / 2 - y - 16} *
                                                      (std::int64_t{sh} - h) / travel);
                thumbDrag = true;
            }
        }
    }
    // The wheel works over the content to the left of the bar as well as over the bar, and needs
    // no button held.
    if (pointer.wheel != 0 && px >= x - c.width && px < x + 16 && py >= y && py <= y + h)
        c.scrollY += pointer.wheel * 45;
    return c.scrollY != before;
}

// --- Numbers ---

std::int32_t scrollThumbLength(std::int32_t height, std::int32_t scrollHeight) {
    // The thumb takes the share of the track that the visible height has of the content: height
    // 200 of 1000 gives 168 * 200 / 1000 = 33. It is never below 8, which also covers heights
    // under 32.
    if (scrollHeight <= 0) return 8;
    const std::int64_t t = std::int64_t{height - 32} * height / scrollHeight;
    return static_cast<std::int32_t>(std::max<std::int64_t>(t, 8));
}

std::string formatValueNumber(std::int32_t value) {
    // From 999999999 up the number is replaced by a star.
    if (value >= 999999999) return "*";
    return std::to_string(value);
}

std::string formatObjectCount(std::int32_t value) {
    const std::string digits = std::to_string(value);
    // The sign stays outside the groups.
    const std::size_t sign = value < 0 ? 1 : 0;
    std::string s = digits.substr(0, sign);
    const std::size_t n = digits.size() - sign;
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three, but not before
        // the first: 1234567 becomes 1,234,567.
        if (i > 0 && (n - i) % 3 == 0) s += ',';
        s += digits[sign + i];
    }
    const std::size_t length = s.size();
    // The length counts the commas. 12,345,678 has 10 characters and loses its last 8 to give 12M;
    // 100,000 has 7 and loses 4 to give 100K. The full number follows in brackets.
    if (length >= 10)
        return " " + ColourTag(0xFF80) + s.substr(0, length - 8) + "M  (" + s + ")</col>";
    if (length >= 7)
        return " " + ColourTag(0xFFFFFF) + s.substr(0, length - 4) + "K  (" + s + ")</col>";
    return " " + ColourTag(0xFFFF00) + s + "</col>";
}

std::string InterfaceDrawer::substituteValues(std::string_view text, const Component& component) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // %1 to %5 run value scripts 0 to 4. Any other text, such as %6 or a percent sign at the
        // end, is copied as it stands, and a script's result is not searched again.
        if (text[i] == '%' && next >= '1' && next <= '5') {
            out += formatValueNumber(m_host.runValueScript(component, next - '1'));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// --- The walk ---

void InterfaceDrawer::setClip(const Clip& clip) {
    // The toolkit and the host's rasteriser keep separate clips. They have to be set together, or
    // models and thick lines would be cut differently from the rest.
    m_toolkit.SetClip(clip.left, clip.top, clip.right, clip.bottom);
    m_host.setInterfaceRasteriserClip(clip.left, clip.top, clip.right, clip.bottom);
}

// Resets the slot count, then walks with slot -1, which makes each top-level component take a
// redraw slot of its own.
void InterfaceDrawer::drawRoot(std::int32_t rootInterface, std::int32_t width,
                               std::int32_t height) {
    m_state.slots.resetCount();
    drawInterface(rootInterface, 0, 0, width, height, 0, 0, -1);
}

// Steps the animations of an interface and of those open inside it. One that is already on the
// stack, or whose list is not loaded, is passed over.
void InterfaceDrawer::advanceInterfaceAnimations(std::int32_t id, std::int32_t cycles) {
    if (onDescent(m_interfaces, id)) return;
    const std::vector<ComponentHandle>* list = m_host.loadInterfaceList(id);
    if (list == nullptr) return;
    m_interfaces.push_back(id);
    advanceComponentAnimations(*list, -1, cycles);
    m_interfaces.pop_back();
}

void InterfaceDrawer::advanceComponentAnimations(const std::vector<ComponentHandle>& list,
                                                 std::int32_t parentId, std::int32_t cycles) {
    if (m_depth >= MaxDepth) return;
    ++m_depth;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ComponentHandle& handle = list[i];
        // The list is flat: each level scans all of it and picks out the components whose parentId
        // matches, starting from -1 at the top.
        if (!handle || handle->parentId != parentId) continue;
        Component& c = *handle;
        // A hidden component, with all below it, stands still and resumes from the same frame when
        // shown.
        if (c.newFormat && m_host.isComponentHidden(c)) continue;
        if (c.type == Component::TypeLayer) {
            // A hidden old-format layer is stepped only while it is the hovered component, the
            // same condition under which drawComponent draws it.
            if (!c.newFormat && c.hidden && m_host.hoveredComponent() != &c) continue;
            const bool dynamic = c.childIndex >= 0;
            if (!dynamic) advanceComponentAnimations(list, c.id, cycles);
            if (!c.children.empty()) advanceComponentAnimations(c.children, c.id, cycles);
            if (!dynamic && !c.detached) {
                const std::int32_t open = m_host.interfaceOpenIn(c.id);
                if (open != -1) advanceInterfaceAnimations(open, cycles);
            }
        } else if (c.type == Component::TypeModel) {
            advanceModel(c, cycles);
        }
    }
    --m_depth;
}

// Advances the model's sequence and, for old-format components, its steady rotation. Each change
// invalidates the component's slot, and the host is told at which cycle the picture will next
// differ.
void InterfaceDrawer::advanceModel(Component& c, std::int32_t cycles) {
    if (c.sequenceId != -1 || c.activeSequenceId != -1) {
        // The chosen id can still be -1 when only the other state has a sequence; then no frame is
        // stepped.
        const std::int32_t id = m_host.isComponentActive(c) ? c.activeSequenceId : c.sequenceId;
        const std::shared_ptr<const SeqType> seq = id != -1 ? m_host.sequence(id) : nullptr;
        if (seq && seq->isSkeletal()) {
            const std::int32_t duration = seq->getSkeletalFrameCount();
            c.animFrame += cycles;
            if (c.animFrame >= duration) {
                // Steps back by the loop offset: with duration 100 and offset 40, frame 103
                // becomes 63. If that still lies outside the sequence, it starts again at 0.
                c.animFrame -= seq->m_loopOffset;
                if (c.animFrame < 0 || c.animFrame >= duration) c.animFrame = 0;
            }
            m_state.slots.invalidate(c);
            // A skeletal frame each cycle.
            m_host.redrawAtCycle(CycleAfter(m_host.cycle(), 1));
        } else if (seq) {
            // The two lists may differ in length, so wrapping goes by the frame ids while each
            // length lookup is checked against the lengths.
            const auto frames = static_cast<std::int32_t>(seq->m_frameIds.size());
            const auto lengths = static_cast<std::int32_t>(seq->m_frameLengths.size());
            c.animFrameCycle += cycles;
            // Frames of no length would step without end: one pass over
            // the frames that consumes nothing ends the loop.
            std::int32_t idleSteps = 0;
            while (c.animFrame >= 0 && c.animFrame < lengths && idleSteps <= frames) {
                const std::int32_t length =
                    seq->m_frameLengths[static_cast<std::size_t>(c.animFrame)];
                // A frame stays until the cycles exceed its length. With lengths of 4, 10 cycles
                // on frame 0 leave 6 on frame 1, then 2 on the one after.
                if (length >= c.animFrameCycle) break;
                c.animFrameCycle -= length;
                idleSteps = length > 0 ? 0 : idleSteps + 1;
                ++c.animFrame;
                if (c.animFrame >= frames) {
                    c.animFrame -= seq->m_loopOffset;
                    if (c.animFrame < 0 || c.animFrame >= frames) c.animFrame = 0;
                }
                m_state.slots.invalidate(c);
            }
            // The next frame comes once the cycles pass the shown frame's
            // length; a frame of no length steps at once.
            if (c.animFrame >= 0 && c.animFrame < lengths) {
                const std::int32_t length =
                    seq->m_frameLengths[static_cast<std::size_t>(c.animFrame)];
                // With length 4 and 1 cycle used, the wait is 4: the count then stands at 5, the
                // first value above the length.
                const std::int32_t wait = std::max(1, length - c.animFrameCycle + 1);
                m_host.redrawAtCycle(CycleAfter(m_host.cycle(), wait));
            }
        }
    }
    if (!c.newFormat && c.modelRotationSpeed != 0) {
        // Wrapping sums: only the low 11 bits are kept.
        const auto n = static_cast<std::uint32_t>(cycles);
        const auto speed = c.modelRotationSpeed;
        // The speed packs two steps: the upper 16 bits turn X, the low bits turn Z. Speed
        // 0x00020005 over 3 cycles adds 6 to X and 15 to Z; an angle of 2040 plus 15 wraps to 7.
        c.modelAngleX = static_cast<std::int32_t>((static_cast<std::uint32_t>(c.modelAngleX) +
                                                   n * static_cast<std::uint32_t>(speed >> 16)) &
                                                  0x7FF);
        c.modelAngleZ = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(c.modelAngleZ) + n * static_cast<std::uint32_t>(speed)) &
            0x7FF);
        m_state.slots.invalidate(c);
        m_host.redrawAtCycle(CycleAfter(m_host.cycle(), 1));
    }
}

// Draws one interface in two passes: its components in list order, then the dragged one if it was
// deferred, so that it lies on top of the others. The left to bottom arguments are the clip; the
// offset is where the components are placed.
void InterfaceDrawer::drawInterface(std::int32_t id, std::int32_t left, std::int32_t top,
                                    std::int32_t right, std::int32_t bottom, std::int32_t offsetX,
                                    std::int32_t offsetY, std::int32_t slot) {
    if (onDescent(m_interfaces, id)) return;
    const std::vector<ComponentHandle>* list = m_host.loadInterfaceList(id);
    if (list == nullptr) {
        // Nothing can be drawn yet, so the area is marked to be tried again: the given slot, or
        // all of them when the interface has none.
        if (slot != -1)
            m_state.slots.markDirty(slot);
        else
            m_state.slots.markAllDirty();
        return;
    }
    m_interfaces.push_back(id);
    // An interface opened inside this one defers its own dragged component.
    const std::vector<ComponentHandle>* outerDeferred = m_deferredList;
    const std::int32_t outerX = m_deferredX;
    const std::int32_t outerY = m_deferredY;
    // Cleared so that the check after the walk sees only a component deferred within this
    // interface.
    m_deferredList = nullptr;
    drawComponents(*list, -1, left, top, right, bottom, offsetX, offsetY, slot);
    if (m_deferredList != nullptr) {
        const std::vector<ComponentHandle>& deferred = *m_deferredList;
        m_deferredList = nullptr;
        // The component keeps the offset of the layer it sits in but gets the clip of the whole
        // interface, so it can be dragged out of that layer without being cut off.
        drawComponents(deferred, DragPass, left, top, right, bottom, m_deferredX, m_deferredY,
                       slot);
    }
    m_deferredList = outerDeferred;
    m_deferredX = outerX;
    m_deferredY = outerY;
    m_interfaces.pop_back();
}

// Draws the components of list whose parentId matches, in list order, so later ones cover earlier
// ones. With DragPass it draws the dragged component alone, whatever its parent.
void InterfaceDrawer::drawComponents(const std::vector<ComponentHandle>& list,
                                     std::int32_t parentId, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom, std::int32_t offsetX,
                                     std::int32_t offsetY, std::int32_t slot) {
    // The depth limit ends walks that the interface and slot stacks do not catch, such as parent
    // ids that lead back to themselves.
    if (m_depth >= MaxDepth) return;
    ++m_depth;
    const Clip outer{left, top, right, bottom};
    setClip(outer);
    const Component* dragged = m_drag.dragged;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ComponentHandle& handle = list[i];
        if (!handle) continue;
        Component& c = *handle;
        if (parentId == DragPass) {
            if (&c != dragged) continue;
        } else if (c.parentId != parentId) {
            continue;
        }
        // Without a slot from above each component takes its own; otherwise it shares its
        // ancestor's, so a change deep in a layer redraws the whole top-level area. This comes
        // before the hidden test, so a hidden component also has a slot to invalidate.
        const std::int32_t own =
            slot == -1 ? m_state.slots.take(offsetX + c.x, offsetY + c.y, c.width, c.height) : slot;
        c.redrawSlot = own;
        c.redrawGeneration = m_state.slots.generation();
        if (c.newFormat && m_host.isComponentHidden(c)) continue;
        if (c.contentType > 0) updateAppearanceComponent(c);
        // Put off until drawInterface has finished the normal pass. A component with dragInPlace
        // is drawn in its usual turn.
        if (&c == dragged && parentId != DragPass && !c.dragInPlace) {
            m_deferredList = &list;
            m_deferredX = offsetX;
            m_deferredY = offsetY;
            continue;
        }
        drawComponent(list, c, outer, offsetX, offsetY, own);
    }
    --m_depth;
}

// Works out position and clip, lets drawContent handle special content, then draws by type. The
// caller's clip is set again at the end because the steps between may narrow it.
void InterfaceDrawer::drawComponent(const std::vector<ComponentHandle>& list, Component& c,
                                    const Clip& outer, std::int32_t offsetX, std::int32_t offsetY,
                                    std::int32_t slot) {
    std::int32_t x = offsetX + c.x;
    std::int32_t y = offsetY + c.y;
    std::int32_t transparency = c.transparency;
    const InterfaceDragView& drag = m_drag;
    if (&c == drag.dragged) {
        // The component follows the pointer, less the point where it was grabbed, and is held
        // inside the drag area. In an area from 0 with width 100, a component 30 wide stays
        // between 0 and 70. Until the drag has started and the area is known it stays at its own
        // place.
        if (drag.started && drag.areaSeen) {
            x = std::max(drag.pointerX - drag.grabX, drag.areaX);
            x = std::min(x, drag.areaX + drag.areaWidth - c.width);
            y = std::max(drag.pointerY - drag.grabY, drag.areaY);
            y = std::min(y, drag.areaY + drag.areaHeight - c.height);
        }
        if (!c.dragInPlace) transparency = 128;
    }

    Clip clip;
    if (c.type == Component::TypeLine) {
        // A line includes its far end point, hence the + 1. Without it a horizontal line would
        // have an empty clip and be dropped below.
        clip = {std::min(x, x + c.width), std::min(y, y + c.height), std::max(x, x + c.width) + 1,
                std::max(y, y + c.height) + 1};
    } else {
        clip = {x, y, x + c.width, y + c.height};
    }
    clip.left = std::max(clip.left, outer.left);
    clip.top = std::max(clip.top, outer.top);
    clip.right = std::min(clip.right, outer.right);
    clip.bottom = std::min(clip.bottom, outer.bottom);
    // Only new-format components are dropped for an empty clip. Old-format ones go on, since a
    // scroll bar or tooltip is drawn outside the component's own box.
    if (c.newFormat && (clip.left >= clip.right || clip.top >= clip.bottom)) return;

    if (!drawContent(c, x, y)) {
        setClip(outer);
        return;
    }
    const bool hovered = m_host.hoveredComponent() == &c;
    switch (c.type) {
        case Component::TypeLayer:
        case Component::TypeSpecial:
            if (!c.newFormat && c.hidden && !hovered) return;
            drawLayer(list, c, clip, outer, x, y, slot);
            break;
        case Component::TypeRectangle:
            drawRectangle(c, x, y, m_host.isComponentActive(c), hovered, transparency);
            break;
        case Component::TypeText:
            drawText(c, x, y, m_host.isComponentActive(c), hovered);
            break;
        case Component::TypeSprite:
            drawSprite(c, x, y, !c.newFormat && m_host.isComponentActive(c), transparency, outer,
                       slot);
            break;
        case Component::TypeModel:
            // The model gets the caller's clip, not the component's own box, so it may reach
            // beyond that box.
            m_host.drawComponentModel(c, x, y, m_host.isComponentActive(c), outer.left, outer.top,
                                      outer.right, outer.bottom);
            break;
        case Component::TypeTooltip:
            drawTooltip(c, x, y, outer);
            break;
        case Component::TypeLine:
            drawLine(c, x, y, transparency);
            break;
        case Component::TypeCircle:
            drawCircle(c, x, y, transparency);
            break;
        case Component::TypeTextField:
            if (c.textField) {
                bool ready = true;
                const std::shared_ptr<const Font> font = m_host.componentFont(c, ready);
                drawComponentTextField(c, x, y, font.get(), m_toolkit);
                const std::int32_t blink = c.textField->ticksToCaretChange();
                // Asks for a frame at the tick on which the caret changes; a count of 0 or less
                // asks for none.
                if (blink > 0) m_host.redrawAtCycle(CycleAfter(m_host.cycle(), blink));
            }
            break;
        default:
            break;
    }
    setClip(outer);
}

// Returns false when the content is all there is to draw and the component's type is to be
// ignored; true lets the drawing by type go on over whatever was drawn here.
bool InterfaceDrawer::drawContent(Component& c, std::int32_t x, std::int32_t y) {
    switch (c.contentType) {
        case 1336:
            if (m_host.displayFps()) {
                drawOverlay(c, x, y);
                // Its figures are the frame's own.
                m_host.redrawEveryFrame();
            }
            return false;
        case 1337:
            m_state.gameViewX = x;
            m_state.gameViewY = y;
            // The upper half of a component id is its interface: 0x00950003 gives 0x95.
            m_state.gameViewInterface = c.id >> 16;
            m_host.drawGameView(x, y, c.width, c.height);
            return false;
        case 1338:
            if (m_host.minimapShown() && m_host.drawMinimap(c, x, y))
                m_state.slots.markRedrawn(x, y, c.width, c.height);
            return false;
        case 1339:
            m_host.drawCompass(c, x, y);
            return false;
        case 1400:
            m_host.drawWorldMap(x, y, c.width, c.height, m_host.cycle());
            return true;
        case 1401:
            m_host.drawWorldMapOverview(x, y, c.width, c.height);
            return true;
        case 1402:
            // The flames rise a step every cycle.
            m_host.drawTitleFlame(x, m_host.cycle());
            m_host.redrawAtCycle(CycleAfter(m_host.cycle(), 1));
            return true;
        default:
            return true;
    }
}

// Draws what a layer holds in three steps: list components that name it as parent, then its
// dynamic children, then the interface open in it, each over the one before.
void InterfaceDrawer::drawLayer(const std::vector<ComponentHandle>& list, Component& c,
                                const Clip& clip, const Clip& outer, std::int32_t x, std::int32_t y,
                                std::int32_t slot) {
    const bool layer = c.type == Component::TypeLayer;
    if (layer && !c.newFormat) {
        // The order of min and max matters: content of 80 in a layer of 100 gives -20 from the
        // min, and the max brings that back to 0.
        c.scrollY = std::max(0, std::min(c.scrollY, c.scrollHeight - c.height));
    }
    const std::int32_t childX = x - c.scrollX;
    const std::int32_t childY = y - c.scrollY;
    // A dynamic child carries its parent's id: by id it would find its
    // siblings and the interface open in its parent.
    const bool dynamic = c.childIndex >= 0;
    if (layer && !dynamic)
        drawComponents(list, c.id, clip.left, clip.top, clip.right, clip.bottom, childX, childY,
                       slot);
    if (!c.children.empty())
        drawComponents(c.children, c.id, clip.left, clip.top, clip.right, clip.bottom, childX,
                       childY, slot);
    if (layer && !dynamic && !c.detached) {
        const std::int32_t open = m_host.interfaceOpenIn(c.id);
        // The opened interface is placed at the layer's own corner, so the layer's scroll does not
        // move it.
        if (open != -1 && m_depth < MaxDepth)
            drawInterface(open, clip.left, clip.top, clip.right, clip.bottom, x, y, slot);
    }
    // The scroll bar lies to the right of the layer, outside the layer's clip, so the outer clip
    // must be back before it is drawn.
    setClip(outer);
    if (layer && !c.newFormat && c.scrollHeight > c.height)
        drawScrollBar(x + c.width, y, c.scrollY, c.height, c.scrollHeight);
}

void InterfaceDrawer::drawRectangle(const Component& c, std::int32_t x, std::int32_t y, bool active,
                                    bool hovered, std::int32_t transparency) {
    std::int32_t colour = active ? c.activeColour : c.colour;
    if (hovered) {
        const std::int32_t hover = active ? c.activeHoverColour : c.hoverColour;
        // A hover colour of 0 means there is none, and the normal colour stays.
        if (hover != 0) colour = hover;
    }
    const auto rgb = static_cast<std::uint32_t>(colour);
    if (c.filled) {
        // The gradients run from colour to activeColour, so hover and active state do not change
        // them. Mode 2 also gives each end its own transparency.
        if (c.fillMode == 1) {
            m_toolkit.FillGradient(x, y, c.width, c.height, static_cast<std::uint32_t>(c.colour),
                                   static_cast<std::uint32_t>(c.activeColour));
        } else if (c.fillMode == 2) {
            m_toolkit.FillGradientAlpha(x, y, c.width, c.height,
                                        static_cast<std::uint32_t>(c.colour),
                                        static_cast<std::uint32_t>(c.activeColour),
                                        alphaOf(c.transparency), alphaOf(c.transparency2));
        } else if (transparency == 0) {
            m_toolkit.FillRect(x, y, c.width, c.height, rgb);
        } else {
            m_toolkit.FillRectAlpha(x, y, c.width, c.height, rgb, alphaOf(transparency));
        }
    } else if (transparency == 0) {
        m_toolkit.DrawRect(x, y, c.width, c.height, rgb);
    } else {
        m_toolkit.DrawRectAlpha(x, y, c.width, c.height, rgb, alphaOf(transparency));
    }
}

void InterfaceDrawer::drawText(Component& c, std::int32_t x, std::int32_t y, bool active,
                               bool hovered) {
    bool ready = true;
    const std::shared_ptr<const Font> font = m_host.componentFont(c, ready);
    if (!font) {
        if (ready) m_state.slots.invalidate(c);
        return;
    }
    // Later steps override earlier ones: the component's text, then the active text, then an
    // object's name, and last the waiting message of a pending dialog.
    std::int32_t colour = c.colour;
    std::string text = c.text;
    if (active) {
        colour = hovered && c.activeHoverColour != 0 ? c.activeHoverColour : c.activeColour;
        if (!c.activeText.empty()) text = c.activeText;
    } else if (hovered && c.hoverColour != 0) {
        colour = c.hoverColour;
    }
    if (c.newFormat && c.objectId != -1) {
        const ObjectDrawInfo info = m_host.objectInfo(c.objectId);
        text = info.name.empty() ? "null" : info.name;
        // The amount is added for a stackable object or any quantity other than 1; a quantity of
        // -1 suppresses it in both cases.
        if ((info.stackable || c.objectQuantity != 1) && c.objectQuantity != -1)
            text = ColourTag(0xFF9040) + text + "</col> x" + formatObjectCount(c.objectQuantity);
    }
    if (m_host.pendingDialog() == &c) {
        text = "Please wait...";
        colour = c.colour;
    }
    // Placeholders are filled only in old-format text; in new-format text %1 is shown as written.
    if (!c.newFormat) text = substituteValues(text, c);
    font->drawLines(text, Rect(x, y, c.width, c.height), static_cast<std::uint32_t>(colour),
                    c.textShadow ? 0 : -1, c.textXAlign, c.textYAlign, c.lineHeight, m_toolkit);
}

// Chooses what the icon carries: the count, the definition's own text, or nothing. Bit 4 of the
// mode consults the definition, bit 1 allows a count, and bit 2 shows it even for a quantity of 1.
// Mode 1 with quantity 1 therefore shows none, while mode 3 does.
std::shared_ptr<const Sprite> InterfaceDrawer::objectSprite(const Component& c) {
    const std::int32_t mode = c.objectCountMode;
    ObjectDrawInfo info;
    const bool byDefinition = (mode & 4) != 0;
    if (byDefinition) info = m_host.objectInfo(c.objectId);
    const bool useDefinition = byDefinition && info.exists;
    const bool stackable = useDefinition && info.stackable;
    const bool showCount = (mode & 1) != 0 && c.objectQuantity != -1 &&
                           (c.objectQuantity != 1 || (mode & 2) != 0 || stackable);
    // A count wins over the definition's text; the text is passed only when no count is shown.
    if (showCount || !useDefinition || info.iconText.empty())
        return m_host.objectIcon(c.objectId, c.objectQuantity, c.outline, c.shadowColour,
                                 showCount ? 1 : 0, std::string());
    return m_host.objectIcon(c.objectId, c.objectQuantity, c.outline, c.shadowColour, 2,
                             info.iconText);
}

void InterfaceDrawer::drawSprite(Component& c, std::int32_t x, std::int32_t y, bool active,
                                 std::int32_t transparency, const Clip& outer, std::int32_t slot) {
    bool ready = true;
    if (!c.newFormat) {
        const std::shared_ptr<const Sprite> sprite = m_host.componentSprite(c, active, ready);
        if (sprite)
            m_toolkit.DrawSprite(*sprite, x, y);
        else if (ready)
            m_state.slots.invalidate(c);
        return;
    }
    const std::shared_ptr<const Sprite> sprite =
        c.objectId != -1 ? objectSprite(c) : m_host.componentSprite(c, false, ready);
    if (sprite) {
        const Sprite& s = *sprite;
        const std::int32_t sw = spriteWidth(s);
        const std::int32_t sh = spriteHeight(s);
        if (c.tiling) {
            // Sizes of 0 would divide by zero in the counts below.
            if (sw > 0 && sh > 0) {
                ClipRect saved;
                m_toolkit.GetClip(saved);
                // The last column and row may overhang the component, and this clip cuts them off.
                m_toolkit.IntersectClip(x, y, x + c.width, y + c.height);
                // Rounded up: a width of 100 with tiles of 30 needs (100 + 29) / 30 = 4 columns.
                const std::int32_t columns = (c.width + sw - 1) / sw;
                const std::int32_t rows = (c.height + sh - 1) / sh;
                for (std::int32_t column = 0; column < columns; ++column) {
                    for (std::int32_t row = 0; row < rows; ++row) {
                        const std::int32_t tx = x + column * sw;
                        const std::int32_t ty = y + row * sh;
                        if (c.spriteAngle != 0)
                            m_toolkit.DrawSpriteRotatedCentred(s, tx + sw / 2, ty + sh / 2,
                                                               c.spriteAngle, 4096);
                        else if (transparency != 0)
                            m_toolkit.DrawSpriteAlpha(s, tx, ty, alphaOf(transparency));
                        else
                            m_toolkit.DrawSprite(s, tx, ty);
                    }
                }
                m_toolkit.RestoreClip(saved);
            }
        } else if (c.spriteAngle != 0) {
            // 4096 stands for full size: a sprite 50 wide in a component 100 wide gets 8192. Only
            // the width sets the scale, so the height follows in proportion.
            const std::int32_t scale =
                sw > 0 ? static_cast<std::int32_t>(std::int64_t{c.width} * 4096 / sw) : 4096;
            m_toolkit.DrawSpriteRotatedCentred(s, x + c.width / 2, y + c.height / 2, c.spriteAngle,
                                               scale);
        } else if (transparency != 0) {
            m_toolkit.DrawSpriteScaledAlpha(s, x, y, c.width, c.height, alphaOf(transparency));
        } else if (sw == c.width && sh == c.height) {
            m_toolkit.DrawSprite(s, x, y);
        } else {
            m_toolkit.DrawSpriteScaled(s, x, y, c.width, c.height);
        }
    }
    // Drawn after the sprite, and also when there is none. The walk below changes the clip, so the
    // outer one is set again.
    if (c.hostedSlot >= 0) {
        drawHostedSlot(c.hostedSlot, outer.left, outer.top, outer.right, outer.bottom, x, y, slot);
        setClip(outer);
    }
}

// Draws a hosted component tree at the sprite's position. A slot already being drawn is skipped,
// which ends a tree that hosts itself. The root's own parentId is passed so that the single entry
// gets through the parent test in drawComponents.
void InterfaceDrawer::drawHostedSlot(std::int32_t slotIndex, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom, std::int32_t offsetX,
                                     std::int32_t offsetY, std::int32_t slot) {
    if (onDescent(m_slots, slotIndex)) return;
    const ComponentHandle root = m_host.liveSlotRoot(slotIndex);
    if (!root) return;
    m_slots.push_back(slotIndex);
    const std::vector<ComponentHandle> roots{root};
    drawComponents(roots, root->parentId, left, top, right, bottom, offsetX, offsetY, slot);
    m_slots.pop_back();
}

void InterfaceDrawer::drawTooltip(const Component& c, std::int32_t x, std::int32_t y,
                                  const Clip& clip) {
    // Every tooltip component is visited, but only the one the host currently shows is drawn.
    if (m_host.shownTooltip() != &c) return;
    const std::shared_ptr<const Font> font = m_host.fontById(TooltipFont);
    if (!font) return;
    // The lines below are views into this string, so it has to outlive them.
    const std::string text = substituteValues(c.text, c);
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    for (;;) {
        // Text without a break still gives one line, because substr takes everything when nothing
        // is found. The 4 removed below is the length of the tag.
        const std::size_t br = rest.find("<br>");
        lines.push_back(rest.substr(0, br));
        if (br == std::string_view::npos) break;
        rest.remove_prefix(br + 4);
    }
    const std::int32_t lineHeight = font->base();
    std::int32_t widest = 0;
    for (const std::string_view line : lines) widest = std::max(widest, font->stringWidth(line));
    const std::int32_t boxWidth = widest + 6;
    // Each line takes its height plus 1: two lines of height 12 make 2 * 13 + 7 = 33.
    const std::int32_t boxHeight = static_cast<std::int32_t>(lines.size()) * (lineHeight + 1) + 7;
    // The box is set 5 in from the component's right edge, but starts no further left than x + 5,
    // so a wide one grows to the right. The clip's right and bottom edges then push it back.
    std::int32_t boxX = std::max(x + 5, x + c.width - boxWidth - 5);
    if (boxX + boxWidth > clip.right) boxX = clip.right - boxWidth;
    std::int32_t boxY = y + c.height + 5;
    if (boxY + boxHeight > clip.bottom) boxY = clip.bottom - boxHeight;
    m_toolkit.FillRect(boxX, boxY, boxWidth, boxHeight, TooltipColour);
    m_toolkit.DrawRect(boxX, boxY, boxWidth, boxHeight, 0);
    std::int32_t lineY = boxY + 2 + lineHeight;
    for (const std::string_view line : lines) {
        font->drawLeft(line, boxX + 3, lineY, 0, -1, m_toolkit);
        lineY += lineHeight + 1;
    }
}

void InterfaceDrawer::drawLine(const Component& c, std::int32_t x, std::int32_t y, std::int32_t) {
    // A plain line falls from top left to bottom right; a mirrored one rises from bottom left to
    // top right.
    const std::int32_t y0 = c.lineMirrored ? y + c.height : y;
    const std::int32_t y1 = c.lineMirrored ? y : y + c.height;
    const auto rgb = static_cast<std::uint32_t>(c.colour);
    if (c.lineWidth == 1)
        m_toolkit.DrawLine(x, y0, x + c.width, y1, rgb);
    else
        drawThickLine(x, y0, x + c.width, y1, rgb, c.lineWidth);
}

void InterfaceDrawer::drawCircle(const Component& c, std::int32_t x, std::int32_t y,
                                 std::int32_t transparency) {
    // The circle fits the shorter side and sits at the top left: a box of 21 by 30 gives radius 10
    // around x + 10, y + 10.
    const std::int32_t r = (std::min(c.width, c.height) - 1) / 2;
    const std::int32_t cx = x + r;
    const std::int32_t cy = y + r;
    const auto rgb = static_cast<std::uint32_t>(c.colour);
    const bool alpha = transparency != 0;
    const std::int32_t a = alphaOf(transparency);
    // Equal arc ends mean the whole circle, not an empty arc.
    const bool whole = c.arcStart == c.arcEnd;
    if (c.filled && whole) {
        if (alpha)
            m_toolkit.FillCircleAlpha(cx, cy, r, rgb, a);
        else
            m_toolkit.FillCircle(cx, cy, r, rgb);
    } else if (c.filled) {
        if (alpha)
            m_toolkit.FillSectorAlpha(cx, cy, r, c.arcStart, c.arcEnd, rgb, a);
        else
            m_toolkit.FillSector(cx, cy, r, c.arcStart, c.arcEnd, rgb);
    } else if (whole) {
        if (alpha)
            m_toolkit.FillRingAlpha(cx, cy, r, c.lineWidth, rgb, a);
        else
            m_toolkit.FillRing(cx, cy, r, c.lineWidth, rgb);
    } else if (alpha) {
        m_toolkit.FillArcAlpha(cx, cy, r, c.arcStart, c.arcEnd, c.lineWidth, rgb, a);
    } else {
        m_toolkit.FillArc(cx, cy, r, c.arcStart, c.arcEnd, c.lineWidth, rgb);
    }
}

// Builds the line as two triangles. The direction is scaled so that its longer part is 65536,
// turned by a right angle and multiplied by the width; the shift by 17 removes that scale and
// halves the width. From (0,0) to (10,0) with width 4, ay and by are -2, so the band runs from y
// -2 to 2.
void InterfaceDrawer::drawThickLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                    std::int32_t y1, std::uint32_t colour, std::int32_t width) {
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const std::int64_t m = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // A line of no length has no direction, and the division below would be by zero.
    if (m == 0) return;
    const std::int64_t ux = dx * 65536 / m;
    const std::int64_t uy = dy * 65536 / m;
    const std::int64_t nx = (uy > ux ? -uy : uy) * width;
    const std::int64_t ny = (uy > ux ? ux : -ux) * width;
    const auto ax = static_cast<std::int32_t>(nx >> 17);
    const auto ay = static_cast<std::int32_t>(ny >> 17);
    const auto bx = static_cast<std::int32_t>((nx + 1) >> 17);
    const auto by = static_cast<std::int32_t>((ny + 1) >> 17);
    m_host.fillInterfaceTriangle(x0 + ax, y0 + ay, x0 - bx, y0 - by, x1 - bx, y1 - by, colour);
    m_host.fillInterfaceTriangle(x0 + ax, y0 + ay, x1 - bx, y1 - by, x1 + ax, y1 + ay, colour);
}

void InterfaceDrawer::drawScrollBar(std::int32_t x, std::int32_t y, std::int32_t scroll,
                                    std::int32_t height, std::int32_t scrollHeight) {
    // An arrow the host does not have is left out; the track and thumb do not depend on it.
    if (const IndexedSprite* up = m_host.scrollArrow(0)) m_toolkit.DrawIndexedSprite(*up, x, y);
    if (const IndexedSprite* down = m_host.scrollArrow(1))
        m_toolkit.DrawIndexedSprite(*down, x, y + height - 16);
    // Below 32 the arrows meet: no room for a track or a thumb.
    if (height < 32) return;
    m_toolkit.FillRect(x, y + 16, 16, height - 32, ScrollTrackColour);
    const std::int32_t t = scrollThumbLength(height, scrollHeight);
    const std::int64_t range = std::int64_t{scrollHeight} - height;
    // The inverse of the sum in handleScrollBarInput: height 200, content 500 and scroll 150 put
    // the thumb 101 * 150 / 300 = 50 below the track's top. With nothing to scroll it rests at the
    // top.
    const std::int64_t o = range > 0 ? std::int64_t{height - t - 32} * scroll / range : 0;
    const auto top = static_cast<std::int32_t>(y + 16 + o);
    m_toolkit.FillRect(x, top, 16, t, ScrollThumbColour);
    // A bevel two pixels wide, light on the left and top, dark on the right and bottom. The dark
    // lines come second and the inner ones are shortened by a pixel, so the corners meet on a
    // slant.
    m_toolkit.DrawVLine(x, top, t, ScrollLightColour);
    m_toolkit.DrawVLine(x + 1, top, t, ScrollLightColour);
    m_toolkit.DrawHLine(x, top, 16, ScrollLightColour);
    m_toolkit.DrawHLine(x, top + 1, 16, ScrollLightColour);
    m_toolkit.DrawVLine(x + 15, top, t, ScrollDarkColour);
    m_toolkit.DrawVLine(x + 14, top + 1, t - 1, ScrollDarkColour);
    m_toolkit.DrawHLine(x, top + t - 1, 16, ScrollDarkColour);
    m_toolkit.DrawHLine(x + 1, top + t - 2, 15, ScrollDarkColour);
}

void InterfaceDrawer::drawDebugText(std::int32_t x, std::int32_t y, std::string_view text) {
    const std::shared_ptr<const Font> font = m_host.fontById(DebugFont);
    // The x is the text's right end, so the figures stay flush with the component's right edge as
    // they change length.
    if (font) font->drawRight(text, x, y, m_toolkit);
}

void InterfaceDrawer::drawOverlay(const Component& c, std::int32_t x, std::int32_t y) {
    char line[2048];
    std::snprintf(line, sizeof line, "Fps:%0.1f", m_host.fps());
    drawDebugText(x + c.width, y + 15, line);
    std::snprintf(line, sizeof line, "Mem:%lldk",
                  static_cast<long long>(m_host.memoryFigure() / 1024));
    drawDebugText(x + c.width, y + 30, line);
}

void InterfaceDrawer::updateAppearanceComponent(Component& c) {
    switch (c.contentType) {
        case 324:
        case 325: {
            // Taken once, from whichever of the two components comes first. The code below
            // overwrites spriteId, so taking them again later would read a sprite already swapped.
            if (!m_state.appearanceSpritesTaken) {
                m_state.appearanceSpriteA = c.spriteId;
                m_state.appearanceSpriteB = c.activeSpriteId;
                m_state.appearanceSpritesTaken = true;
            }
            const bool first = m_host.designedGender() == 1;
            // The two components always show opposite sprites: with gender 1, content 324 shows A
            // and 325 shows B.
            const bool a = c.contentType == 324 ? first : !first;
            c.spriteId = a ? m_state.appearanceSpriteA : m_state.appearanceSpriteB;
            break;
        }
        case 327:
        case 328:
            c.modelAngleX = 150;
            // Swings between -256 and 256, about 251 cycles to a full swing; the mask wraps
            // negative angles, so -256 becomes 1792.
            c.modelAngleZ =
                static_cast<std::int32_t>(std::sin(m_host.cycle() * 0.025) * 256) & 0x7FF;
            // It turns with the cycle counter.
            m_host.redrawAtCycle(CycleAfter(m_host.cycle(), 1));
            // Component::getModel returns null for type 5, so this model cannot come from there.
            c.modelType = 5;
            c.modelId = c.contentType == 327 ? 0 : 1;
            break;
        default:
            break;
    }
}

}  // namespace mrth::tarnwick
