#pragma once
// The owner of a group preload source's items: the game's table of decoded
// records that server-packet handlers read. It makes one item per entry,
// takes each decoded item, and hears when the whole group is complete.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {

class Buffer;

// One decoded entry.
class PreloadItem {
public:
    virtual ~PreloadItem() = default;
    // Decodes the entry's file; Pending when it needs something not there yet.
    virtual const CacheResult& decode(Buffer& file) = 0;
};

class PreloadOwner {
public:
    virtual ~PreloadOwner() = default;
    // A fresh item from the owner's pool; null when it has none to give.
    virtual std::shared_ptr<PreloadItem> createItem() = 0;
    // Takes a decoded item; anything but Ready: not taken yet.
    virtual const CacheResult& registerItem(std::int32_t group, std::int32_t index,
                                            const std::shared_ptr<PreloadItem>& item) = 0;
    virtual void groupComplete(std::int32_t group) = 0;
};

}  // namespace mrth::tarnwick
