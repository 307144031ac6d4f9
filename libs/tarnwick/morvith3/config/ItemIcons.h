#pragma once
// Item icons: an object's model drawn into a 36 x 32 sprite at the angles
// and zoom of its definition, with an optional outline, drop shadow and
// stack amount or label, and kept in a cache of 200 icons whose key holds
// every drawing parameter. Noted, bought and placeholder objects combine
// the icon of their base object with their template's model.
//
// Drawing goes through the installed IconRenderer; with none installed no
// icon is drawn. Logic thread only: the renderer is one shared instance.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

// One icon request. packedId = object id | (outline | text mode << 8) << 16.
struct ItemIconKey {
    std::int32_t packedId = 0;
    std::int32_t amount = 0;
    std::int32_t shadowColour = 0;
    std::string label;

    friend bool operator==(const ItemIconKey&, const ItemIconKey&) = default;
};

// The bucket of a key: the three numbers summed as unsigned 32-bit, plus
// the FNV-1 hash of the label's bytes up to a 0 byte, modulo the count.
struct ItemIconBucket {
    std::uint32_t operator()(const ItemIconKey& key, std::uint32_t bucketCount) const;
};

using ItemIconCache = DefCache<const Sprite, ItemIconKey, ItemIconBucket>;
ItemIconCache& itemIconCache();

enum class IconCaching {
    Use,     // look the key up, and keep a drawn icon under it
    Bypass,  // neither; the camera is also 1.5 times farther
};

constexpr std::int32_t ItemIconWidth = 36;
constexpr std::int32_t ItemIconHeight = 32;

// outline: 0 none, 1 black, 2 black and white around it (camera a little
// farther). shadowColour: 24-bit RGB of a drop shadow, 0 none. textMode: 0
// none, 1 the stack amount, 2 the label. Empty when the object has no
// model yet, or a base icon is missing; nothing is cached then. A base icon
// asked for an object already being drawn, or past four nested levels
// (base icons of base icons), is missing.
std::shared_ptr<const Sprite> getObjIconSprite(std::int32_t objectId, std::int32_t amount,
                                               std::int32_t outline, std::int32_t shadowColour,
                                               std::int32_t textMode, IconCaching caching,
                                               std::string_view label);

// The amount in decimal, yellow below 100,000; thousands with K in white
// below 10,000,000; millions with M in green from there.
std::string formatStackAmount(std::int32_t amount);

// Every pixel but 0 becomes opaque with its colours scaled by its alpha.
void flattenIconAlpha(Sprite& sprite);

// Empties the item-icon cache: the brightness setting changed, or the
// members flag of the world (names and models of objects change).
void clearItemIcons();

// The font of the amounts and labels (may be empty: no text is drawn).
void setItemIconFont(std::shared_ptr<const Font> font);
const std::shared_ptr<const Font>& itemIconFont();

}  // namespace mrth::tarnwick
