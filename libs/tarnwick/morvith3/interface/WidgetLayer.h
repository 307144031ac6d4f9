#pragma once
// One time line of the loading screen: its images, a fixed number of widget
// slots drawn in slot order, events keyed by milliseconds, named labels
// and the tweens running. The time follows either elapsed time or a
// progress percent. Logic thread.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/interface/TimelineEvent.h"
#include "tarnwick/morvith3/interface/Widget.h"

namespace mrth::tarnwick {

class PixToolkit;
class Sprite;
class WidgetScreen;

class WidgetLayer {
public:
    // At time >= duration.
    enum EndMode : std::int32_t { Loop = 0, Hold = 1 };
    using EventList = std::deque<TimelineEvent>;

    WidgetLayer() = default;
    WidgetLayer(const WidgetLayer&) = delete;
    WidgetLayer& operator=(const WidgetLayer&) = delete;

    void setOwner(WidgetScreen* owner) { m_owner = owner; }
    [[nodiscard]] WidgetScreen* owner() const { return m_owner; }

    // Building.
    void setTiming(std::uint32_t duration, std::int32_t endMode, bool progressDriven);
    void resizeImages(std::size_t count);
    // Decodes the PNG into image slot index with red and blue swapped into
    // the toolkit's ARGB order; false (slot unchanged) for an unreadable
    // file or an index outside the table.
    bool loadImage(std::size_t index, std::span<const std::uint8_t> png);
    void resizeSlots(std::size_t count);
    // The widget now in the slot; nothing is placed outside the slots.
    template <typename W>
    W* place(std::size_t slot, std::unique_ptr<W> widget) {
        if (slot >= m_slots.size()) return nullptr;
        W* placed = widget.get();
        m_slots[slot] = std::move(widget);
        return placed;
    }
    void addEvent(std::uint32_t time, TimelineEvent event);
    void addLabelEvent(const std::string& name, TimelineEvent event);

    // Running.
    void advance(std::uint32_t delta, std::uint32_t progress);
    // False when a jump moved the time (next then points past it).
    bool fireEvents(EventList& list, std::uint32_t at);
    void reset();
    // Runs the label's list at the current time; nothing without it.
    void playLabel(std::string_view name);
    // Every slot at (x, y), in slot order.
    void draw(PixToolkit& canvas, std::int32_t x, std::int32_t y) const;

    [[nodiscard]] std::uint32_t time() const { return m_time; }
    [[nodiscard]] std::uint32_t duration() const { return m_duration; }
    [[nodiscard]] const Sprite* image(std::uint32_t index) const;
    [[nodiscard]] Widget* slot(std::size_t index) const {
        return index < m_slots.size() ? m_slots[index].get() : nullptr;
    }
    [[nodiscard]] std::size_t slotCount() const { return m_slots.size(); }
    [[nodiscard]] std::size_t runningTweens() const { return m_tweens.size(); }

private:
    using Timeline = std::map<std::uint32_t, EventList>;

    WidgetScreen* m_owner = nullptr;
    std::uint32_t m_duration = 0;
    std::uint32_t m_time = 0;
    bool m_progressDriven = false;
    std::int32_t m_endMode = Hold;
    std::vector<std::shared_ptr<Sprite>> m_images;
    std::vector<std::unique_ptr<Widget>> m_slots;
    std::unordered_map<TimelineEvent*, std::uint32_t> m_tweens;  // event -> start time
    Timeline m_events;
    std::map<std::string, EventList, std::less<>> m_labels;
    Timeline::iterator m_next = m_events.end();
};

}  // namespace mrth::tarnwick
