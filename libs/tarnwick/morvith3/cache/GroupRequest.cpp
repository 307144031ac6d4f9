#include "tarnwick/morvith3/cache/GroupRequest.h"

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/cache/SqlJobList.h"

namespace mrth::tarnwick {

std::shared_ptr<GroupRequest> GroupRequest::allocate() {
    // The 104-byte cells of the record pool hold a request with its control
    // block.
    return MakePooledShared<CacheRecordPool, GroupRequest>();
}

void GroupRequest::sortByPriority(SqlJobList& jobs) {
    jobs.stableSort([](const SqlCacheJob& a, const SqlCacheJob& b) {
        const bool aEnd = a.kind == SqlCacheJob::EndTransaction;
        const bool bEnd = b.kind == SqlCacheJob::EndTransaction;
        if (aEnd != bEnd) return aEnd;
        const auto rank = [](const SqlCacheJob& job) {
            return job.group == -1 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(job.priority);
        };
        return rank(a) < rank(b);
    });
}

}  // namespace mrth::tarnwick
