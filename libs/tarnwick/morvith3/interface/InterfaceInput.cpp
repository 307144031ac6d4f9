/*
 * Walks an interface's components depth first and turns the cycle's input into queued events, drag
 * state and menu entries. Each list is filtered by parent, and each match runs its own step before
 * its children, the interface opened in it and its hosted slot, with the clip narrowed and the
 * offset shifted at each level. Later components lie on top of earlier ones, so a blocking
 * component withdraws what was queued before it and then queues its own events. Results meet in
 * the shared input and drag state, while key options are collected and fired after the outermost
 * interface has been walked.
 */
#include "tarnwick/morvith3/interface/InterfaceInput.h"

#include <algorithm>

#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t WalkShiftKey = 81;
constexpr std::int32_t WalkCtrlKey = 82;
constexpr std::int32_t WalkAltKey = 86;
constexpr std::int32_t WalkGesturePressed = 1;
constexpr std::int32_t WalkItemTreeCountBit = 1 << 4;

bool walkOnDescent(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Components that only draw take input only when the server flags say so
// (or as the drag area); every other component is walked without asking
// for its flags.
bool walkDrawsOnly(const Component& c) {
    switch (c.type) {
        case Component::TypeRectangle:
        case Component::TypeText:
        case Component::TypeSprite:
        case Component::TypeModel:
        case Component::TypeLine:
        case Component::TypeCircle:
            return !c.ignoresServerFlags();
        default:
            return false;
    }
}

}  // namespace

bool InterfaceInputHost::isComponentHidden(const Component& component) const {
    return component.hidden;
}

std::int32_t InterfaceInputHost::componentFlags(const Component& component) const {
    return component.flags;
}

// Pointer position, cycle and menu are read once, so the whole walk works with the same values.
// The host, state and drag objects are held by reference and must outlive the walk.
InterfaceInput::InterfaceInput(InterfaceInputHost& host, InterfaceInputState& state,
                               InterfaceDragState& drag)
    : m_host(host),
      m_state(state),
      m_drag(drag),
      m_gestures(host.gestures()),
      m_menu(host.menu()),
      m_cycle(host.interfaceCycle()),
      m_pointerX(m_gestures.currentX(0)),
      m_pointerY(m_gestures.currentY(0)) {}

// Bits 1, 2 and 4 require ctrl, alt and shift; bit 8 requires that none of them is held. Modifiers
// that are not asked for do not matter: mask 5 needs ctrl and shift and passes with or without
// alt, and mask 0 passes with any keys held.
bool InterfaceInput::modifiersPass(std::int32_t mask, bool ctrl, bool alt, bool shift) {
    if ((mask & 1) != 0 && !ctrl) return false;
    if ((mask & 2) != 0 && !alt) return false;
    if ((mask & 4) != 0 && !shift) return false;
    if ((mask & 8) != 0 && (ctrl || alt || shift)) return false;
    return true;
}

bool InterfaceInput::menuOpen() const {
    return m_menu != nullptr && m_menu->isOpen();
}

// A hover x of -1 means there is no hover position, and an open menu takes the hover away from the
// components under it.
bool InterfaceInput::hoverInside(const Clip& clip) const {
    if (m_gestures.hoverX() == -1 || menuOpen()) return false;
    return clip.contains(m_gestures.hoverX(), m_gestures.hoverY());
}

void InterfaceInput::handleInterfaceInput(std::int32_t id, std::int32_t clipX1,
                                          std::int32_t clipY1, std::int32_t clipX2,
                                          std::int32_t clipY2, std::int32_t offsetX,
                                          std::int32_t offsetY) {
    // An id already on the descent is refused, which ends an interface that is opened inside
    // itself. The same interface may still be walked again elsewhere once it has been popped.
    if (id == -1 || walkOnDescent(m_interfaces, id)) return;
    const std::vector<ComponentHandle>* list = m_host.loadInterfaceList(id);
    if (list == nullptr) return;
    m_interfaces.push_back(id);
    handleComponentInput(*list, -1, clipX1, clipY1, clipX2, clipY2, offsetX, offsetY);
    m_interfaces.pop_back();
    // A nested call stops here, since an outer interface is still being read. An empty stack marks
    // the outermost call, so the push and pop above must stay balanced.
    if (!m_interfaces.empty()) return;
    std::vector<KeyFiring> firings;
    // The member list is emptied before the first option runs, so no firing is left behind to run
    // twice. The local copies hold handles, which keep the components alive even if an earlier
    // option closes their interface.
    firings.swap(m_keyFirings);
    for (const KeyFiring& firing : firings) {
        if (firing.option <= static_cast<std::int32_t>(TargetSlot)) {
            m_host.componentOp(firing.option, firing.component, {}, firing.component->objectId);
        } else {
            m_host.enterTargetMode(firing.component);
        }
    }
}

void InterfaceInput::handleComponentInput(const std::vector<ComponentHandle>& list,
                                          std::int32_t parentId, std::int32_t clipX1,
                                          std::int32_t clipY1, std::int32_t clipX2,
                                          std::int32_t clipY2, std::int32_t offsetX,
                                          std::int32_t offsetY) {
    // Depth counts the nested calls for layers, opened interfaces and hosted slots together. The
    // 33rd level returns at once and its components are not stamped.
    if (m_depth >= MaxDepth) return;
    ++m_depth;
    const Clip outer{clipX1, clipY1, clipX2, clipY2};
    // Most of a list belongs to other parents: those are only stamped,
    // without touching the handle's count.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* const component = list[i].get();
        if (component == nullptr) continue;
        // The stamp comes before the parent test, so it means that the list was reached in this
        // cycle, not that the component took input. RecomputeIfChanged relies on it for slot
        // roots.
        component->inputCycle = m_cycle;
        if (component->parentId != parentId) continue;
        const ComponentHandle handle = list[i];  // alive while its step runs
        walkComponent(list, handle, parentId, outer, offsetX, offsetY);
    }
    --m_depth;
}

void InterfaceInput::handleOverlayTreeInput(std::int32_t clipX1, std::int32_t clipY1,
                                            std::int32_t clipX2, std::int32_t clipY2,
                                            std::int32_t offsetX, std::int32_t offsetY) {
    const std::vector<std::int32_t> drawn = m_host.drawnOverlaySlots();
    // The topmost drawn first; a tree drawn twice (on two anchors) takes
    // its input once, where it lies on top.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        RecomputeIfChanged{*it, clipX1, clipY1, clipX2, clipY2, offsetX, offsetY}(*this);
    // Live trees that were not drawn still get a walk, so their timers and change listeners keep
    // running. Those handled by the loop above already carry this cycle's stamp and are skipped.
    for (const std::int32_t slot : m_host.liveOverlaySlots())
        RecomputeIfChanged{slot, clipX1, clipY1, clipX2, clipY2, offsetX, offsetY}(*this);
}

// Compares cycle stamps and nothing of the tree's content. The first run stamps the root through
// handleComponentInput, so a second run for the same slot in this cycle returns early.
void RecomputeIfChanged::operator()(InterfaceInput& walk) const {
    const ComponentHandle root = walk.m_host.liveSlotRoot(slot);
    if (!root || root->inputCycle == walk.m_cycle) return;
    walk.walkSlot(slot, {clipX1, clipY1, clipX2, clipY2}, offsetX, offsetY);
}

// Wraps the root in a list of one and passes the root's own parent id, so that the parent filter
// lets it through. While the slot is on m_slots, walkComponent starts no item tree and a slot that
// hosts itself ends.
void InterfaceInput::walkSlot(std::int32_t slot, const Clip& clip, std::int32_t offsetX,
                              std::int32_t offsetY) {
    if (walkOnDescent(m_slots, slot)) return;
    const ComponentHandle root = m_host.liveSlotRoot(slot);
    if (!root) return;
    m_slots.push_back(slot);
    const std::vector<ComponentHandle> roots{root};
    handleComponentInput(roots, root->parentId, clip.x1, clip.y1, clip.x2, clip.y2, offsetX,
                         offsetY);
    m_slots.pop_back();
}

// Withdraws what components walked earlier have gathered, so it has to run before the blocking
// component or interface adds anything of its own. Release and mouse-leave events sit in the
// Release queue and survive, which matters because the flags that caused them are already cleared.
void InterfaceInput::stopPointerBeneath() {
    m_host.removeQueuedMouseEvents(false);
    m_host.clearPointerRecords();
    // A time of 0 means the drag began in this cycle, on something beneath. A drag that has been
    // running for longer is kept.
    if (m_drag.time == 0) {
        m_drag.dragged.reset();
        m_drag.area.reset();
    }
    if (m_menu != nullptr && !m_menu->isOpen() && m_gestures.hoverX() != -1) m_menu->resetToCancel();
}

// Runs one component's step and then descends. An early return drops the whole branch below it, so
// the position of each return decides which work still happens for hidden, passive or clipped
// components.
void InterfaceInput::walkComponent(const std::vector<ComponentHandle>& list,
                                   const ComponentHandle& handle, std::int32_t parentId,
                                   const Clip& outer, std::int32_t offsetX, std::int32_t offsetY) {
    (void)parentId;
    Component& c = *handle;
    // The two formats treat hiding differently. In the older one a hidden layer is still walked
    // while it is the hovered component, and hidden components of other types are not stopped
    // here.
    if (c.newFormat) {
        if (m_host.isComponentHidden(c)) return;
    } else if (c.type == Component::TypeLayer && c.hidden && m_state.hoveredComponent != handle) {
        return;
    }

    // An item script's tree; none is started inside another item tree, so
    // trees that host trees end.
    if (c.type == Component::TypeSprite && c.objectId != -1 &&
        (c.objectCountMode & WalkItemTreeCountBit) != 0 && c.hostedSlot == -1 && m_slots.empty()) {
        // The result is stored even on failure: -2 differs from the -1 tested above, so a failed
        // script is not started again in each cycle, and the walk at the end accepts slots from 0
        // up.
        c.hostedSlot = m_host.startItemScriptTree(handle);
    }

    // The drag area passes even without flags, because its position has to be recorded further
    // down.
    if (m_drag.area != handle && walkDrawsOnly(c) && m_host.componentFlags(c) == 0) return;

    // These steps come before the clip test, so special content and text fields keep updating
    // while scrolled out of view.
    if (c.type == Component::TypeSpecial) {
        if (m_host.updateSpecialContent(c)) queue(handle, Listener::Listener1434, EventQueueKind::Script);
    } else if (c.type == Component::TypeTextField) {
        if (m_host.updateTextField(c)) m_host.markForRedraw(c);
    }

    const std::int32_t x = c.x + offsetX;
    const std::int32_t y = c.y + offsetY;
    Clip box{x, y, x + c.width, y + c.height};
    if (c.type == Component::TypeLine) {
        // A line may run backwards or have no thickness, so its ends are sorted and the far edge
        // is widened by one, as contains() excludes it. With x = 10 and width = -4 the box spans 6
        // to 11 and covers pixels 6 to 10.
        box = {std::min(x, x + c.width), std::min(y, y + c.height),
               std::max(x, x + c.width) + 1, std::max(y, y + c.height) + 1};
    }
    // Boxes that do not overlap give a clip with its edges crossed, which empty() reports and
    // contains() rejects for any point.
    const Clip clip{std::max(outer.x1, box.x1), std::max(outer.y1, box.y1),
                    std::min(outer.x2, box.x2), std::min(outer.y2, box.y2)};

    // Recorded before the clip test, so a dragged component that has left its parent's visible
    // part still counts as seen. The scroll component below is treated the same way.
    if (m_drag.dragged == handle) {
        m_drag.draggedSeen = true;
        m_drag.draggedX = x;
        m_drag.draggedY = y;
        m_drag.underPress = true;
        m_gestures.setDragSource(true);
    }
    if (m_drag.scrollComponent == handle) {
        m_drag.scrollActive = true;
        m_drag.scrollCapable = true;
        m_gestures.setScrollTarget(true);
    }

    const std::int32_t mode = m_state.keyOpScopeMode;
    // The upper 16 bits of an id name the interface, so id 0x00A00005 belongs to interface 160 and
    // fires in mode 2 when the scope id is 160.
    const bool keysAllowed =
        c.hasOptionKeys &&
        (mode == 0 || (mode == 2 && (c.id >> 16) == m_state.keyOpScopeId) ||
         (mode == 3 && c.id == m_state.keyOpScopeId));
    // A component with permitted key options goes on even when it is clipped away, since keys need
    // no pointer. The pointer tests below then fail, because an empty clip contains no point.
    if (!keysAllowed && c.clipsInputToBox() && clip.empty()) return;

    if (c.newFormat && hoverInside(clip)) {
        // Blocking clicks drops every pointer event queued beneath, while blocking scrolls drops
        // the wheel events and leaves clicks alone. Both must come before this component queues
        // its own events.
        if (c.noClickThrough) {
            stopPointerBeneath();
            m_gestures.clearGestureFlags();
            m_host.endScrollDrag();
        } else if (c.noScrollThrough) {
            m_host.removeQueuedMouseEvents(true);
            m_host.endScrollDrag();
        }
    }

    bool inside = clip.contains(m_pointerX, m_pointerY);
    // Each component under the pointer overwrites this, so the last one walked decides.
    if (inside) m_state.pointerContentType = c.contentType;
    const bool hoverExists = m_gestures.hoverX() != -1 && !menuOpen();
    // The game view and the minimap end their step here, without key options, listeners or
    // children. The world map continues through the ordinary handling.
    if (c.contentType == GameViewContent) {
        if (!m_host.gameViewCovered() && hoverExists && inside) {
            m_host.addSceneEntries(m_gestures.hoverX(), m_gestures.hoverY());
        } else if (m_menu != nullptr) {
            m_menu->setScenePending(false);
        }
        handleOverlayTreeInput(clip.x1, clip.y1, clip.x2, clip.y2, x - c.scrollX, y - c.scrollY);
        return;
    }
    if (c.contentType == MinimapContent) {
        m_host.minimapClick(c, x, y, inside);
        return;
    }
    if (c.contentType == WorldMapContent) m_host.worldMapMouse(c, x, y, inside);

    if (hoverExists && inside) {
        if (c.contentType == WorldMapContent) {
            m_host.worldMapMenuEntries(c, x, y);
        } else if (m_menu != nullptr) {
            m_menu->addComponentEntries(handle);
        }
    }

    // Placed before the format split, so older components fire their keys even while a drag or an
    // open menu stops the rest of their input.
    if (keysAllowed) runKeyOptions(handle);

    if (c.newFormat) {
        const bool pressedNow = inside && m_gestures.pressHandled();
        const bool held = inside && m_gestures.pointersDown() > 0;
        if (held && m_gestures.state() == WalkGesturePressed) {
            // The drag keeps the pointer's place inside the component: a press at 130 on a
            // component at 100 is passed on as 30.
            m_host.startDrag(handle, m_pointerX - x, m_pointerY - y);
            if (c.height < c.scrollHeight || c.width < c.scrollWidth) m_host.startScrollDrag(handle);
        }
        if (c.handlesOwnPresses()) {
            if (pressedNow) m_host.addPointerRecord(handle, m_pointerX - x, m_pointerY - y, 0);
            if (held) m_host.addPointerRecord(handle, m_pointerX - x, m_pointerY - y, 1);
        }
        if (c.contentType == WorldMapContent) m_host.worldMapDrag(pressedNow, held);
        // A later match replaces an earlier one, so the topmost drop target in walk order wins.
        // The dragged component cannot be its own target.
        if (m_drag.dragged && m_drag.dragged != handle && inside &&
            (m_host.componentFlags(c) & Component::FlagDropTarget) != 0)
            m_drag.dropTarget = handle;
        if (m_drag.area == handle) {
            m_drag.areaSeen = true;
            m_drag.areaX = x;
            m_drag.areaY = y;
        }
        if (c.hasListeners) queueListenerEvents(handle, x, y, pressedNow, held, inside);
    } else {
        // Older interfaces sit still under a drag or an open menu.
        if (m_drag.dragged || menuOpen()) return;
        olderFormatInput(list, handle, clip, x, y, inside);
    }

    // Scrolling moves the children against the scroll position: with x = 100 and scrollX = 30, a
    // child at 50 lands at 120.
    const std::int32_t childX = x - c.scrollX;
    const std::int32_t childY = y - c.scrollY;
    if (c.type == Component::TypeLayer) {
        // A dynamic child carries its parent's id: by id it would find its
        // siblings and the interface open in its parent.
        const bool dynamic = c.childIndex >= 0;
        // Static children share the interface's flat list and are found by parent id. Dynamic
        // children follow from their own list and so lie above them.
        if (!dynamic) handleComponentInput(list, c.id, clip.x1, clip.y1, clip.x2, clip.y2, childX, childY);
        if (!c.children.empty())
            handleComponentInput(c.children, c.id, clip.x1, clip.y1, clip.x2, clip.y2, childX,
                                 childY);
        if (!dynamic && !c.detached) {
            const std::int32_t open = m_host.interfaceOpenIn(c.id);
            if (open != -1) {
                // An interface opened with type 0 blocks the pointer for what lies beneath it.
                // This happens before its own walk, which would otherwise lose its events.
                if (m_host.interfaceOpenTypeIn(c.id) == 0 && clip.contains(m_pointerX, m_pointerY) &&
                    !menuOpen())
                    stopPointerBeneath();
                handleInterfaceInput(open, clip.x1, clip.y1, clip.x2, clip.y2, childX, childY);
            }
        }
    }
    // Goes straight to walkSlot without the cycle check used for overlay trees; the slot descent
    // alone guards it against repetition.
    if (c.hostedSlot >= 0) walkSlot(c.hostedSlot, clip, childX, childY);
}

void InterfaceInput::olderFormatInput(const std::vector<ComponentHandle>& list,
                                      const ComponentHandle& handle, const Clip& clip,
                                      std::int32_t x, std::int32_t y, bool inside) {
    Component& c = *handle;
    const bool pointerInClip = clip.contains(m_pointerX, m_pointerY);
    if ((c.hoverRedirect >= 0 || c.hoverColour != 0) && pointerInClip) {
        // The redirect comes from the file: one outside the list is ignored.
        const auto redirect = static_cast<std::size_t>(c.hoverRedirect);
        // The sign is tested first, because a negative redirect turns into a huge index in the
        // cast above.
        if (c.hoverRedirect >= 0 && redirect < list.size() && list[redirect])
            m_state.hoveredComponent = list[redirect];
        else
            m_state.hoveredComponent = handle;
    }
    if (c.type == Component::TypeTooltip && pointerInClip) m_state.tooltipComponent = handle;
    if (c.scrollHeight > c.height) {
        if (inside && m_gestures.state() == WalkGesturePressed) m_host.startScrollDrag(handle);
        ScrollBarPointer pointer;
        pointer.x = m_pointerX;
        pointer.y = m_pointerY;
        pointer.held = m_gestures.pointersDown() > 0;
        pointer.wheel = m_state.wheelAmount;
        // The bar starts at the right edge, outside the component's box, so it gets the raw
        // pointer position instead of the inside result.
        if (handleScrollBarInput(c, x + c.width, y, c.height, c.scrollHeight, pointer,
                                 m_state.scrollBarThumbDrag))
            m_host.markForRedraw(c);
    }
}

// Collects at most one firing per option slot in a walk. The next fire time is 0 while the slot's
// keys are idle and otherwise holds the game cycle from which the slot may fire again.
void InterfaceInput::runKeyOptions(const ComponentHandle& handle) {
    Component& c = *handle;
    const std::int32_t now = m_host.gameCycle();
    const bool ctrl = m_gestures.isKeyHeld(WalkCtrlKey);
    const bool alt = m_gestures.isKeyHeld(WalkAltKey);
    const bool shift = m_gestures.isKeyHeld(WalkShiftKey);
    for (std::size_t i = 0; i < Component::OptionKeySlots; ++i) {
        const std::vector<std::int32_t>& keys = c.optionKeyCodes[i];
        std::int32_t& next = c.optionKeyNextFire[i];
        if (keys.empty()) {
            next = 0;
            continue;
        }
        const std::vector<std::int32_t>& masks = c.optionKeyModifiers[i];
        bool matched = false;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::int32_t key = keys[k];
            // With optionKeysMade a held key counts as well as a pressed one, which is what lets
            // the repeat timer below take effect.
            if (!m_gestures.wasKeyPressed(key) && !(c.optionKeysMade && m_gestures.isKeyHeld(key)))
                continue;
            // Set before the time and modifier tests, so a key that is down but waiting, or has
            // the wrong modifiers, does not reset the timer.
            matched = true;
            if (next > now) break;
            const std::int32_t mask = k < masks.size() ? masks[k] : 0;
            if (!modifiersPass(mask, ctrl, alt, shift)) continue;
            m_keyFirings.push_back({handle, static_cast<std::int32_t>(i) + 1});
            const std::int32_t repeat = c.optionKeyPeriods[i];
            if (repeat > 0) {
                // The first firing adds the delay to the period. With delay 20 and period 5, a key
                // held from cycle 100 fires at 100, 125, 130 and so on.
                next = next == 0 ? now + c.optionKeyDelays[i] + repeat : now + repeat;
            } else {
                // Without a period the slot stays blocked until a walk finds none of its keys
                // matching and sets the time back to 0.
                next = NoRepeat;
            }
            break;
        }
        if (!matched) next = 0;
    }
}

void InterfaceInput::queue(const ComponentHandle& handle, Listener which, EventQueueKind kind,
                           bool mouse, std::int32_t mouseX, std::int32_t mouseY) {
    // Components without this listener cost no event, so callers need not check first.
    if (handle->listener(which).empty()) return;
    InterfaceInputEvent event;
    event.listener = which;
    event.component = handle;
    event.queue = kind;
    event.isMouseEvent = mouse;
    event.mouseX = mouseX;
    event.mouseY = mouseY;
    m_host.queueEvent(std::move(event));
}

// Compares this cycle's pointer state with the component's pressed and hovered flags to find the
// moments of change. The flags persist between cycles, so they must change together with the
// events that report them.
void InterfaceInput::queueListenerEvents(const ComponentHandle& handle, std::int32_t x,
                                         std::int32_t y, bool pressedNow, bool held, bool inside) {
    Component& c = *handle;
    const bool hasScroll = !c.listener(Listener::OnScroll).empty();
    // Taken before a drag or an open menu clears the inside flag, so wheel scrolling goes on under
    // both.
    bool wheel = inside && hasScroll && m_state.wheelAmount != 0;
    // Clearing all three makes a pressed component send its release and a hovered one its leave as
    // soon as a drag or menu takes over.
    if (m_drag.dragged || menuOpen()) {
        pressedNow = false;
        held = false;
        inside = false;
    }
    const std::int32_t mx = m_pointerX - x;
    const std::int32_t my = m_pointerY - y;
    constexpr EventQueueKind Main = EventQueueKind::Script;
    constexpr EventQueueKind Release = EventQueueKind::Release;
    if (!c.pressed && pressedNow) {
        c.pressed = true;
        queue(handle, Listener::OnClick, Main, true, mx, my);
    }
    // Checked right after the press, so a press and release within one cycle still queues OnClick
    // and then OnRelease. Moving off the component also ends held and counts as a release.
    if (c.pressed) {
        if (held) {
            queue(handle, Listener::OnClickRepeat, Main, true, mx, my);
        } else {
            c.pressed = false;
            queue(handle, Listener::OnRelease, Release, true, mx, my);
        }
    }
    if (held) {
        // Unlike OnClickRepeat, this needs no press that began here: a pointer already down that
        // slides onto the component is enough.
        queue(handle, Listener::OnHold, Main, true, mx, my);
        if (c.options.size() <= 1) m_gestures.setSuppressLongPress(true);
    }
    if (!c.hovered && inside) {
        c.hovered = true;
        queue(handle, Listener::OnMouseOver, Main, true, mx, my);
    }
    if (c.hovered && inside) queue(handle, Listener::OnMouseRepeat, Main, true, mx, my);
    if (c.hovered && !inside) {
        c.hovered = false;
        queue(handle, Listener::OnMouseLeave, Release, true, mx, my);
    }

    std::int32_t wheelAmount = m_state.wheelAmount;
    // In the game view's interface, or for a component that takes the wheel anywhere, a pinch
    // replaces the wheel amount wherever the pointer is. For others a rotation is passed on
    // through wheelAmount2.
    if ((c.id >> 16) == m_state.gameViewInterface || c.wheelAnywhere) {
        if (m_state.pinchAmount != 0) {
            wheelAmount = m_state.pinchAmount;
            inside = true;
            wheel = true;
        }
    } else if (m_state.rotateAmount != 0) {
        m_state.wheelAmount2 = m_state.rotateAmount;
    }
    if (hasScroll) {
        if (wheel) {
            // Scroll events carry the wheel amount in the mouseY field. A touch scroll that moved
            // this component sends 0 there instead.
            queue(handle, Listener::OnScroll, Main, true, mx, wheelAmount);
        } else if (m_drag.scrollComponent == handle && m_drag.scrollChanged) {
            queue(handle, Listener::OnScroll, Main, true, mx, 0);
        }
    }
    queue(handle, Listener::OnTimer, EventQueueKind::Timer);
    queueChangeEvents(handle);

    for (int i = 0; i < m_gestures.typedCount(); ++i) {
        const input::TouchGestureHandler::TypedEntry& typed = m_gestures.typedEntry(i);
        if (c.listener(Listener::OnKey).empty()) break;
        InterfaceInputEvent event;
        event.listener = Listener::OnKey;
        event.component = handle;
        event.keyCode = typed.key;
        event.keyChar = typed.character;
        m_host.queueEvent(std::move(event));
    }
    const auto keyEvents = [&](Listener which, const std::vector<std::int32_t>& keys) {
        if (c.listener(which).empty()) return;
        for (const std::int32_t key : keys) {
            InterfaceInputEvent event;
            event.listener = which;
            event.component = handle;
            event.keyCode = key;
            m_host.queueEvent(std::move(event));
        }
    };
    keyEvents(Listener::Listener1430, m_gestures.pressedKeys());
    keyEvents(Listener::Listener1431, m_gestures.releasedKeys());
    if (m_state.mapLoadedPending) queue(handle, Listener::Listener1433, Main);
}

// Each component remembers how far it has read each change ring. Several changes since the last
// walk give one event per listener, not one per change.
void InterfaceInput::queueChangeEvents(const ComponentHandle& handle) {
    Component& c = *handle;
    const auto deliver = [&](ChangeKind kind, Listener which, Trigger triggers,
                             std::int32_t& position) {
        // Leaves the position where it is, so a listener added later is still told of changes from
        // before it was set.
        if (c.listener(which).empty()) return;
        const ChangeRingView ring = m_host.changeRing(kind);
        if (ring.count <= position) return;
        const TriggerList& wanted = c.triggers(triggers);
        // An empty trigger list wants every change. The ring keeps 32 ids, so with position 10 and
        // count 45 some of the 35 changes are overwritten and the listener fires unchecked; at
        // count 42 all 32 can still be scanned.
        bool fire = wanted.empty() || std::int64_t{ring.count} - position > ChangeScanLimit;
        for (std::int32_t i = position; !fire && ring.ids != nullptr && i < ring.count; ++i) {
            const std::int32_t id = ring.ids[i & (ChangeScanLimit - 1)];
            fire = std::find(wanted.begin(), wanted.end(), id) != wanted.end();
        }
        if (fire) queue(handle, which, EventQueueKind::Script);
        // Moves on even when no trigger matched, so the same ids are not scanned again.
        position = ring.count;
    };
    deliver(ChangeKind::Var, Listener::OnVarTransmit, Trigger::VarTransmit, c.varTransmitPos);
    deliver(ChangeKind::Inv, Listener::OnInvTransmit, Trigger::InvTransmit, c.invTransmitPos);
    deliver(ChangeKind::Stat, Listener::OnStatTransmit, Trigger::StatTransmit, c.statTransmitPos);
    for (std::int32_t k = 0; k < InterfaceInputHost::ChangeStampCount; ++k) {
        if (m_host.changeStamp(k) > c.transmitStamp)
            queue(handle, StampLists[static_cast<std::size_t>(k)], EventQueueKind::Script);
    }
    // Updated after the loop, so all the kinds are compared with the same earlier stamp; setting
    // it inside would hide the later ones.
    c.transmitStamp = m_host.transmitCycle();
}

}  // namespace mrth::tarnwick
