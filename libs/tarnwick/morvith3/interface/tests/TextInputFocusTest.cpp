// The keyboard focus behind a real input queue: what it handles, what it
// consumes (a consumed event never reaches a later listener), Shift and
// Ctrl tracking, Enter, characters, text commands and focus notices.
#include <gtest/gtest.h>

#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/interface/tests/TextFieldTestSupport.h"

namespace mrth::tarnwick {
namespace {

using textfieldtest::MeasuredFont;
using textfieldtest::MemoryClipboard;
using textfieldtest::RecordingSink;
using EventLines = std::vector<std::string>;

// What a priority-3 listener saw of one kind, as numbers.
template <typename T>
std::vector<T> Seen(const input::test::RecordingListener& later, const std::string& kind) {
    std::vector<T> out;
    // Keeps the calls that start with the kind and a space, then parses what follows, so
    // "keyPressed 5" gives 5. The space in the prefix stops a kind from matching a longer name
    // that begins the same way.
    for (const std::string& call : later.calls)
        if (call.rfind(kind + " ", 0) == 0)
            out.push_back(static_cast<T>(std::stoi(call.substr(kind.size() + 1))));
    return out;
}

// Builds a field over the measured font that is ready to take keys. The first argument of its
// focus list is 100 + id, so component 2 logs "2 102", while a submit logs "<id> <submitScript>".
// The two kinds of list can be told apart in the sink by that number.
ComponentHandle FieldComponent(std::int32_t id, const std::string& text,
                               std::int32_t submitScript) {
    auto component = std::make_shared<Component>(id);
    component->type = Component::TypeTextField;
    createTextField(*component);
    TextField& field = *component->textField;
    (void)field.setViewSize(200, 40);
    (void)field.setFont(*MeasuredFont());
    (void)field.setText(text);
    field.onFocusChange = {ScriptValue(100 + id)};
    field.onSubmit = {ScriptValue(submitScript)};
    return component;
}

class FocusFixture : public ::testing::Test {
protected:
    // The focus sits at priority 1 and the recorder at 3, so the recorder gets just what the focus
    // did not consume. The tests read "consumed" from an event missing in keys() or chars().
    FocusFixture() {
        queue.AddListener(&focus, 1);
        queue.AddListener(&later, 3);
    }
    // The queue is emptied after each key, so the effect of one press can be checked before the
    // next is sent.
    void press(std::int32_t key) {
        (void)queue.keyPressed(key, 0);
        (void)queue.dispatchPending();
    }
    void release(std::int32_t key) {
        (void)queue.keyReleased(key, 0);
        (void)queue.dispatchPending();
    }
    void type(std::uint16_t unit) {
        (void)queue.keyTyped(unit, 0);
        (void)queue.dispatchPending();
    }

    // The sink and the clipboard are declared before the focus because it is built from them, and
    // members are constructed in declaration order.
    RecordingSink sink;
    MemoryClipboard clipboard;
    TextInputFocus focus{sink, clipboard};
    input::test::RecordingListener later;
    std::vector<std::int32_t> keys() const { return Seen<std::int32_t>(later, "keyPressed"); }
    std::vector<std::uint16_t> chars() const { return Seen<std::uint16_t>(later, "keyTyped"); }
    // Declared last and so destroyed first, while the two listeners whose addresses it was given
    // still exist.
    input::InputEventQueue queue;
};

TEST_F(FocusFixture, KeysAreHandledAndConsumedAsTheTablesSay) {
    const ComponentHandle component = FieldComponent(1, "abc", 50);
    focus.setFocus(component);
    // Taking the focus has already logged "1 101"; clearing drops it so that the checks below see
    // key events alone.
    sink.events.clear();

    press(5);  // F5
    EXPECT_EQ(keys(), std::vector<std::int32_t>{5});
    EXPECT_TRUE(sink.events.empty());

    // The recorder still holds one key, the F5 from before, so A was consumed. The redraw shows it
    // was handled as well, although neither text nor selection changed.
    press(TextInputFocus::KeyA);  // without Ctrl: consumed, handled, no change
    EXPECT_EQ(keys().size(), 1u);
    EXPECT_EQ(sink.events, EventLines{"redraw 1"});
    EXPECT_EQ(component->textField->textUtf8(), "abc");
    EXPECT_FALSE(component->textField->hasSelection());

    press(108);  // outside the table
    EXPECT_EQ(keys().back(), 108);

    press(TextInputFocus::KeyShift);  // tracked, passed on
    EXPECT_TRUE(focus.shiftHeld());
    EXPECT_EQ(keys().back(), TextInputFocus::KeyShift);
    // The caret is still at 0, so Left has nowhere to go and the selection stays empty; End then
    // takes the caret to 3, the length of "abc".
    press(TextInputFocus::KeyLeft);
    EXPECT_EQ(component->textField->anchor, 0u);
    EXPECT_EQ(component->textField->caret, 0u) << "caret starts at 0";
    press(TextInputFocus::KeyEnd);
    EXPECT_EQ(component->textField->caret, 3u);
    release(TextInputFocus::KeyShift);
    EXPECT_FALSE(focus.shiftHeld());

    // Ctrl and A select 0 to 3, C copies, and X empties the field. With no selection left, the two
    // pastes add up instead of replacing each other: "", "abc", "abcabc".
    press(TextInputFocus::KeyCtrl);
    press(TextInputFocus::KeyA);
    EXPECT_EQ(component->textField->anchor, 0u);
    EXPECT_EQ(component->textField->caret, 3u);
    press(TextInputFocus::KeyC);
    EXPECT_EQ(clipboard.contents, "abc");
    press(TextInputFocus::KeyX);
    EXPECT_EQ(component->textField->textUtf8(), "");
    press(TextInputFocus::KeyV);
    press(TextInputFocus::KeyV);
    EXPECT_EQ(component->textField->textUtf8(), "abcabc");
    release(TextInputFocus::KeyCtrl);
    EXPECT_FALSE(focus.ctrlHeld());
}

TEST_F(FocusFixture, ClearingTheHandleBitStopsShiftTracking) {
    const ComponentHandle component = FieldComponent(1, "abc", 50);
    // An action of consume alone has no handle bit. The two bits work separately: without the
    // handle bit Shift is not tracked, yet the press still stops at the focus.
    component->textField->setKeyAction(TextInputFocus::KeyShift, TextField::ActionConsume);
    focus.setFocus(component);
    press(TextInputFocus::KeyShift);
    EXPECT_FALSE(focus.shiftHeld());
    EXPECT_TRUE(keys().empty()) << "still consumed";
}

TEST_F(FocusFixture, CtrlWithoutFocus) {
    // Press and release are not symmetric: a press needs a focused field to set the flag, a
    // release clears it either way. Otherwise Ctrl would stay stuck when the focus goes away
    // between the two.
    press(TextInputFocus::KeyCtrl);
    EXPECT_FALSE(focus.ctrlHeld()) << "no focus: not set";
    const ComponentHandle component = FieldComponent(1, "abc", 50);
    focus.setFocus(component);
    press(TextInputFocus::KeyCtrl);
    EXPECT_TRUE(focus.ctrlHeld());
    focus.clearFocus();
    release(TextInputFocus::KeyCtrl);
    EXPECT_FALSE(focus.ctrlHeld()) << "released without focus: cleared";
}

TEST_F(FocusFixture, CharactersAreTypedBelow192) {
    const ComponentHandle component = FieldComponent(1, "", 50);
    focus.setFocus(component);
    sink.events.clear();
    type('h');
    // Unit 0xA3 is stored as the two UTF-8 bytes C2 A3. The two typed characters account for the
    // two redraws; 192 and 7 add none and reach the recorder.
    type(0xA3);  // £
    type(192);   // À: not typed, not consumed
    type(7);     // a control character: neither
    EXPECT_EQ(component->textField->textUtf8(), "h\xC2\xA3");
    EXPECT_EQ(chars(), (std::vector<std::uint16_t>{192, 7}));
    EXPECT_EQ(sink.events, (EventLines{"redraw 1", "redraw 1"}));

    focus.clearFocus();
    type('x');
    EXPECT_EQ(chars().back(), 'x');
}

TEST_F(FocusFixture, EnterSubmitsOrTypesALineBreak) {
    struct Case {
        const char* name;
        std::int32_t enterMode;
        std::uint8_t maxLines;
        bool shift;
        bool submits;
    };
    // Enter mode 0 types a break. Mode 1 submits, unless Shift is held and the field may have more
    // than one line, as in the last case with 5 lines.
    const Case cases[] = {
        {"enterMode 1 submits", 1, 255, false, true},
        {"enterMode 0 types a line break", 0, 255, false, false},
        {"shift on a one-line field still submits", 1, 1, true, true},
        {"shift on a many-line field types", 1, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle component = FieldComponent(2, "ab", 60);
        TextField& field = *component->textField;
        field.enterMode = c.enterMode;
        (void)field.setMaxLines(c.maxLines);
        (void)field.setSelection(2, 2);
        focus.setFocus(component);
        // Shift goes down before the log is cleared, so nothing it logs is mixed with the outcome
        // of Enter.
        if (c.shift) press(TextInputFocus::KeyShift);
        sink.events.clear();
        press(TextInputFocus::KeyEnter);
        if (c.submits) {
            // The order matters: the submit list is queued first, then the notice for the lost
            // focus (100 + 2), then the redraw. The text stays as it was.
            EXPECT_EQ(sink.events, (EventLines{"2 60", "2 102", "redraw 2"}));
            EXPECT_EQ(focus.focusedComponent(), nullptr);
            EXPECT_FALSE(field.focused);
            EXPECT_EQ(field.textUtf8(), "ab");
        } else {
            EXPECT_EQ(sink.events, EventLines{"redraw 2"});
            EXPECT_EQ(focus.focusedComponent(), component);
            // The caret was placed at 2, behind "ab", so the break lands at the end.
            EXPECT_EQ(field.textUtf8(), "ab\n");
        }
        // The cases share one focus object, so a Shift left down here would change the next case.
        if (c.shift) release(TextInputFocus::KeyShift);
        focus.clearFocus();
    }
}

TEST_F(FocusFixture, FocusChangesNotifyBothFieldsEveryTime) {
    const ComponentHandle first = FieldComponent(1, "a", 50);
    const ComponentHandle second = FieldComponent(2, "b", 50);
    focus.setFocus(first);
    focus.setFocus(first);
    focus.setFocus(second);
    // The first call logs one notice. Setting the same field again logs two, for leaving and for
    // taking. Moving to the second field logs one for each field, which makes 1 + 2 + 2 = 5.
    EXPECT_EQ(sink.events, (EventLines{"1 101", "1 101", "1 101", "1 101", "2 102"}));
    EXPECT_FALSE(first->textField->focused);
    EXPECT_TRUE(second->textField->focused);

    press(TextInputFocus::KeyEsc);
    EXPECT_EQ(focus.focusedComponent(), nullptr);
    EXPECT_FALSE(second->textField->focused);
}

TEST_F(FocusFixture, AReleasedOrUnreadyFieldLetsEverythingThrough) {
    ComponentHandle component = FieldComponent(1, "a", 50);
    focus.setFocus(component);
    // This drops the last owner of the component. The focus does not keep it alive, so from here
    // on it behaves as if nothing were focused and passes keys and characters on.
    component.reset();
    press(TextInputFocus::KeyLeft);
    type('x');
    EXPECT_EQ(keys(), std::vector<std::int32_t>{TextInputFocus::KeyLeft});
    EXPECT_EQ(chars(), std::vector<std::uint16_t>{'x'});

    // Not laid out: keys are consumed as the table says but do nothing.
    const ComponentHandle waiting = FieldComponent(3, "abc", 50);
    waiting->textField->dropFont();
    focus.setFocus(waiting);
    sink.events.clear();
    press(TextInputFocus::KeyBackspace);
    // The one recorded key is the earlier Left, so Backspace was consumed even though the field
    // could not act on it.
    EXPECT_EQ(keys().size(), 1u);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(waiting->textField->textUtf8(), "abc");
    // A text command, unlike a key, reports that it was not handled when the field has no font.
    EXPECT_FALSE(focus.onTextCommand(4));
}

TEST_F(FocusFixture, TextCommands) {
    const ComponentHandle component = FieldComponent(1, "ab cd", 50);
    focus.setFocus(component);
    TextField& field = *component->textField;
    (void)field.setSelection(1, 1);
    // Sent through the queue, unlike the commands below that call the focus directly. From caret 1
    // in "ab cd" the word runs from 0 to 2.
    EXPECT_TRUE(queue.textCommand(TextCommand::SelectWord, 0));
    (void)queue.dispatchPending();
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{0}, std::uint64_t{2}));
    EXPECT_TRUE(focus.onTextCommand(0));
    EXPECT_EQ(clipboard.contents, "ab");
    // Command 4 selects the whole text, with the caret at 5. Command 1 then cuts it, and command 2
    // pastes it back from the clipboard; 5 is past the known commands and is refused.
    EXPECT_TRUE(focus.onTextCommand(4));
    EXPECT_EQ(field.caret, 5u);
    EXPECT_TRUE(focus.onTextCommand(1));
    EXPECT_EQ(field.textUtf8(), "");
    EXPECT_TRUE(focus.onTextCommand(2));
    EXPECT_EQ(field.textUtf8(), "ab cd");
    EXPECT_FALSE(focus.onTextCommand(5));
}

TEST(TextFieldCallbacks, QueueTheirListsAndHoldTheComponentWeakly) {
    RecordingSink sink;
    auto component = std::make_shared<Component>(4);
    component->type = Component::TypeTextField;
    createTextField(*component);
    installTextFieldCallbacks(component, sink);
    TextField& field = *component->textField;
    // The lists are assigned after the callbacks were installed and still fire, so a callback
    // reads the list when it runs.
    field.onTextChange = {ScriptValue(41)};
    field.onSelectionChange = {ScriptValue(42)};
    (void)field.setFont(*MeasuredFont());
    (void)field.setText("ab");
    (void)field.setSelection(1, 1);
    EXPECT_EQ(sink.events, (EventLines{"4 41", "4 42"}));
    // The callbacks are stored in the field, which the component owns. Were they to hold the
    // component strongly, it would own itself and never be freed; the count of 1 rules that out.
    EXPECT_EQ(component.use_count(), 1);
}

}  // namespace
}  // namespace mrth::tarnwick
