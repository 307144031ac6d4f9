/*
 * Checks the texts FilePath produces and where it keeps their bytes. The joining and parent rules
 * run from tables, and a joining row goes through Combine, Append and AppendPath, which must
 * agree. Storage is judged by the allocations counted while a ScopedAllocator is in force.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "heap/AllocatorStack.h"
#include "platform/FilePath.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {
namespace {

TEST(FilePath, JoinsWithOneSlash) {
    struct Case {
        const char* base;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"", "name", "name"},              // empty base: the name alone
        {"/base/", "name", "/base/name"},  // base ending in '/': no second one
        {"/base", "name", "/base/name"},
        {"base", "sub/name", "base/sub/name"},
        {"C:", "name", "C:/name"},         // ':' is no separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.name);
        EXPECT_EQ(FilePath::Combine(FilePath(c.base), c.name).View(), c.joined);
        FilePath appended(c.base);
        EXPECT_EQ(appended.Append(c.name).View(), c.joined);
        FilePath appendedPath(c.base);
        EXPECT_EQ(appendedPath.AppendPath(FilePath(c.name)).View(), c.joined);
    }
}

TEST(FilePath, ParentIsTextBeforeLastSlashAfterFirstByte) {
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {"name", ""},           // a name alone
        {"/name", ""},          // a leading '/' does not count
        {"/a/b", "/a"},
        {"a/b/c.txt", "a/b"},
        {"a/", "a"},
        {"a:b", ""},            // ':' is no separator
        {"C:/x", "C:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FilePath(c.path).GetParent().View(), c.parent);
    }
}

// The argument is the object being changed, so growing the path must not spoil the source before
// it is copied.
TEST(FilePath, AppendingItselfDoublesThePath) {
    FilePath path("a/b");
    path.AppendPath(path);
    EXPECT_EQ(path.View(), "a/b/a/b");
}

TEST(FilePath, ShortPathsStayInlineLongOnesGrowOnTheHeap) {
    // The two lengths sit on both sides of the limit: InlineBytes - 1 characters still fit, one
    // more needs the heap.
    const std::string inlineText(FilePath::InlineBytes - 1, 'a');
    const std::string longText(FilePath::InlineBytes, 'b');
    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        FilePath fits(inlineText);
        EXPECT_TRUE(fits.IsInline());
        FilePath copy(fits);
        FilePath moved(std::move(copy));
        EXPECT_EQ(moved.View(), inlineText);
    }
    EXPECT_EQ(counting.Allocations(), 0u);

    {
        ScopedAllocator scope(counting);
        FilePath grown(longText);
        EXPECT_FALSE(grown.IsInline());
        EXPECT_EQ(grown.View(), longText);
        FilePath moved(std::move(grown));  // takes the block, allocates nothing
        EXPECT_EQ(moved.View(), longText);
        EXPECT_TRUE(grown.IsEmpty());
        // The count runs on from the block above, where it stayed 0, so this 1 is the construction
        // of grown.
        EXPECT_EQ(counting.Allocations(), 1u);

        // Swaps an inline path with one on the heap, so the two sides exchange different kinds of
        // storage.
        FilePath small("x");
        small.Swap(moved);
        EXPECT_EQ(small.View(), longText);
        EXPECT_EQ(moved.View(), "x");
    }
    // Compared after the block has destroyed its paths: a block freed twice or lost by the move or
    // the swap would make the numbers differ.
    EXPECT_EQ(counting.Allocations(), counting.Frees());

    FilePath growing(inlineText);
    growing.Append("tail");
    EXPECT_FALSE(growing.IsInline());
    EXPECT_EQ(growing.View(), inlineText + "/tail");
}

TEST(FilePath, StopsAtZeroByte) {
    // The length 15 (4 + the zero + 10) keeps the zero and what follows inside the string; without
    // it the string itself would end at "safe".
    const std::string withZero("safe\0/../../etc", 15);
    EXPECT_EQ(FilePath(std::string_view(withZero)).View(), "safe");
}

}  // namespace
}  // namespace mrth
