/*
 * Fills a health bar's fields from its record, one opcode per call, and fetches its two sprites
 * when asked. The types come from one store and the sprites from one cache, each built on first
 * use and shared by all bars. The sprite archive stays null until setHealthBarTypeArchives runs.
 */
#include "tarnwick/morvith3/config/HealthBarType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t HealthBarCapacity = 64;
constexpr std::uint32_t HealthBarBuckets = 61;

}  // namespace

bool HealthBarType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_opcode1Value = buffer.readUnsignedShort();
            break;
        case 2:
            m_order = buffer.readUnsignedByte();
            break;
        case 3:
            m_priority = buffer.readUnsignedByte();
            break;
        case 4:
            // Shares its field with opcode 11, which reads the value instead, so the later of the
            // two in a record wins.
            m_fadeStart = 0;
            break;
        case 5:
            m_duration = buffer.readUnsignedShort();
            break;
        case 6:
            m_opcode6Value = buffer.readUnsignedByte();
            break;
        case 7:
            m_frontSpriteId = buffer.readSmartInt();
            break;
        case 8:
            m_backSpriteId = buffer.readSmartInt();
            break;
        case 11:
            m_fadeStart = buffer.readUnsignedShort();
            break;
        case 14:
            m_width = buffer.readUnsignedByte();
            break;
        case 15:
            m_inset = buffer.readUnsignedByte();
            break;
        // Nothing is read here, so decoding goes on at the byte right after the opcode.
        default:
            break;
    }
    return true;
}

std::shared_ptr<const Sprite> HealthBarType::getFrontSprite() const {
    HealthBarSprites& sprites = healthBarSprites();
    // The bar keeps only the sprite's id; the cache is shared by front and back sprites, so two
    // bars naming the same id use one entry.
    return cachedSprite(sprites.m_sprites, sprites.m_archive, m_frontSpriteId);
}

std::shared_ptr<const Sprite> HealthBarType::getBackSprite() const {
    HealthBarSprites& sprites = healthBarSprites();
    return cachedSprite(sprites.m_sprites, sprites.m_archive, m_backSpriteId);
}

DefinitionStore<HealthBarType>& healthBarTypeStore() {
    static DefinitionStore<HealthBarType> store(ConfigGroups::HealthBar, HealthBarCapacity,
                                                HealthBarBuckets);
    return store;
}

std::shared_ptr<const HealthBarType> getHealthBarType(std::int32_t id) {
    return healthBarTypeStore().get(id);
}

HealthBarSprites& healthBarSprites() {
    static HealthBarSprites sprites;
    return sprites;
}

void setHealthBarTypeArchives(Archive* config, Archive* sprites) {
    healthBarTypeStore().setArchive(config);
    healthBarSprites().m_archive = sprites;
    // Sprites from the previous archive would otherwise still be found under the same ids.
    healthBarSprites().m_sprites.clear();
}

}  // namespace mrth::tarnwick
