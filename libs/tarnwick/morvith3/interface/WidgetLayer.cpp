/*
 * Runs one time line and applies its events to widget properties. Each advance moves the time,
 * writes the running tweens, fires the events that have come due and then applies the end mode.
 * Tweens are held by the address of their event, so an event must stay where it is while its tween
 * runs. Jumps rewrite the time and the next-event position together, and labels reach other layers
 * through the owning screen.
 */
#include "tarnwick/morvith3/interface/WidgetLayer.h"

#include <algorithm>
#include <cstring>

#include "tarnwick/morvith3/interface/WidgetScreen.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// start + (end - start) x (t - s) / (e - s), truncating toward zero; a tween
// with no length is at its end at once.
std::int32_t TweenValue(const TimelineEvent& event, std::uint32_t start, std::uint32_t t) {
    // Also keeps the division below from dividing by zero.
    if (event.endTime == start) return event.value;
    // 64 bits keep the product from overflowing. A tween from 0 to 100 over 1000..2000 gives 100 *
    // 500 / 1000 = 50 at time 1500.
    const std::int64_t span = static_cast<std::int64_t>(event.endTime) - start;
    const std::int64_t done = static_cast<std::int64_t>(t) - start;
    const std::int64_t change = static_cast<std::int64_t>(event.value) - event.startValue;
    return static_cast<std::int32_t>(event.startValue + change * done / span);
}

}  // namespace

void WidgetLayer::setTiming(std::uint32_t duration, std::int32_t endMode, bool progressDriven) {
    m_duration = duration;
    m_endMode = endMode;
    m_progressDriven = progressDriven;
}

void WidgetLayer::resizeImages(std::size_t count) {
    m_images.resize(count);
}

bool WidgetLayer::loadImage(std::size_t index, std::span<const std::uint8_t> png) {
    if (index >= m_images.size()) return false;
    std::shared_ptr<Sprite> sprite = decodePngSpriteRgba(png, PngSource::CacheImage);
    // Nothing has been stored yet, so a failed decode leaves the old image in place.
    if (!sprite) return false;
    // The decoder's bytes R, G, B, A become 0xAARRGGBB, every pixel kept.
    for (std::uint32_t& pixel : sprite->m_pixels) {
        std::uint8_t rgba[4];
        std::memcpy(rgba, &pixel, sizeof rgba);
        // Working from bytes in memory order makes this independent of endianness: 10 20 30 FF
        // (hex) becomes 0xFF102030.
        pixel = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    m_images[index] = std::move(sprite);
    return true;
}

void WidgetLayer::resizeSlots(std::size_t count) {
    m_slots.resize(count);
}

void WidgetLayer::addEvent(std::uint32_t time, TimelineEvent event) {
    // Events of one time run in the order added. Appending to a deque leaves its elements where
    // they are, so pointers to earlier events stay valid.
    m_events[time].push_back(std::move(event));
    // Built before anything runs: the first entry not yet run is the first
    // at or after the current time.
    m_next = m_events.lower_bound(m_time);
}

void WidgetLayer::addLabelEvent(const std::string& name, TimelineEvent event) {
    m_labels[name].push_back(std::move(event));
}

void WidgetLayer::advance(std::uint32_t delta, std::uint32_t progress) {
    if (m_progressDriven) {
        // The percent sets the time outright and delta is ignored: 50 of a 3000 ms line is 1500.
        // The product is taken in 64 bits so a long duration cannot overflow it.
        m_time = static_cast<std::uint32_t>(std::uint64_t{m_duration} * progress / 100u);
    } else {
        m_time += delta;
    }

    // Running tweens are written before new events fire, so an event due now sees their latest
    // values. A tween started below is first written on the next advance.
    for (auto it = m_tweens.begin(); it != m_tweens.end();) {
        TimelineEvent& event = *it->first;
        // Capping at the end time makes the last write exactly the end value, however far the step
        // overshot.
        const std::uint32_t t = std::min(m_time, event.endTime);
        *event.number = TweenValue(event, it->second, t);
        it = t == event.endTime ? m_tweens.erase(it) : std::next(it);
    }

    // A long step fires every list it passed, in time order, each with its own key time rather
    // than the current time.
    while (m_next != m_events.end() && m_next->first <= m_time) {
        // After a jump the next position is already set, so it must not be moved on again.
        if (fireEvents(m_next->second, m_next->first)) ++m_next;
    }

    if (m_time >= m_duration) {
        // Looping restarts at 0 and drops the overshoot: 1050 on a 1000 ms line does not become
        // 50. With a value that is neither Loop nor Hold, the time runs on.
        if (m_endMode == Loop) {
            reset();
        } else if (m_endMode == Hold) {
            m_time = m_duration;
        }
    }
}

// The whole list runs even when it holds a jump; the jump is applied afterwards, and the last one
// in the list wins.
bool WidgetLayer::fireEvents(EventList& list, std::uint32_t at) {
    bool jumped = false;
    std::uint32_t jumpTo = 0;
    for (TimelineEvent& event : list) {
        switch (event.kind) {
            case TimelineEvent::SetFlag:
                if (event.flag != nullptr) *event.flag = event.value != 0;
                break;
            case TimelineEvent::SetValue:
                if (event.number != nullptr) *event.number = event.value;
                break;
            case TimelineEvent::Tween:
                if (event.number != nullptr) {
                    // The start value is read when the event fires, so the tween continues from
                    // whatever the field holds. Firing the same event again restarts its tween.
                    event.startValue = *event.number;
                    m_tweens[&event] = at;
                }
                break;
            case TimelineEvent::Jump:
                jumped = true;
                jumpTo = static_cast<std::uint32_t>(event.value);
                break;
            case TimelineEvent::PlayLabel:
                if (m_owner != nullptr) m_owner->playLabel(event.label);
                break;
            default:
                break;
        }
    }
    if (!jumped) return true;

    // Settles the running tweens for the new time. For one over 1000..2000, a jump to 2500 writes
    // its end value and drops it, a jump to 1500 keeps it, and a jump to 500 drops it with the
    // field left as it is.
    for (auto it = m_tweens.begin(); it != m_tweens.end();) {
        TimelineEvent& event = *it->first;
        if (jumpTo >= event.endTime) *event.number = event.value;
        const bool keep = jumpTo >= it->second && jumpTo < event.endTime;
        it = keep ? std::next(it) : m_tweens.erase(it);
    }
    m_time = jumpTo;
    // Events exactly at the target are still to run; on a forward jump those between are skipped.
    m_next = m_events.lower_bound(jumpTo);
    return false;
}

void WidgetLayer::reset() {
    // A tween left running would write over the reset properties on the next advance.
    m_tweens.clear();
    m_time = 0;
    m_next = m_events.begin();
    for (const std::unique_ptr<Widget>& widget : m_slots) {
        if (widget) widget->reset();
    }
}

void WidgetLayer::playLabel(std::string_view name) {
    const auto label = m_labels.find(name);
    // The result can be ignored because a jump sets the time and next position itself. A tween's
    // end time is still measured on the layer's own time line.
    if (label != m_labels.end()) fireEvents(label->second, m_time);
}

void WidgetLayer::draw(PixToolkit& canvas, std::int32_t x, std::int32_t y) const {
    for (const std::unique_ptr<Widget>& widget : m_slots) {
        if (widget) widget->draw(canvas, *this, x, y);
    }
}

const Sprite* WidgetLayer::image(std::uint32_t index) const {
    // Null also for an index inside the table whose image was not loaded.
    return index < m_images.size() ? m_images[index].get() : nullptr;
}

}  // namespace mrth::tarnwick
