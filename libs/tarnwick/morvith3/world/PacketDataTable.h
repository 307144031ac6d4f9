#pragma once
// The table of decoded records that server-packet handlers read, as the
// owner of the group preload sources' items (168-byte records, pooled).
//
// It holds no records: no handler reads one, and the two sources of the
// loading stages, over the archive adapter, which has no preload index,
// never get past their index to ask for an item. A source that did would
// stop there.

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
