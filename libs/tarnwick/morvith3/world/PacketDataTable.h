#pragma once
// The table of decoded records that server-packet handlers read, as the
// owner of the group preload sources' items (168-byte records, pooled).
//
// The bodies here are the seam until the packet handlers' table exists: it
// has no items to give, so a source that gets past its index stops there.

#include "tarnwick/morvith3/cache/PreloadOwner.h"

namespace mrth::tarnwick {

class PacketDataTable : public PreloadOwner {
public:
    std::shared_ptr<PreloadItem> createItem() override { return nullptr; }
    const CacheResult& registerItem(std::int32_t, std::int32_t,
                                    const std::shared_ptr<PreloadItem>&) override {
        return CacheResult::Pending;
    }
    void groupComplete(std::int32_t) override {}
};

}  // namespace mrth::tarnwick
