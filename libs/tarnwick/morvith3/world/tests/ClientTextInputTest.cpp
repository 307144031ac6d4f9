// The client's text input: a press on a text field through the real
// pointer services takes the focus, keys in the client's queue stop at the
// focus (priority 1) or pass on to the gesture handler as the field's
// tables say, listener lists wait in the component-event queue, and a
// logout drops the focus.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "platform/WindowInput.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/interface/tests/TextFieldTestSupport.h"

namespace mrth::tarnwick::worldtest {
namespace {

// Drives one text field with hand-made pointer events and key presses, then checks which part of
// the client saw each input. The fixture builds the field directly, gives it a view, a font and
// the text abc, and lends the client a clipboard held in memory. A press goes through
// handleComponentPointerEvent to the focus; a key is queued, dispatched, and offered to the focus
// before the gesture handler. Script lists on the field only add pending component events, which
// stay countable until runComponentEvents takes them.
constexpr std::int32_t FieldId = 0x00120034;

class ClientTextInputTest : public ::testing::Test {
protected:
    ClientTextInputTest() : m_test(EncodedInterfaces({{1, {Layer()}}})) {
        client().init(m_input);
        // The fields are in game, where the title's listener (priority 2,
        // taking every key from game state 0 on) is gone.
        client().inputQueue().RemoveListener(2);
        client().setTextClipboard(&clipboard);
        field = std::make_shared<Component>(FieldId);
        field->type = Component::TypeTextField;
        createTextField(*field);
        TextField& text = *field->textField;
        (void)text.setViewSize(100, 20);
        (void)text.setFont(*textfieldtest::MeasuredFont());
        (void)text.setText("abc");
        // One value makes the list non-empty, which is what lets a focus change show up as a
        // pending event.
        text.onFocusChange = {ScriptValue(77)};
    }
    // The clipboard is declared after m_test and so destroyed before it; the client's pointer has
    // to be cleared while both still exist.
    ~ClientTextInputTest() override { client().setTextClipboard(nullptr); }

    Client& client() { return m_test.client; }
    // Queueing alone delivers nothing, so the dispatch follows at once and the effect can be
    // checked on return. No release is sent: a key such as Ctrl stays held for the later keys of
    // the same test.
    void key(std::int32_t code) {
        client().inputQueue().keyPressed(code, 1);
        client().dispatchInput();
    }

    InterfaceTestClient m_test;
    WindowInput m_input;
    textfieldtest::MemoryClipboard clipboard;
    ComponentHandle field;
};

TEST_F(ClientTextInputTest, PressFocusesAndKeysStopAtTheFocus) {
    client().setPointerEventServices(nullptr);  // the client's own
    client().handleComponentPointerEvent({35, 5, ComponentPointerEvent::Press, field});
    EXPECT_EQ(client().textInputFocus().focusedComponent(), field);
    EXPECT_TRUE(field->textField->focused);
    // Index 3 is the end of abc, the last place the caret can take.
    EXPECT_EQ(field->textField->caret, 3u);
    EXPECT_EQ(client().pendingComponentEventCount(), 1u) << "onFocusChange";

    key(TextInputFocus::KeyLeft);
    EXPECT_EQ(field->textField->caret, 2u);
    EXPECT_FALSE(client().gestureHandler().isKeyHeld(TextInputFocus::KeyLeft)) << "consumed";
    key(5);
    EXPECT_TRUE(client().gestureHandler().isKeyHeld(5)) << "F5 passes";

    // Ctrl is both used and passed on: the focus notes it for its shortcuts, and the gesture
    // handler and pointer services still see it held.
    key(TextInputFocus::KeyCtrl);
    EXPECT_TRUE(client().textInputFocus().ctrlHeld());
    EXPECT_TRUE(client().gestureHandler().isKeyHeld(TextInputFocus::KeyCtrl));
    EXPECT_TRUE(client().pointerEventServices().isKeyHeld(PointerEventServices::CtrlKey));
    key(TextInputFocus::KeyA);
    key(TextInputFocus::KeyC);
    // Ctrl is still down, so A selects everything and C copies it: all three letters arrive
    // although the caret stood at 2.
    EXPECT_EQ(clipboard.contents, "abc");

    client().handleComponentPointerEvent({5, 5, ComponentPointerEvent::Drag, field});
    EXPECT_EQ(field->textField->caret, 0u);

    client().runComponentEvents();
    EXPECT_EQ(client().pendingComponentEventCount(), 0u);

    client().disconnect();
    EXPECT_EQ(client().textInputFocus().focusedComponent(), nullptr);
    EXPECT_FALSE(field->textField->focused);
    // The field still has its onFocusChange list when the logout takes the focus, yet no event is
    // left waiting.
    EXPECT_EQ(client().pendingComponentEventCount(), 0u);
}

TEST_F(ClientTextInputTest, AnUnfocusableFieldIgnoresPresses) {
    client().setPointerEventServices(nullptr);
    field->textField->setFocusable(false);
    client().handleComponentPointerEvent({35, 5, ComponentPointerEvent::Press, field});
    EXPECT_EQ(client().textInputFocus().focusedComponent(), nullptr);
    // With nothing focused to consume it, the Left key that stopped at the focus in the test above
    // now reaches the gesture handler.
    key(TextInputFocus::KeyLeft);
    EXPECT_TRUE(client().gestureHandler().isKeyHeld(TextInputFocus::KeyLeft));
}

TEST_F(ClientTextInputTest, TheTextFieldStepUsesTheLoadedFonts) {
    auto waiting = std::make_shared<Component>(FieldId + 1);
    waiting->type = Component::TypeTextField;
    createTextField(*waiting);
    // The text waits on the component until its font is there: the step returns false, lays
    // nothing out and leaves the text where it was.
    waiting->fontId = 2;
    waiting->text = "later";
    EXPECT_FALSE(client().updateTextField(*waiting)) << "no font loaded";
    EXPECT_FALSE(waiting->textField->laidOut);
    EXPECT_EQ(waiting->text, "later");
}

TEST_F(ClientTextInputTest, FieldCallbacksQueueOnTheClient) {
    // The fixture set abc before the callbacks were installed, so the count starts at zero and
    // abcd adds the first event.
    installTextFieldCallbacks(field, client().componentEventSink());
    field->textField->onTextChange = {ScriptValue(78)};
    (void)field->textField->setText("abcd");
    EXPECT_EQ(client().pendingComponentEventCount(), 1u);
    field->textField->onTextChange.clear();
    (void)field->textField->setText("abcde");
    EXPECT_EQ(client().pendingComponentEventCount(), 1u) << "an empty list queues nothing";
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
