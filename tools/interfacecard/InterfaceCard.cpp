#include "interfacecard/InterfaceCard.h"

#include <map>
#include <memory>
#include <string>

#include "core/LcgRandom.h"
#include "iconcard/IconCard.h"
#include "interfacecard/DrawComponents.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareSceneRenderer.h"
#include "textfieldcard/TextFieldCard.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {
namespace {

using tarnwick::Component;
using tarnwick::ComponentHandle;

constexpr std::int32_t Root = 1;
constexpr std::int32_t OverlayContent = 1336;

// A 16 x 16 sprite of four coloured quarters.
std::shared_ptr<tarnwick::Sprite> QuarterSprite() {
    auto sprite = std::make_shared<tarnwick::Sprite>(16, 16);
    const std::uint32_t colours[4] = {0xFFE04040u, 0xFF40E040u, 0xFF4040E0u, 0xFFE0E040u};
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x)
            sprite->m_pixels[static_cast<std::size_t>(y * 16 + x)] = colours[(y / 8) * 2 + x / 8];
    }
    return sprite;
}

// The card's client: one interface, the project font, one sprite, a cube
// for every model, a steady frame rate and memory figure.
class CardHost final : public tarnwick::InterfaceDrawHost {
public:
    CardHost(tarnwick::PixToolkit& toolkit, std::vector<ComponentHandle> components)
        : m_components(std::move(components)),
          m_rasteriser(toolkit.Raster(), toolkit.Width(), toolkit.Height()),
          m_models(m_rasteriser) {}

    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        return id == Root ? &m_components : nullptr;
    }
    std::int32_t interfaceOpenIn(std::int32_t) const override { return -1; }
    ComponentHandle liveSlotRoot(std::int32_t) const override { return {}; }
    bool isComponentHidden(const Component& c) const override { return c.hidden; }
    bool isComponentActive(const Component&) override { return false; }
    std::int32_t runValueScript(const Component&, std::int32_t) override { return -1; }
    std::int32_t cycle() const override { return 0; }
    std::shared_ptr<const tarnwick::Font> componentFont(const Component&, bool& ready) override {
        ready = true;
        return m_font;
    }
    std::shared_ptr<const tarnwick::Sprite> componentSprite(const Component&, bool,
                                                            bool& ready) override {
        ready = true;
        return m_sprite;
    }
    std::shared_ptr<const tarnwick::Font> fontById(std::int32_t) override { return m_font; }
    tarnwick::ObjectDrawInfo objectInfo(std::int32_t) override { return {}; }
    std::shared_ptr<const tarnwick::Sprite> objectIcon(std::int32_t, std::int32_t, std::int32_t,
                                                       std::int32_t, std::int32_t,
                                                       const std::string&) override {
        return nullptr;
    }
    const tarnwick::IndexedSprite* scrollArrow(std::int32_t) const override { return nullptr; }
    void drawGameView(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void drawTitleFlame(std::int32_t, std::int32_t) override {}
    // As the client draws a newer-format model in perspective.
    void drawComponentModel(Component& c, std::int32_t x, std::int32_t y, bool, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {
        const std::int32_t angle = c.modelAngleX & 0x7FF;
        const std::int32_t sy = (tarnwick::Rasteriser3D::getSineTable()[angle] * c.modelZoom) >> 16;
        const std::int32_t sz =
            (tarnwick::Rasteriser3D::getCosineTable()[angle] * c.modelZoom) >> 16;
        tarnwick::Rasteriser3D& r = m_models.getRasteriser();
        r.setCentre(x + c.width / 2, y + c.height / 2);
        m_models.getModelRenderer().drawModel(*m_cube, 0, c.modelAngleZ, c.modelAngleY,
                                              c.modelAngleX, c.modelOffsetX, c.modelOffsetY + sy,
                                              c.modelOffsetY + sz);
        r.resetCentre();
    }
    void fillInterfaceTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::int32_t x2, std::int32_t y2, std::uint32_t colour) override {
        m_rasteriser.fillClippedTriangle(x0, y0, x1, y1, x2, y2, colour);
    }
    void setInterfaceRasteriserClip(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom) override {
        m_rasteriser.setClip(left, top, right, bottom);
        m_rasteriser.applyClip();
    }
    bool displayFps() const override { return true; }
    double fps() const override { return 49.5; }
    std::int64_t memoryFigure() const override { return std::int64_t{3} << 20; }

private:
    std::vector<ComponentHandle> m_components;
    std::shared_ptr<const tarnwick::Font> m_font = TextFieldCardFont();
    std::shared_ptr<const tarnwick::Sprite> m_sprite = QuarterSprite();
    std::shared_ptr<tarnwick::Model> m_cube = ColouredCube();
    tarnwick::SoftwareRasteriser3D m_rasteriser;
    tarnwick::SoftwareSceneRenderer m_models;
};

std::vector<ComponentHandle> CardComponents() {
    std::vector<ComponentHandle> list;
    list.push_back(FilledRect(0, 0, 0, InterfaceCardWidth, InterfaceCardHeight, 0x202830));
    ComponentHandle blended = FilledRect(1, 20, 20, 200, 80, 0xCC3300);
    blended->transparency = 128;
    list.push_back(blended);
    ComponentHandle gradient = FilledRect(2, 240, 20, 200, 80, 0x3366CC);
    gradient->fillMode = 1;
    gradient->activeColour = 0xFFCC00;
    list.push_back(gradient);
    ComponentHandle outline = FilledRect(3, 460, 20, 120, 80, 0xFFFFFF);
    outline->filled = false;
    list.push_back(outline);

    ComponentHandle text = DrawComponent(4, Component::TypeText, 20, 120, 300, 40);
    text->text = "Interface card<br>second line";
    text->colour = 0xFFFF00;
    text->textShadow = true;
    text->lineHeight = 14;
    list.push_back(text);
    ComponentHandle centred = DrawComponent(5, Component::TypeText, 340, 120, 240, 40);
    centred->text = "centred, 765 x 503";
    centred->colour = 0x80FF80;
    centred->textXAlign = 1;
    centred->textYAlign = 1;
    list.push_back(centred);

    ComponentHandle tiled = DrawComponent(6, Component::TypeSprite, 20, 180, 100, 40);
    tiled->tiling = true;
    list.push_back(tiled);
    list.push_back(DrawComponent(7, Component::TypeSprite, 140, 180, 64, 32));
    ComponentHandle faded = DrawComponent(8, Component::TypeSprite, 220, 180, 16, 16);
    faded->transparency = 100;
    list.push_back(faded);

    ComponentHandle line = DrawComponent(9, Component::TypeLine, 260, 180, 120, 40);
    line->colour = 0xFFFFFF;
    list.push_back(line);
    ComponentHandle thick = DrawComponent(10, Component::TypeLine, 260, 230, 120, -30);
    thick->colour = 0xFF8040;
    thick->lineWidth = 5;
    list.push_back(thick);
    ComponentHandle circle = DrawComponent(11, Component::TypeCircle, 400, 180, 41, 41);
    circle->filled = true;
    circle->colour = 0x40C0C0;
    list.push_back(circle);
    ComponentHandle ring = DrawComponent(12, Component::TypeCircle, 460, 180, 41, 41);
    ring->colour = 0xC040C0;
    ring->lineWidth = 3;
    list.push_back(ring);

    // An older layer taller inside than outside: its children scroll and
    // its bar is drawn at its right edge.
    ComponentHandle layer = DrawComponent(13, Component::TypeLayer, 20, 260, 200, 100);
    layer->newFormat = false;
    layer->scrollHeight = 400;
    layer->scrollY = 60;
    list.push_back(layer);
    for (std::int32_t row = 0; row < 8; ++row) {
        ComponentHandle stripe =
            FilledRect(14 + row, 0, row * 50, 200, 40, row % 2 == 0 ? 0x556677 : 0x776655, 13);
        stripe->newFormat = false;
        list.push_back(stripe);
    }

    ComponentHandle model = DrawComponent(22, Component::TypeModel, 260, 260, 160, 160);
    model->modelAngleX = 300;
    model->modelAngleY = 256;
    model->modelZoom = 600;
    list.push_back(model);

    ComponentHandle overlay = DrawComponent(23, Component::TypeLayer, 565, 400, 180, 60);
    overlay->contentType = OverlayContent;
    list.push_back(overlay);
    return list;
}

}  // namespace

std::vector<std::uint32_t> InterfaceCardPixels() {
    SetLcgSeed(LcgInitialSeed);
    tarnwick::Rasteriser3D::setBrightness(0.8);
    RecordingPixToolkit toolkit(InterfaceCardWidth, InterfaceCardHeight);
    CardHost host(toolkit, CardComponents());
    tarnwick::InterfaceFrameState state;
    tarnwick::InterfaceDrawer(host, toolkit, state)
        .drawRoot(Root, InterfaceCardWidth, InterfaceCardHeight);
    toolkit.ResetClip();
    const auto& raster = toolkit.Raster();
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> InterfaceCardPng() {
    return ArgbPng(InterfaceCardWidth, InterfaceCardHeight, InterfaceCardPixels());
}

}  // namespace mrth::test
