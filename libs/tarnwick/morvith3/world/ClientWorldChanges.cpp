/*
 * Carries out on the client what world and entity updates ask for, in the scene, minimap, sounds,
 * highlights and script VM. A trigger script is given a trigger, an id and a category but no
 * target, so the active location, item, player, NPC or coordinate has to be set before it is run.
 * Scene work is skipped while the client has no scene. Item piles enter the scene as small
 * renderables that look up their model when drawn, and highlights pass through the client's one
 * store.
 */
#include "tarnwick/morvith3/world/ClientWorldChanges.h"

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientHighlightHost.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/LocationPlacement.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {

void ClientWorldChanges::setScriptActiveLocation(const LocRef& location) {
    m_client.scriptVM().setActiveLoc(location);
}

void ClientWorldChanges::setScriptActiveGroundItem(std::int32_t coord,
                                                   const std::shared_ptr<GroundItem>& item) {
    // A weak reference: an item taken from the tile reads as gone.
    m_client.scriptVM().setActiveGroundItem(coord, item);
}

void ClientWorldChanges::setScriptActiveCoord(std::int32_t coord) {
    // Takes a coordinate that is already packed and stores it as it is; the entity triggers'
    // method of the same name starts from separate parts.
    m_client.scriptVM().activeCoord = coord;
}

void ClientWorldChanges::runTriggerScript(std::int32_t trigger, std::int32_t id,
                                          std::int32_t category) {
    (void)m_client.runTriggerScript(trigger, id, category);
}

namespace {

// An item of a pile as the scene draws it: the lit model of the definition
// its quantity shows, asked for at each draw, so that a model still loading
// when the pile was made appears once it has arrived.
class ItemPileModel final : public Renderable {
public:
    // Only id and quantity are filled in, which is what the model is chosen by. They are copies,
    // so a later change to the real item does not show until the pile is added again.
    ItemPileModel(std::int32_t id, std::int32_t quantity) {
        m_item.id = id;
        m_item.quantity = quantity;
    }
    std::shared_ptr<Model> getModel() override {
        const std::shared_ptr<const ObjType> type = m_item.getDefinition();
        // Without a definition there is no model for this draw; the next draw asks again.
        if (!type) return nullptr;
        // The cached lit model is shared; drawing only reads it and fills
        // its bounds, the same for every holder. The variant is already
        // the quantity's, so it is asked for one.
        std::shared_ptr<Model> model = std::const_pointer_cast<Model>(type->getLitModel(1));
        // The height of the last model that arrived is kept, so a draw without a model does not
        // set it back.
        if (model) m_modelHeight = model->m_modelHeight;
        return model;
    }
    // False although it yields a model: this object is a wrapper, and its Model has to be fetched
    // through getModel.
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }

private:
    GroundItem m_item;
};

std::shared_ptr<Renderable> ItemModel(const std::shared_ptr<GroundItem>& item) {
    // A pile may have fewer than three items, and a missing one becomes a null renderable.
    if (!item) return nullptr;
    return std::make_shared<ItemPileModel>(item->id, item->quantity);
}

}  // namespace

void ClientWorldChanges::addItemPile(const GroundItemPile& pile) {
    Scene* const scene = m_client.scene();
    if (scene == nullptr) return;
    // The tag packs tile, plane and kind into one value, by which the scene object can be
    // recognised as ground items. No single item's id goes in, as the tag stands for the whole
    // pile.
    const std::uint64_t tag =
        SceneObjectTag::make(pile.x, pile.y, pile.plane, SceneObjectTag::GroundItems, false, 0);
    // The lowest priority among the items' styles.
    scene->addItemPile(pile.plane, pile.x, pile.y, pile.height, ItemModel(pile.top), tag,
                       ItemModel(pile.middle), ItemModel(pile.bottom),
                       pile.highlight ? pile.highlight->record : SceneHighlight{});
}

void ClientWorldChanges::addAreaSoundEmitter(const LocRef& location) {
    m_client.addAreaSound(location.m_plane, location.m_x, location.m_y, location.m_type,
                          location.m_rotation);
}

bool ClientWorldChanges::queueAreaSound(const AreaSoundRequest& request) {
    // The result is the queue's own answer to the append.
    return m_client.soundEffectQueue().append(request.id, request.loops, request.delay,
                                              request.position);
}

void ClientWorldChanges::applyLocationHighlight(const LocRef& location) {
    Scene* const scene = m_client.scene();
    // Without a type there is no id to look up a highlight by.
    if (scene == nullptr || !location.m_type) return;
    const std::int32_t id = location.m_type->m_id;
    const std::int32_t plane = location.m_plane;
    const std::int32_t x = location.m_x;
    const std::int32_t y = location.m_y;
    HighlightStore& store = m_client.highlightStore();
    // The layer decides which of the tile's scene objects is meant. The three named layers have a
    // getter each, while other layers need a search through the tile's object list.
    switch (location.m_layer) {
        case LocationPlacement::LayerWall:
            store.applyToWall(scene->getWallObject(plane, x, y), id, plane, x, y);
            return;
        case LocationPlacement::LayerWallDecoration:
            store.applyToWallDecoration(scene->getWallDecoration(plane, x, y), id, plane, x, y);
            return;
        case LocationPlacement::LayerGroundDecoration:
            store.applyToGroundDecoration(scene->getGroundDecoration(plane, x, y), id, plane, x,
                                          y);
            return;
        default: {
            // The tile's game object of this location: the one whose south-west
            // tile it is, with the id in its tag.
            const std::shared_ptr<SceneTile> tile = scene->getTile(plane, x, y);
            if (!tile) return;
            for (std::int32_t i = 0; i < tile->objectCount; ++i) {
                const std::shared_ptr<SceneGameObject>& object =
                    tile->objects[static_cast<std::size_t>(i)];
                // The corner test tells an object that starts on this tile from one that merely
                // reaches it: an object with minX 10 and minY 20 matches a location at 10, 20 but
                // not one at 11, 20. Both ids are compared as unsigned 32-bit values, so a
                // difference in sign or width cannot part equal ids.
                if (object && SceneObjectTag::isLocation(object->tag) && object->minX == x &&
                    object->minY == y &&
                    static_cast<std::uint32_t>(SceneObjectTag::getId(object->tag)) ==
                        static_cast<std::uint32_t>(id)) {
                    store.applyToScenery(object, id, plane, x, y);
                    // The first match ends the search, so one call highlights at most one object.
                    return;
                }
            }
            return;
        }
    }
}

void ClientWorldChanges::applyGroundItemHighlight(const std::shared_ptr<GroundItem>& item,
                                                  std::int32_t coord) {
    // The packed coordinate is a world one, while the store is given region tiles: world x 3210
    // with base 3200 becomes 10. The item must not be null, as its id is read at once.
    const Coord at = Coord::fromPacked(coord);
    const HighlightStyle* style = m_client.highlightStore().applyToGroundItem(
        item, item->id, at.plane, at.x - m_client.regionBaseX(), at.y - m_client.regionBaseY());
    // Kept on the item, apart from the scene. The scene gets a highlight when addItemPile is given
    // one with the pile, so a pile already drawn is not changed here.
    item->highlight = ClientHighlightHost::itemHighlight(style);
}

void ClientWorldChanges::applyTileHighlight(std::int32_t plane, std::int32_t x, std::int32_t y) {
    m_client.highlightStore().applyToTile(plane, x, y);
}

void ClientWorldChanges::applyInstancedHighlights() { m_client.highlightStore().reapplyInstanced(); }

void ClientWorldChanges::removeItemPile(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (Scene* const scene = m_client.scene()) scene->removeItemPile(plane, x, y);
}

void ClientWorldChanges::addMapFunctionIcon(std::int32_t plane, std::int32_t x, std::int32_t y,
                                            std::int32_t mapElement) {
    m_client.minimap().addMapFunctionIcon(plane, x, y, mapElement);
}

void ClientWorldChanges::removeMapFunctionIcon(const LocType& type, std::int32_t plane,
                                               std::int32_t x, std::int32_t y) {
    // The icon is named by the location type's map element, so the type must be the one the icon
    // was added for.
    m_client.minimap().removeMapFunctionIcon(type.m_mapElementId, plane, x, y);
}

void ClientEntityTriggers::setScriptActivePlayer(std::int32_t index) {
    m_client.scriptVM().setActivePlayer(index);
}

void ClientEntityTriggers::setScriptActiveNpc(std::int32_t index) {
    m_client.scriptVM().setActiveNpc(index);
}

void ClientEntityTriggers::setScriptActiveCoord(const Coord& coord) {
    // A negative plane means no coordinate, stored as -1, and must not go into setActiveCoord as
    // if it were a real level.
    if (coord.plane < 0) {
        m_client.scriptVM().activeCoord = -1;
        return;
    }
    m_client.scriptVM().setActiveCoord(coord.plane, coord.x, coord.y);
}

void ClientEntityTriggers::runTriggerScript(std::int32_t trigger, std::int32_t id,
                                            std::int32_t category) {
    (void)m_client.runTriggerScript(trigger, id, category);
}

bool ClientEntityTriggers::isIgnored(const PlayerName& name) {
    // Answered from the friend system's current list, so a name added or removed counts from the
    // next call on.
    return m_client.friendSystem().ignores().contains(name);
}

bool ClientEntityTriggers::isFriend(const PlayerName& name) {
    return m_client.friendSystem().friends().contains(name);
}

void ClientEntityTriggers::applyHighlightToNpc(Npc& npc) {
    // The store is given the NPC's index and not the object.
    m_client.highlightStore().applyToNpc(npc.m_index);
}

std::int32_t ClientEntityTriggers::friendChannelRank(const PlayerName& name) {
    const FriendChannel* const channel = m_client.friendChannel();
    const ChannelMember* const member = channel != nullptr ? channel->find(name) : nullptr;
    // 0 is also the answer without a channel or for a name that is not in it, so it does not prove
    // membership.
    return member != nullptr ? member->rank : 0;
}

}  // namespace mrth::tarnwick
