/*
 * Checks what two value holders keep and what they drop. An ErrorStatus is built with one of three
 * levels of detail: the default records just the code, Message adds the formatted text, and
 * Capture adds the call stack as well. The ScriptValue test follows copies and assignments between
 * kinds, where text that the new kind does not use is cleared, except when the source has no kind.
 */
#include <gtest/gtest.h>

#include "core/ErrorStatus.h"
#include "core/ScriptValue.h"

namespace mrth {
namespace {

TEST(ErrorStatus, WithoutDetailsRecordsOnlyTheCode) {
    ErrorStatus status;
    EXPECT_EQ(status.Code(), 0);
    EXPECT_FALSE(status.Failed());
    status.SetFormatted(7, "bad %s", "thing");
    EXPECT_EQ(status.Code(), 7);
    EXPECT_TRUE(status.Message().empty());
    EXPECT_TRUE(status.Frames().empty());
    // Fail takes no code of its own and records 1.
    status.Fail("again %d", 2);
    EXPECT_EQ(status.Code(), 1);
    EXPECT_TRUE(status.Message().empty());
}

TEST(ErrorStatus, WithDetailsRecordsMessageAndStack) {
    ErrorStatus status(ErrorDetails::Capture);
    status.Fail("player %s not found (%d)", "lumen", 404);
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(status.Message(), "player lumen not found (404)");
    EXPECT_FALSE(status.Frames().empty());
    EXPECT_LE(status.Frames().size(), ErrorStatus::MaxFrames);
    for (void* frame : status.Frames()) EXPECT_NE(frame, nullptr);

    // Set keeps the message and overwrites code and frames.
    status.Set(3);
    EXPECT_EQ(status.Code(), 3);
    EXPECT_EQ(status.Message(), "player lumen not found (404)");
    EXPECT_FALSE(status.Frames().empty());

    // All 5000 characters must come through, so the formatting cannot cut the message at a short
    // fixed length.
    const std::string longText(5000, 'x');
    status.SetFormatted(2, "%s", longText.c_str());
    EXPECT_EQ(status.Message(), longText);
}

TEST(ErrorStatus, MessageDetailsFormatWithoutAStackAndClearStartsOver) {
    ErrorStatus status(ErrorDetails::Message);
    EXPECT_FALSE(status.CapturesDetails());
    status.SetFormatted(1, "Unknown preference id %d", 12);
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(status.Message(), "Unknown preference id 12");
    EXPECT_TRUE(status.Frames().empty());
    // Set brings no text: it replaces the code and leaves the last message, and at this level it
    // takes no frames either.
    status.Set(2);
    EXPECT_EQ(status.Code(), 2);
    EXPECT_EQ(status.Message(), "Unknown preference id 12");
    EXPECT_TRUE(status.Frames().empty());
    status.Fail("errorTest");
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(status.Message(), "errorTest");

    status.Clear();
    EXPECT_FALSE(status.Failed());
    EXPECT_TRUE(status.Message().empty());

    ErrorStatus captured(ErrorDetails::Capture);
    captured.Set(4);
    ASSERT_FALSE(captured.Frames().empty());
    captured.Clear();
    EXPECT_EQ(captured.Code(), 0);
    EXPECT_TRUE(captured.Frames().empty());
    // Clearing drops what was recorded but keeps the chosen level of detail, so the object can be
    // used again in the same way.
    EXPECT_TRUE(captured.CapturesDetails());
}

TEST(ScriptValue, CopyingKeepsOnlyWhatTheKindUses) {
    ScriptValue text("hello");
    EXPECT_EQ(text.GetKind(), ScriptValue::Kind::Text);
    EXPECT_EQ(text.Text(), "hello");

    ScriptValue target("old text");
    target = ScriptValue(42);
    EXPECT_EQ(target.GetKind(), ScriptValue::Kind::Integer);
    EXPECT_EQ(target.Integer(), 42);
    // Assigning an integer clears the text held before, unlike the assignment of a kind-less value
    // at the end of this test.
    EXPECT_TRUE(target.Text().empty());

    ScriptValue::CompositeBytes bytes{};
    // Multiples of 7 give neighbouring bytes different values, so a shifted copy would not compare
    // equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    ScriptValue composite(bytes);
    ScriptValue other("x");
    other = composite;
    EXPECT_EQ(other.GetKind(), ScriptValue::Kind::Composite);
    EXPECT_EQ(other.Composite(), bytes);
    EXPECT_TRUE(other.Text().empty());

    other = text;
    EXPECT_EQ(other.GetKind(), ScriptValue::Kind::Text);
    EXPECT_EQ(other.Text(), "hello");

    const ScriptValue copied(composite);
    EXPECT_EQ(copied.Composite(), bytes);
    const ScriptValue copiedInt(ScriptValue(-5));
    EXPECT_EQ(copiedInt.Integer(), -5);

    // A kind-less source copies nothing but its kind.
    ScriptValue cleared("keep");
    cleared = ScriptValue();
    EXPECT_EQ(cleared.GetKind(), ScriptValue::Kind::None);
    EXPECT_EQ(cleared.Text(), "keep");
}

}  // namespace
}  // namespace mrth
