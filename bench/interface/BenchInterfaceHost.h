/*
 * Answers the interface drawer's questions from fixed values and ready-made images, so that a
 * benchmark times the drawer and not loading or scripts. A benchmark builds the host, appends
 * components through AddComponent and hands the host to the drawer, which reads them back through
 * loadInterfaceList. The font and sprites are made once with the host and then handed out by
 * shared pointer. The public members are the only state, and a benchmark may change them between
 * frames.
 */
#pragma once
// The host a game client gives the interface drawer, cut to what the
// interface-frame benchmarks need: every list the bench's own, one font, a
// tile sprite and an object icon, no scripts, no game view, no models.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "interfacecard/DrawComponents.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::bench {

// Encodes the sample glyphs to archive bytes and decodes them with the client's own decodeFont, so
// the font has the form the real decoder gives it. Each call repeats that work, so call it outside
// timed loops.
inline std::shared_ptr<const tarnwick::Font> BenchFont() {
    const test::SampleFontFiles files = test::SampleFont(0);
    return tarnwick::decodeFont(test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

// Every third pixel is zero and the others have a top byte of 0xFF, so drawing meets both kinds in
// short runs. Pixel 4 is 0xFF804024. At the sizes used here the index is at most 1151, too small
// to carry into the top byte.
inline std::shared_ptr<const tarnwick::Sprite> BenchSprite(std::int32_t w, std::int32_t h) {
    auto sprite = std::make_shared<tarnwick::Sprite>(w, h);
    for (std::int32_t i = 0; i < w * h; ++i)
        sprite->m_pixels[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0 : 0xFF804020U + i;
    return sprite;
}

class BenchInterfaceHost : public tarnwick::InterfaceDrawHost {
public:
    using Component = tarnwick::Component;
    using ComponentHandle = tarnwick::ComponentHandle;
    using Font = tarnwick::Font;
    using Sprite = tarnwick::Sprite;

    // The drawer is given a pointer to this vector, so don't add components while a frame is being
    // drawn: growing it can move the elements.
    std::vector<ComponentHandle> list;
    std::shared_ptr<const Font> font = BenchFont();
    std::shared_ptr<const Sprite> icon = BenchSprite(36, 32);
    std::shared_ptr<const Sprite> tile = BenchSprite(32, 32);
    // What the frame-rate overlay shows, where a frame has one.
    bool showFps = false;
    // The fps() figure is constant, so changing this between frames is the way to make the
    // overlay's numbers change.
    std::int64_t memory = 0;

    // The interface id is ignored: any id gets the same list.
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t) override { return &list; }
    std::int32_t interfaceOpenIn(std::int32_t) const override { return -1; }
    ComponentHandle liveSlotRoot(std::int32_t) const override { return {}; }
    bool isComponentHidden(const Component& c) const override { return c.hidden; }
    bool isComponentActive(const Component&) override { return false; }
    std::int32_t runValueScript(const Component&, std::int32_t) override { return 0; }
    std::int32_t cycle() const override { return 0; }
    // Sets ready on every call, as componentSprite does, so the drawer never takes a path for
    // something still loading.
    std::shared_ptr<const Font> componentFont(const Component&, bool& ready) override {
        ready = true;
        return font;
    }
    std::shared_ptr<const Sprite> componentSprite(const Component&, bool, bool& ready) override {
        ready = true;
        return tile;
    }
    std::shared_ptr<const Font> fontById(std::int32_t) override { return font; }
    tarnwick::ObjectDrawInfo objectInfo(std::int32_t) override {
        return {true, "Object", true, ""};
    }
    std::shared_ptr<const Sprite> objectIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, const std::string&) override {
        return icon;
    }
    const tarnwick::IndexedSprite* scrollArrow(std::int32_t) const override { return nullptr; }
    void drawGameView(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void drawTitleFlame(std::int32_t, std::int32_t) override {}
    void drawComponentModel(Component&, std::int32_t, std::int32_t, bool, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {}
    void fillInterfaceTriangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::uint32_t) override {}
    bool displayFps() const override { return showFps; }
    double fps() const override { return 50; }
    std::int64_t memoryFigure() const override { return memory; }
};

// A component of the host's list, numbered in order under interface 1.
inline tarnwick::ComponentHandle AddComponent(BenchInterfaceHost& host, std::int32_t type,
                                              std::int32_t x, std::int32_t y, std::int32_t w,
                                              std::int32_t h, std::int32_t parent) {
    // The id holds interface 1 in the high 16 bits and the list position in the low 16, so the
    // third component is 65536 + 2 = 65538. The size is read before the component is appended.
    // Taking components out of the list and then adding more would repeat ids.
    tarnwick::ComponentHandle c = test::DrawComponent(
        (1 << 16) + static_cast<std::int32_t>(host.list.size()), type, x, y, w, h, parent);
    c->colour = 0x806040;
    host.list.push_back(c);
    // The handle is shared with the list, so what the caller changes through it is what the drawer
    // sees.
    return c;
}

}  // namespace mrth::bench
