/*
 * Checks the ownership rules of the move-only callables: a capture is stored inline or boxed,
 * survives moves of its wrapper, and is destroyed exactly once. Adder builds the same callable in
 * a small and a large size, and the Tracked object inside it keeps a live count that the test
 * reads after every move, assignment and reset.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/InlineFunction.h"
#include "core/MoveOnlyTask.h"

namespace mrth {
namespace {

using Function = InlineFunction<int(int, std::unique_ptr<int>), 32>;

// Counts the live copies of a capture, so a lost or doubled destruction shows.
struct Tracked {
    explicit Tracked(int* live) : live(live) { ++*live; }
    Tracked(Tracked&& other) noexcept : live(other.live) { ++*live; }
    Tracked(const Tracked&) = delete;
    ~Tracked() { --*live; }
    int* live;
};

// PadBytes only sets the size of the capture: 64 exceeds the 32 inline bytes, 1 stays below them.
// The array is zeroed, so pad[0] adds nothing to the sum.
template <std::size_t PadBytes>
Function Adder(int* live, int offset) {
    return [tracked = Tracked(live), pad = std::array<char, PadBytes>{}, offset](
               int value, std::unique_ptr<int> extra) { return offset + value + *extra + pad[0]; };
}

TEST(InlineFunction, InlineAndBoxedCapturesRunMoveAndDieOnce) {
    static_assert(Function::FitsInline<std::array<char, 16>>());
    static_assert(!Function::FitsInline<std::array<char, 33>>());
    for (const bool boxed : {false, true}) {
        SCOPED_TRACE(boxed ? "boxed" : "inline");
        int live = 0;
        {
            Function first = boxed ? Adder<64>(&live, 10) : Adder<1>(&live, 10);
            EXPECT_EQ(live, 1);
            Function second(std::move(first));
            EXPECT_FALSE(first);
            ASSERT_TRUE(second);
            // 10 + 5 + 100: the offset captured by first, now called through second.
            EXPECT_EQ(second(5, std::make_unique<int>(100)), 115);
            EXPECT_EQ(live, 1);

            Function third = boxed ? Adder<64>(&live, 20) : Adder<1>(&live, 20);
            EXPECT_EQ(live, 2);
            third = std::move(second);  // the old capture of third dies here
            EXPECT_EQ(live, 1);
            // 10 + 1 + 1: the offset 10 came over from second; the replaced capture would have
            // given 22.
            EXPECT_EQ(third(1, std::make_unique<int>(1)), 12);
            third.Reset();
            EXPECT_EQ(live, 0);
            EXPECT_FALSE(third);
        }
        EXPECT_EQ(live, 0);
    }
}

// ThrowingMove is empty and would fit by size, so only its noexcept(false) move keeps it out of
// the inline buffer.
TEST(InlineFunction, ACaptureThatMayThrowWhenMovedIsBoxed) {
    struct ThrowingMove {
        ThrowingMove() = default;
        ThrowingMove(ThrowingMove&&) noexcept(false) {}
        int operator()(int value, std::unique_ptr<int>) { return value; }
    };
    static_assert(!Function::FitsInline<ThrowingMove>());
    Function function = ThrowingMove{};
    Function moved(std::move(function));
    EXPECT_EQ(moved(7, nullptr), 7);
}

TEST(MoveOnlyTask, AnEmptyTaskThrowsTheStandardError) {
    MoveOnlyTask task;
    EXPECT_THROW(task(), std::bad_function_call);
    std::string ran;
    // The unique_ptr capture makes this lambda move-only, so the task must accept a callable that
    // cannot be copied.
    task = MoveOnlyTask([owned = std::make_unique<std::string>("ran"), &ran] { ran = *owned; });
    task();
    EXPECT_EQ(ran, "ran");
}

}  // namespace
}  // namespace mrth
