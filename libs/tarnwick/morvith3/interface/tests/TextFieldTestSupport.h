#pragma once
// Text fields over a measured font for the text-field tests: every glyph
// 10 wide ('*' 6, 'W' 50, 'i' 4), a base line of 12 and no glyph images, a
// recording event sink and an in-memory clipboard.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/interface/TextClipboard.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick::textfieldtest {

inline std::shared_ptr<Font> MeasuredFont() {
    std::array<std::uint8_t, 256> advances{};
    advances.fill(10);
    advances['*'] = 6;
    advances['W'] = 50;
    advances['i'] = 4;
    advances['\n'] = 0;
    return Font::make(mrth::test::EncodeShortFontMetrics(advances, 12), nullptr);
}

// A laid-out field holding text in a width x height box.
inline TextField LaidOutField(const std::string& text, std::int32_t width = 200,
                              std::int32_t height = 40) {
    TextField field;
    (void)field.setViewSize(width, height);
    (void)field.setFont(*MeasuredFont());
    (void)field.setText(text);
    return field;
}

// Logs the text and selection notices as "text <caret>" and
// "sel <anchor> <caret>", so their order against the caret shows.
class NoticeLog {
public:
    explicit NoticeLog(TextField& field) {
        field.textChangedCallback = [this, &field] {
            lines.push_back("text " + std::to_string(field.caret));
        };
        field.selectionChangedCallback = [this, &field] {
            lines.push_back("sel " + std::to_string(field.anchor) + " " +
                            std::to_string(field.caret));
        };
    }
    std::vector<std::string> lines;
};

class MemoryClipboard final : public TextClipboard {
public:
    void setText(const std::string& utf8) override {
        contents = utf8;
        ++writes;
    }
    std::string text() override { return contents; }
    std::string contents;
    int writes = 0;
};

// Records queued lists as "<component id> <first argument>" and redraws as
// "redraw <component id>".
class RecordingSink final : public ComponentEventSink {
public:
    void queueListener(const ComponentHandle& component, const ListenerList& list) override {
        if (list.empty()) return;
        events.push_back(std::to_string(component->id) + " " + std::to_string(list[0].intValue));
    }
    void invalidateComponent(const Component& component) override {
        events.push_back("redraw " + std::to_string(component.id));
    }
    std::vector<std::string> events;
};

}  // namespace mrth::tarnwick::textfieldtest
