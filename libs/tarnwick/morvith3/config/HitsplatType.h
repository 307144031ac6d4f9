#pragma once
// Hitsplats (config group 32, one file per id): the look of a damage or
// healing number over an entity, its four sprites and font loaded on first
// use, and multi-hitsplats whose shown type a variable chooses.
//
// Record opcodes (byte 1, short 2, medium 3, smart: 2 bytes, 0x7FFF = -1,
// or 4 with the top bit set; 7, 10 and 13 signed):
//   1: fontId (smart)   2: textColour (3)   3: firstSpriteId (smart)
//   4: thirdSpriteId (smart)   5: secondSpriteId (smart)
//   6: fourthSpriteId (smart)   7: moveX (2)   8: text (a 0 byte, then the
//   text; any other first byte: empty)   9: duration (2)   10: moveY (2)
//   11: fadeStart = 0   12: extraValue (1)   13: textOffsetY (2)
//   14: fadeStart (2)   17: sub types   18: sub types with a fallback
// Sub types: varbit (2), varp (2), [fallback (2)], n (1), n + 1 ids (2);
// 65535 reads as -1. Other opcodes carry nothing.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/MultiTarget.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class HitsplatType : public std::enable_shared_from_this<HitsplatType> {
public:
    static constexpr const char* TypeName = "hitsplat";

    std::int32_t m_fontId = -1;  // -1: the viewport's default font
    std::int32_t m_textColour = 0xFFFFFF;
    std::int32_t m_duration = 70;
    std::int32_t m_firstSpriteId = -1;
    std::int32_t m_secondSpriteId = -1;
    std::int32_t m_thirdSpriteId = -1;
    std::int32_t m_fourthSpriteId = -1;
    std::int32_t m_moveX = 0;
    std::int32_t m_moveY = 0;
    std::int32_t m_fadeStart = -1;  // -1: no fade
    std::string m_text;             // "%1" stands for the amount
    std::int32_t m_extraValue = -1;
    std::int32_t m_textOffsetY = 0;
    MultiTarget m_subTypes;  // the ids, then the fallback

    bool decodeOpcode(int opcode, Buffer& buffer);

    // Empty for id -1, or while the sprite or font is not available (asked
    // again on the next call).
    std::shared_ptr<const Sprite> getFirstSprite() const;
    std::shared_ptr<const Sprite> getSecondSprite() const;
    std::shared_ptr<const Sprite> getThirdSprite() const;
    std::shared_ptr<const Sprite> getFourthSprite() const;
    std::shared_ptr<const Font> getFont() const;
    // The text with each "%1" replaced by the amount in decimal.
    std::string getText(std::int32_t amount) const;
    // The type a multi-hitsplat shows now (empty when its id is -1); a
    // hitsplat without sub types shows itself.
    std::shared_ptr<const HitsplatType> resolve() const;
};

// Never empty.
std::shared_ptr<const HitsplatType> getHitsplatType(std::int32_t id);
void setHitsplatTypeArchives(Archive* config, Archive* sprites, Archive* fonts);
DefinitionStore<HitsplatType>& hitsplatTypeStore();

// The sprite and font archives of the hitsplats and their caches (64
// sprites, 20 fonts, by id). Setting the archives empties them.
struct HitsplatGraphics {
    Archive* m_spriteArchive = nullptr;
    Archive* m_fontArchive = nullptr;
    DefCache<const Sprite> m_sprites{64, 61};
    DefCache<const Font> m_fonts{20, 19};
};
HitsplatGraphics& hitsplatGraphics();

}  // namespace mrth::tarnwick
