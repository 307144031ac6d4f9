#pragma once
// What the disk store reports to its owner (the cache worker) when the
// owner takes the finished reads: DornSqlCache::takeResults calls these on
// the taking thread.

#include "tarnwick/morvith3/cache/SqlCacheJob.h"

namespace mrth::tarnwick {

class SqlCacheListener {
public:
    virtual ~SqlCacheListener() = default;
    // A stored group or index that matched and decoded: result.job.data.
    virtual void onStoreFound(const SqlReadResult& result) = 0;
    // Not stored, stale, damaged or unreadable.
    virtual void onStoreMissing(const SqlReadResult& result) = 0;
};

}  // namespace mrth::tarnwick
