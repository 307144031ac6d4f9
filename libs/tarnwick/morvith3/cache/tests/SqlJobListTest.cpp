/*
 * Builds job lists by hand, runs the list and sort operations on them and compares the outcome
 * with literal expectations. Each job carries a tag in its version field, so an order can be
 * written as a short row of numbers. The sort is checked on small tables of cases, the counters on
 * a list larger than its node pool.
 */
#include <gtest/gtest.h>

#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/SqlJobList.h"

namespace mrth::tarnwick {
namespace {

SqlCacheJob Job(std::int32_t kind, std::int32_t priority, std::int32_t group, std::int32_t tag) {
    SqlCacheJob job;
    job.kind = kind;
    job.priority = priority;
    // A group of -1 marks an index job for the sort.
    job.group = group;
    job.archive = 1;
    job.version = tag;  // names the job in the checks
    return job;
}

// Follows the forward links only, so a wrong back link does not show in its result.
std::vector<std::int32_t> Tags(const SqlJobList& list) {
    std::vector<std::int32_t> tags;
    for (auto* node = list.head(); node != nullptr; node = node->next)
        tags.push_back(node->job.version);
    return tags;
}

TEST(SortByPriority, EndOfTransactionFirstThenPriorityIndexLastStable) {
    using K = SqlCacheJob::Kind;
    struct Case {
        const char* name;
        std::vector<SqlCacheJob> jobs;
        std::vector<std::int32_t> order;
    };
    // Expected orders are tags: in the second case both EndTransaction jobs lead, priority 0 (tag
    // 4) before 3 (tag 2), then the reads by priority. In the third, tag 2 goes first despite its
    // priority 3, since the others have group -1.
    const Case cases[] = {
        {"priorities ascend, equals keep order",
         {Job(K::Read, 2, 5, 1), Job(K::Read, 0, 6, 2), Job(K::Write, 2, 7, 3),
          Job(K::Read, 0, 8, 4)},
         {2, 4, 1, 3}},
        {"end of transaction ahead of everything",
         {Job(K::Read, 0, 5, 1), Job(K::EndTransaction, 3, 0, 2), Job(K::Read, 1, 5, 3),
          Job(K::EndTransaction, 0, 0, 4)},
         {4, 2, 1, 3}},
        {"index jobs behind the others of their class",
         {Job(K::Read, 0, -1, 1), Job(K::Read, 3, 9, 2), Job(K::Write, 1, -1, 3)},
         {2, 1, 3}},
        {"negative priorities compare as large unsigned values",
         {Job(K::Read, -1, 4, 1), Job(K::Read, 3, 4, 2)},
         {2, 1}},
        {"one job", {Job(K::Read, 1, 1, 1)}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqlJobList list;
        for (const SqlCacheJob& job : c.jobs) list.pushBack(job);
        GroupRequest::sortByPriority(list);
        EXPECT_EQ(Tags(list), c.order);
        // The back links agree with the forward ones.
        std::uint32_t walked = 0;
        // Starts null because the head must have no previous node.
        const SqlJobList::Node* last = nullptr;
        for (auto* node = list.head(); node != nullptr; node = node->next, ++walked) {
            EXPECT_EQ(node->previous, last);
            last = node;
        }
        EXPECT_EQ(walked, list.size());
    }
}

TEST(SqlJobList, NodesBeyondThePoolComeFromTheHeapAndCountersFollow) {
    SqlJobList list;
    for (std::uint32_t i = 0; i < SqlJobList::PoolNodes + 5; ++i) {
        list.pushBack(Job(SqlCacheJob::Write, static_cast<std::int32_t>(i % 4), 1,
                          static_cast<std::int32_t>(i)));
    }
    EXPECT_EQ(list.heapNodes(), 5u);
    EXPECT_EQ(list.count(SqlCacheJob::Write, 1), SqlJobList::PoolNodes + 5);
    // Jobs cycle through priorities 0 to 3, so 2501 at each means 10004 jobs, a pool of 9999 plus
    // 5; another pool size needs new literals here.
    EXPECT_EQ(list.countAtPriority(0), 2501u);
    // Strictly more urgent: priorities 0 and 1, not 2 itself.
    EXPECT_EQ(list.countMoreUrgentThan(2), 2501u + 2501u);
    GroupRequest::sortByPriority(list);
    EXPECT_EQ(list.head()->job.priority, 0);

    SqlJobList other;
    other.takeAllFrom(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.heapNodes(), 0u);
    EXPECT_EQ(other.size(), SqlJobList::PoolNodes + 5);
    EXPECT_EQ(other.countAtPriority(3), 2501u);
    // Taking the head removes one job, moving another keeps the size, hence 5 - 1 = 4 beyond the
    // pool size.
    static_cast<void>(other.take(other.head()));
    other.moveToBack(other.head());
    EXPECT_EQ(other.size(), SqlJobList::PoolNodes + 4);
}

}  // namespace
}  // namespace mrth::tarnwick
