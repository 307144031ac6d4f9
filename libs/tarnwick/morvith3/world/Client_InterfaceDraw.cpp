// The interface frame of the client: the drawing walk over the client's
// interface store, open sub-interfaces, slot table, fonts and objects, into
// the render context's toolkit.
#include <algorithm>
#include <cmath>

#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentModels.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareSceneRenderer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/DesignedAppearance.h"
#include "tarnwick/morvith3/world/SceneServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {

namespace {

// Model type 5 shows the design (model id 0) or the local player.
constexpr std::int32_t DesignerModelType = 5;
// The projection of models drawn with the world: the zoom at a UI scale of
// 1, and the second value the scene's rasteriser takes with it.
constexpr std::int32_t InSceneZoom = 512;
constexpr std::int32_t InSceneSecondZoom = 60;

// A canvas edge in display pixels, halves away from zero.
std::int32_t RoundScaled(std::int32_t value, float scale) {
    return static_cast<std::int32_t>(std::lround(static_cast<float>(value) * scale));
}

// The height above the model's origin, as its cylinder bounds give it,
// without changing a model others share.
std::int32_t CylinderHeight(const Model& model) {
    // Heights are negative y, hence the sign change: vertices at -200 and 10 give 200. A model
    // wholly below its origin gives 0.
    std::int32_t height = 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(model.m_vertexCount); ++v)
        height = std::max(height, -model.m_vertexY[v]);
    return height;
}

// Answers the interface drawer's questions from the client and carries out the drawing that needs
// more than the toolkit. It is made on the stack for one pass and owns nothing, so the client,
// toolkit and renderers must outlive it. The rasteriser and model renderer may be null, in which
// case what needs them is left out.
class ClientDrawHost final : public InterfaceDrawHost {
public:
    ClientDrawHost(Client& client, PixToolkit& toolkit, SoftwareRasteriser3D* rasteriser,
                   SoftwareSceneRenderer* models, FramePresenter& presenter)
        : m_client(client),
          m_toolkit(toolkit),
          m_rasteriser(rasteriser),
          m_models(models),
          m_presenter(presenter) {}

    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        return m_client.loadInterfaceList(id);
    }
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        return m_client.interfaceOpenIn(componentId);
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        return m_client.liveSlotRoot(slot);
    }
    bool isComponentHidden(const Component& component) const override {
        return Client::isComponentHidden(component);
    }
    bool isComponentActive(const Component& component) override {
        return m_client.isComponentActive(component);
    }
    std::int32_t runValueScript(const Component& component, std::int32_t n) override {
        return m_client.runValueScript(component, n);
    }
    // Handed out without ownership: the drawer may use the pointer only while the component is
    // kept alive elsewhere.
    const Component* pendingDialog() const override { return m_client.pendingDialog().get(); }
    const Component* hoveredComponent() const override {
        return m_client.hoveredComponent().get();
    }
    const Component* shownTooltip() const override { return m_client.shownTooltip().get(); }
    InterfaceDragView dragView() const override {
        const Client::InterfaceDrag& drag = m_client.interfaceDrag();
        InterfaceDragView view;
        view.dragged = drag.dragged.get();
        view.started = drag.started;
        view.pointerX = m_client.mouseX();
        view.pointerY = m_client.mouseY();
        view.grabX = drag.grabX;
        view.grabY = drag.grabY;
        // The area's numbers are filled in only when this is true, so they must not be read
        // otherwise. The position comes from the drag, the size from the component as it is now.
        view.areaSeen = drag.areaSeen && drag.area != nullptr;
        if (view.areaSeen) {
            view.areaX = drag.areaX;
            view.areaY = drag.areaY;
            view.areaWidth = drag.area->width;
            view.areaHeight = drag.area->height;
        }
        return view;
    }
    std::int32_t cycle() const override { return m_client.cycleCount(); }
    std::shared_ptr<const Font> fontById(std::int32_t id) override {
        return m_client.loadingSubsystems().fonts->font(id);
    }
    ObjectDrawInfo objectInfo(std::int32_t objectId) override {
        ObjectDrawInfo info;
        const std::shared_ptr<const ObjType> type = getObjType(objectId);
        // An object without a type returns the untouched defaults; exists is set only past this
        // point.
        if (!type) return info;
        info.exists = true;
        info.name = type->m_name;
        info.stackable = type->m_stackable != 0;
        info.iconText = type->m_iconLabel;
        return info;
    }
    std::shared_ptr<const Sprite> objectIcon(std::int32_t objectId, std::int32_t quantity,
                                             std::int32_t outline, std::int32_t shadow,
                                             std::int32_t countMode,
                                             const std::string& text) override {
        return getObjIconSprite(objectId, quantity, outline, shadow, countMode, IconCaching::Use,
                                text);
    }
    // The arrow group comes with the sprites the loading stages keep.
    const IndexedSprite* scrollArrow(std::int32_t) const override { return nullptr; }
    std::int32_t designedGender() const override {
        return m_client.designedAppearance().designedBodyType();
    }

    void drawGameView(std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height) override {
        m_client.drawGameView(x, y, width, height);
    }
    bool minimapShown() const override { return m_client.minimapShown(); }
    bool drawMinimap(const Component& component, std::int32_t x, std::int32_t y) override {
        const HintArrow& arrow = m_client.serverView().hintArrow;
        MinimapHint hint;
        hint.type = arrow.kind;
        hint.npcIndex = arrow.npcIndex;
        hint.playerIndex = arrow.playerIndex;
        hint.tileX = arrow.tileX;
        hint.tileY = arrow.tileY;
        // The hint blinks with the cycle counter.
        if (arrow.kind != 0) m_client.frameChanges().redrawNextCycle(m_client.cycleCount());
        const bool drawn = m_client.minimap().draw(m_toolkit, component, x, y, hint);
        // Drawn means its mask was there: no second look-up.
        if (!drawn) askAgainWhileMaskLoads(component);
        return drawn;
    }
    void drawCompass(const Component& component, std::int32_t x, std::int32_t y) override {
        m_client.minimap().drawCompass(m_toolkit, component, x, y, m_client.cameraYaw());
        askAgainWhileMaskLoads(component);
    }
    void drawWorldMap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t cycle) override {
        m_client.worldMap().draw(x, y, width, height, cycle, m_toolkit);
        // Noted after the draw, so that frameDue compares later states with what was really put on
        // the screen, including anything the draw itself moved on.
        m_client.noteWorldMapDrawn();
    }
    void drawWorldMapOverview(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) override {
        m_client.worldMap().drawOverview(x, y, width, height, m_toolkit);
        m_client.noteWorldMapDrawn();
    }
    void drawTitleFlame(std::int32_t x, std::int32_t cycle) override {
        if (const std::shared_ptr<TitleFlame>& flame = m_client.titleFlame())
            flame->draw(x, cycle, m_toolkit);
    }
    // Finds the model first, from an object, then the designer or local player, then the
    // component's own settings, and afterwards projects it. Models meant for the scene go to
    // drawComponentModelInScene; the others use the interface's own rasteriser.
    void drawComponentModel(Component& c, std::int32_t x, std::int32_t y, bool active,
                            std::int32_t clipLeft, std::int32_t clipTop, std::int32_t clipRight,
                            std::int32_t clipBottom) override {
        if (m_models == nullptr) return;
        const std::int32_t sequenceId = active ? c.activeSequenceId : c.sequenceId;
        const std::shared_ptr<const SeqType> sequence =
            sequenceId != -1 ? getSeqType(sequenceId) : nullptr;
        std::shared_ptr<const Model> model;
        std::int32_t lift = 0;
        if (c.objectId != -1) {
            const std::shared_ptr<const ObjType> type = getObjType(c.objectId);
            if (type) model = type->getLitModel(c.objectQuantity);
            // No model for the object means the component is marked to be drawn again, so the item
            // can appear in a later frame.
            if (!model) {
                m_client.invalidateComponent(c);
                return;
            }
            // Half the height moves the object down so that its middle, not its foot, sits at the
            // component's centre. Only the new format uses the lift.
            lift = CylinderHeight(*model) / 2;
        } else if (c.modelType == DesignerModelType) {
            if (c.modelId == 0) {
                model = m_client.designedAppearance().designedModel(sequence.get(), c.animFrame);
            } else if (const std::shared_ptr<Player> player = m_client.localPlayer()) {
                model = player->getModel(m_client.cycleCount());
            }
            if (!model) return;
        } else {
            // The request holds a bare pointer to the sequence; the shared handle above keeps it
            // alive through getModel.
            ComponentModelRequest request;
            request.active = active;
            request.sequence = sequence.get();
            request.frame = c.animFrame;
            bool ready = true;
            model = c.getModel(request, ready);
            if (!model) {
                // The ready flag separates a model still on its way, which is worth another frame,
                // from a component that has none and would otherwise be redrawn without end.
                if (!ready) m_client.invalidateComponent(c);
                return;
            }
        }
        if (c.modelInScene) {
            m_client.drawComponentModelInScene(model, c, lift, clipLeft, clipTop, clipRight,
                                               clipBottom);
            return;
        }
        // The mask wraps the angle into the table's 2048 steps. The entries carry 16 fraction
        // bits, so an entry of 32768 with a zoom of 600 gives 300.
        const std::int32_t angle = c.modelAngleX & 0x7FF;
        const std::int32_t sy = (Rasteriser3D::getSineTable()[angle] * c.modelZoom) >> 16;
        const std::int32_t sz = (Rasteriser3D::getCosineTable()[angle] * c.modelZoom) >> 16;
        Rasteriser3D& r = m_models->getRasteriser();
        // Models turn about the middle of their component, so the projection centre moves there
        // for this one draw.
        r.setCentre(x + c.width / 2, y + c.height / 2);
        ModelRenderer& renderer = m_models->getModelRenderer();
        // The old format knows only two of the angles and no offsets. The new one adds the third
        // angle, the offsets and the lift, and its orthographic variant also takes the zoom as a
        // scale.
        if (!c.newFormat) {
            renderer.drawModel(*model, 0, c.modelAngleZ, 0, c.modelAngleX, 0, sy, sz);
        } else if (c.modelOrthographic) {
            renderer.drawModelScaled(*model, 0, c.modelAngleZ, c.modelAngleY, c.modelAngleX,
                                     c.modelOffsetX, lift + c.modelOffsetY + sy,
                                     c.modelOffsetY + sz, c.modelZoom);
        } else {
            renderer.drawModel(*model, 0, c.modelAngleZ, c.modelAngleY, c.modelAngleX,
                               c.modelOffsetX, lift + c.modelOffsetY + sy, c.modelOffsetY + sz);
        }
        // The clip set the centre to the viewport's middle.
        r.resetCentre();
    }
    void fillInterfaceTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::int32_t x2, std::int32_t y2, std::uint32_t colour) override {
        if (m_rasteriser != nullptr)
            m_rasteriser->fillClippedTriangle(x0, y0, x1, y1, x2, y2, colour);
    }
    void setInterfaceRasteriserClip(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom) override {
        if (m_rasteriser == nullptr) return;
        m_rasteriser->setClip(left, top, right, bottom);
        m_rasteriser->applyClip();
    }
    bool displayFps() const override {
        // Missing preferences count as off. The cast is needed because displayFps() is called
        // through a pointer to const.
        const ClientPreferences* preferences = m_client.clientPreferences();
        return preferences != nullptr &&
               const_cast<ClientPreferences*>(preferences)->displayFps().value();
    }
    double fps() const override { return m_client.fps(); }
    std::int64_t memoryFigure() const override {
        return m_presenter.memoryFigure();
    }
    void redrawAtCycle(std::int32_t cycle) override {
        m_client.frameChanges().redrawAtCycle(cycle);
    }
    void redrawEveryFrame() override { m_client.frameChanges().redrawEveryFrame(); }

private:
    // The minimap and compass draw through their component's mask: until
    // it has loaded, the next frame draws them again.
    void askAgainWhileMaskLoads(const Component& component) {
        // A null mask alone is not enough to ask again: a component without one leaves ready true,
        // and asking for it would force a new frame each time.
        bool ready = true;
        if (!component.getSpriteMask(false, ready) && !ready) m_client.markFrameChanged();
    }

    Client& m_client;
    PixToolkit& m_toolkit;
    SoftwareRasteriser3D* m_rasteriser;
    SoftwareSceneRenderer* m_models;
    FramePresenter& m_presenter;
};

}  // namespace

// Points the interface rasteriser at the raster of the current toolkit, whose address or size may
// have changed since the last frame. The scene renderer is built on that very rasteriser, so the
// object is kept and only its target is changed; replacing one means replacing both.
void Client::bindInterfaceRasteriser() {
    PixToolkit& toolkit = m_renderContext->GetPixToolkit();
    if (!m_interfaceRasteriser) {
        m_interfaceRasteriser = std::make_shared<SoftwareRasteriser3D>(
            toolkit.Raster(), toolkit.Width(), toolkit.Height());
        m_interfaceSceneRenderer = std::make_shared<SoftwareSceneRenderer>(*m_interfaceRasteriser);
    } else {
        m_interfaceRasteriser->setTarget(toolkit.Raster(), toolkit.Width(), toolkit.Height());
    }
}

// Draws a whole interface frame. The raster is cleared and bound before anything is drawn,
// animations advance before the walk so that it shows their new frames, and the menu comes last to
// lie on top.
void Client::drawInterfaceFrame() {
    m_renderContext->GetRasteriser().beginFrame();
    PixToolkit& toolkit = m_renderContext->GetPixToolkit();
    toolkit.BeginFrame();
    toolkit.Clear();
    bindInterfaceRasteriser();
    InterfaceFrameState& frame = m_interfaceFrame;
    // The first frame counts no cycles, so animations do not jump at the start. A frame at cycle
    // 1003 after one at 1000 advances them by three.
    const std::int32_t cycles = frame.drawnBefore ? m_cycleCount - frame.lastDrawCycle : 0;
    ClientDrawHost host(*this, toolkit, m_interfaceRasteriser.get(), m_interfaceSceneRenderer.get(),
                        framePresenter());
    if (m_rootInterface != -1 && cycles > 0)
        InterfaceDrawer(host, toolkit, frame).advanceInterfaceAnimations(m_rootInterface, cycles);
    // The animations' own marks: each asked for the cycle of its next step.
    m_followedChanges.redrawMarks = frame.slots.marks();
    // Marks made during the walk come after the count stored above, so the next frameDue sees them
    // as changes.
    frame.slots.roll(m_cycleCount);
    // Cleared before the walk, so that a frame without a game view does not keep the place of an
    // earlier one.
    frame.gameViewX = -1;
    frame.gameViewY = -1;
    if (m_rootInterface != -1)
        InterfaceDrawer(host, toolkit, frame)
            .drawRoot(m_rootInterface, toolkit.Width(), toolkit.Height());
    // The walk may leave the clip of the last component behind, which would cut off the click
    // cross and the menu.
    toolkit.ResetClip();
    // The menu's click cross and, while it is open, the menu over the frame;
    // then the area sounds for where the player stands now.
    if (MiniMenu* const menu = miniMenu()) {
        menu->drawClickCross(toolkit);
        // The cross is animated, so while it shows, the next cycle needs a frame even if nothing
        // else changes.
        if (menu->clickCrossShowing()) m_frameChanges.redrawNextCycle(m_cycleCount);
        if (menu->isOpen()) menu->draw(toolkit, mouseX(), mouseY());
    }
    updateFrameAreaSounds();
    // keepFrame leaves this value alone, so after a run of kept frames the next drawn one advances
    // the animations over all the cycles between.
    frame.lastDrawCycle = m_cycleCount;
    frame.drawnBefore = true;
}

// Runs for drawn and kept frames alike, so sounds follow the player while the picture stands
// still. Three game ticks since the last call are passed on as 3 and the count starts again;
// outside the game, or without a player, the count is left as it is.
void Client::updateFrameAreaSounds() {
    if (m_gameState != GameStateInGame || !m_localPlayerHandle) return;
    updateAreaSounds(m_plane, m_localPlayerHandle->m_fineX, m_localPlayerHandle->m_fineY,
                     m_areaSoundTicks);
    m_areaSoundTicks = 0;
}

// Draws an interface model with the scene's own renderer, at the place and angles the component
// gives. Nothing is drawn while scene drawing is off or the scene has no renderer.
void Client::drawComponentModelInScene(const std::shared_ptr<const Model>& model,
                                        const Component& c, std::int32_t lift,
                                        std::int32_t clipLeft, std::int32_t clipTop,
                                        std::int32_t clipRight, std::int32_t clipBottom) {
    if (!model || !m_view.sceneDrawingEnabled || !m_renderContext) return;
    GpuSceneRenderer* const renderer = m_loadingSubsystems->scene->sceneRenderer();
    if (renderer == nullptr) return;
    // The scene's rasteriser works in display pixels.
    const float scale = m_renderContext->Viewport().Scale();
    // Each edge is rounded on its own, so clips that share an edge still meet. At a scale of 1.5,
    // edges of 100 and 301 become 150 and 452, with the centre at 301.
    const std::int32_t left = RoundScaled(clipLeft, scale);
    const std::int32_t top = RoundScaled(clipTop, scale);
    const std::int32_t right = RoundScaled(clipRight, scale);
    const std::int32_t bottom = RoundScaled(clipBottom, scale);
    Rasteriser3D& r = renderer->getRasteriser();
    r.setClip(left, top, right, bottom);
    r.applyClip();
    // Has to follow applyClip, which puts the centre at the middle of the viewport and would undo
    // an earlier setting.
    r.setCentre((left + right) / 2, (top + bottom) / 2);
    // The zoom grows with the display scale so that the model keeps its size relative to the
    // interface: 512 at a scale of 1 becomes 768 at 1.5.
    r.setZoom(static_cast<std::int32_t>(scale * static_cast<float>(InSceneZoom)),
              InSceneSecondZoom);

    // The interface's rotations as the scene sees them: the model's turn is
    // its orientation, the tilt and the remaining angle the view's pitch
    // and yaw.
    const std::int32_t pitch = c.modelAngleX & 0x7FF;
    // The old format has no such angle, so whatever the field holds is ignored.
    const std::int32_t yaw = c.newFormat ? c.modelAngleY & 0x7FF : 0;
    const std::int32_t* const sine = Rasteriser3D::getSineTable();
    const std::int32_t* const cosine = Rasteriser3D::getCosineTable();
    // Multiplied in 64 bits, since an entry of 65536 times a zoom of 32768 no longer fits in 32.
    const auto sy = static_cast<std::int32_t>((std::int64_t{sine[pitch]} * c.modelZoom) >> 16);
    const auto sz = static_cast<std::int32_t>((std::int64_t{cosine[pitch]} * c.modelZoom) >> 16);
    std::int32_t x = 0;
    std::int32_t y = sy;
    std::int32_t z = sz;
    // These are the same offsets that drawComponentModel uses for the new format, so a model keeps
    // its placement whichever renderer draws it; a change to one belongs in both.
    if (c.newFormat) {
        x = c.modelOffsetX;
        y = lift + c.modelOffsetY + sy;
        z = c.modelOffsetY + sz;
    }
    // The renderer writes only its cache bookkeeping and the bounds into
    // the model; its geometry stays as shared.
    Model& drawn = const_cast<Model&>(*model);
    renderer->getModelRenderer().drawRenderable(drawn, c.modelAngleZ & 0x7FF, sine[pitch],
                                                cosine[pitch], sine[yaw], cosine[yaw], x, y, z,
                                                0, m_cycleCount, nullptr, false);
}

// Lets a single list be drawn apart from the root walk, with the same frame state and slot table.
// It does not bind the rasteriser itself: models and triangles go to the target that
// bindInterfaceRasteriser set last, so it belongs inside a frame that drawInterfaceFrame has
// begun.
void Client::drawComponents(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                            std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, std::int32_t offsetX, std::int32_t offsetY,
                            std::int32_t slot) {
    if (!m_renderContext) return;
    PixToolkit& toolkit = m_renderContext->GetPixToolkit();
    ClientDrawHost host(*this, toolkit, m_interfaceRasteriser.get(), m_interfaceSceneRenderer.get(),
                        framePresenter());
    InterfaceDrawer(host, toolkit, m_interfaceFrame)
        .drawComponents(list, parentId, left, top, right, bottom, offsetX, offsetY, slot);
}

}  // namespace mrth::tarnwick
