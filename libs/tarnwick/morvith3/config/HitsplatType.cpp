/*
 * Fills a hitsplat from its record, fetches its sprites and font when asked, and builds the text
 * for an amount. The types come from one store; sprites and fonts come from two caches in a shared
 * graphics object, whose archives stay null until setHitsplatTypeArchives runs. For a
 * multi-hitsplat, resolve has to come first, as the getters and getText read this type's own
 * fields and not those of its sub types.
 */
#include "tarnwick/morvith3/config/HitsplatType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t HitsplatCapacity = 64;
constexpr std::uint32_t HitsplatBuckets = 61;

std::shared_ptr<const Sprite> hitsplatSprite(std::int32_t id) {
    HitsplatGraphics& graphics = hitsplatGraphics();
    return cachedSprite(graphics.m_sprites, graphics.m_spriteArchive, id);
}

}  // namespace

bool HitsplatType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_fontId = buffer.readSmartInt();
            break;
        case 2:
            m_textColour = buffer.readUnsignedMedium();
            break;
        case 3:
            m_firstSpriteId = buffer.readSmartInt();
            break;
        // Opcodes and sprites are not in the same order: 4 sets the third sprite and 5 the second.
        case 4:
            m_thirdSpriteId = buffer.readSmartInt();
            break;
        case 5:
            m_secondSpriteId = buffer.readSmartInt();
            break;
        case 6:
            m_fourthSpriteId = buffer.readSmartInt();
            break;
        case 7:
            m_moveX = buffer.readShort();
            break;
        case 8:
            m_text = buffer.readPrefixedString();
            break;
        case 9:
            m_duration = buffer.readUnsignedShort();
            break;
        case 10:
            m_moveY = buffer.readShort();
            break;
        case 11:
            m_fadeStart = 0;
            break;
        case 12:
            m_extraValue = buffer.readUnsignedByte();
            break;
        case 13:
            m_textOffsetY = buffer.readShort();
            break;
        case 14:
            m_fadeStart = buffer.readUnsignedShort();
            break;
        case 17:
            // The list's own result is passed on, so a failed list fails the whole opcode.
            return m_subTypes.decode(buffer, MultiTarget::Default::None);
        case 18:
            return m_subTypes.decode(buffer, MultiTarget::Default::Read);
        default:
            break;
    }
    return true;
}

std::shared_ptr<const Sprite> HitsplatType::getFirstSprite() const {
    return hitsplatSprite(m_firstSpriteId);
}

std::shared_ptr<const Sprite> HitsplatType::getSecondSprite() const {
    return hitsplatSprite(m_secondSpriteId);
}

std::shared_ptr<const Sprite> HitsplatType::getThirdSprite() const {
    return hitsplatSprite(m_thirdSpriteId);
}

std::shared_ptr<const Sprite> HitsplatType::getFourthSprite() const {
    return hitsplatSprite(m_fourthSpriteId);
}

std::shared_ptr<const Font> HitsplatType::getFont() const {
    HitsplatGraphics& graphics = hitsplatGraphics();
    return cachedFont(graphics.m_fonts, graphics.m_spriteArchive, graphics.m_fontArchive, m_fontId);
}

// The same as replacing the first "%1" from the start until none is left,
// in one pass: a mark is completed only by the character just copied, and
// digits that start with 1 form a new mark with a '%' before them, which
// then reaches back through the whole run of '%'.
std::string HitsplatType::getText(std::int32_t amount) const {
    const std::string digits = std::to_string(amount);
    // What a digit string starting with 1 leaves behind once its 1 has completed a mark: "2" for
    // 12, nothing for 1.
    const std::string_view rest = std::string_view(digits).substr(1);
    std::string text;
    text.reserve(m_text.size());
    for (const char c : m_text) {
        // Before each character text holds no "%1", so only a '1' right after a '%' can complete a
        // mark.
        if (c != '1' || text.empty() || text.back() != '%') {
            text.push_back(c);
            continue;
        }
        // Counts the '%' to remove: one, or the whole run before the '1' when the digits start
        // with 1 themselves.
        std::size_t marks = 1;
        if (digits.front() == '1') {
            while (marks < text.size() && text[text.size() - marks - 1] == '%') ++marks;
        }
        text.resize(text.size() - marks);
        text += digits;
        // Each further '%' takes the leading 1 of the digits and leaves the rest: "%%1" with 12
        // becomes "%12", then "122". With 5 only one '%' goes, giving "%5".
        for (std::size_t i = 1; i < marks; ++i) text += rest;
    }
    return text;
}

// Needs a hitsplat owned by a shared_ptr, as those from getHitsplatType are; shared_from_this
// throws on a bare object.
std::shared_ptr<const HitsplatType> HitsplatType::resolve() const {
    // A plain hitsplat has no list to take a fallback from: it shows itself.
    if (m_subTypes.empty()) return shared_from_this();
    return targetDefinition(m_subTypes.target(), &getHitsplatType);
}

DefinitionStore<HitsplatType>& hitsplatTypeStore() {
    static DefinitionStore<HitsplatType> store(ConfigGroups::Hitsplat, HitsplatCapacity,
                                               HitsplatBuckets);
    return store;
}

std::shared_ptr<const HitsplatType> getHitsplatType(std::int32_t id) {
    return hitsplatTypeStore().get(id);
}

HitsplatGraphics& hitsplatGraphics() {
    static HitsplatGraphics graphics;
    return graphics;
}

void setHitsplatTypeArchives(Archive* config, Archive* sprites, Archive* fonts) {
    hitsplatTypeStore().setArchive(config);
    HitsplatGraphics& graphics = hitsplatGraphics();
    graphics.m_spriteArchive = sprites;
    graphics.m_fontArchive = fonts;
    // Both caches go with the archives, or entries made from the old ones would still be found by
    // id.
    graphics.m_sprites.clear();
    graphics.m_fonts.clear();
}

}  // namespace mrth::tarnwick
