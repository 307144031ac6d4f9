// Giving up a pending request: with and without one held.
#include <gtest/gtest.h>

#include <memory>

#include "core/PendingRequest.h"

namespace mrth {
namespace {

struct Request final : PendingRequestRecord {
    int payload = 7;
};

TEST(PendingRequest, CancelMarksEmptiesAndReleases) {
    struct Case {
        const char* name;
        bool held;
        bool producerKeeps;  // the code carrying it out holds it too
    };
    const Case cases[] = {
        {"none held", false, false},
        {"held by the holder alone", true, false},
        {"shared with its producer", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingRequest<Request> holder;
        std::weak_ptr<Request> watch;
        std::shared_ptr<Request> producer;
        if (c.held) {
            auto request = std::make_shared<Request>();
            request->setRequestState(3);
            watch = request;
            if (c.producerKeeps) producer = request;
            holder.hold(std::move(request));
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder.get()->payload, 7);
        }
        holder.cancel();
        EXPECT_FALSE(holder);
        EXPECT_EQ(holder.get(), nullptr);
        // The holder's reference is gone: only the producer's may remain.
        EXPECT_EQ(watch.use_count(), c.producerKeeps ? 1 : 0);
        if (producer) {
            EXPECT_EQ(producer->requestState(), PendingRequestRecord::CancelledState);
        }
        holder.cancel();  // nothing held now: nothing happens
        EXPECT_FALSE(holder);
    }
}

TEST(PendingRequest, HoldingAnotherLetsTheFirstGoUnmarked) {
    PendingRequest<Request> holder;
    auto first = std::make_shared<Request>();
    first->setRequestState(5);
    holder.hold(first);
    holder.hold(std::make_shared<Request>());
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(first->requestState(), 5);
}

}  // namespace
}  // namespace mrth
