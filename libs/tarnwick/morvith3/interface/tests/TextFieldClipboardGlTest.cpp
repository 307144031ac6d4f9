// Copy and paste between two text fields through the desktop's clipboard
// (run under xvfb-run): the keys go through a real input queue on a logic
// thread while the main thread runs the clipboard calls handed to it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "platform/ShellServices.h"
#include "platform/os/OsEvents.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/interface/tests/TextFieldTestSupport.h"

namespace mrth::tarnwick {
namespace {

// Builds a component whose field already has its view size, font and text. The text goes straight
// into the field, not through component->text, which would wait for updateTextField to hand it
// over.
ComponentHandle ClipboardField(std::int32_t id, const std::string& text) {
    auto component = std::make_shared<Component>(id);
    component->type = Component::TypeTextField;
    createTextField(*component);
    (void)component->textField->setViewSize(200, 20);
    (void)component->textField->setFont(*textfieldtest::MeasuredFont());
    (void)component->textField->setText(text);
    return component;
}

TEST(TextFieldDesktopClipboard, CopiesAndPastesThroughTheDesktop) {
    std::string error;
    // Events start before the application and window exist and stop after the inner block has
    // destroyed both.
    ASSERT_TRUE(os::StartEvents(error)) << error;
    {
        mrth::test::TestApplication app;
        WindowParams params;
        params.clientWidth = 320;
        params.clientHeight = 200;
        AppWindow window(app, params);
        ASSERT_TRUE(window.IsCreated()) << window.CreationError();
        Application::SetCurrent(&app);
        // A known starting value, so that the final check proves the copy replaced it.
        ASSERT_TRUE(SetClipboardUtf8Text("before"));

        const ComponentHandle source = ClipboardField(1, "\xC3\xA9\xE2\x82\xAC");  // é€
        const ComponentHandle target = ClipboardField(2, "x");
        SystemClipboard clipboard;
        textfieldtest::RecordingSink sink;
        TextInputFocus focus(sink, clipboard);
        input::InputEventQueue queue;
        queue.AddListener(&focus, 1);

        // Atomic because the logic thread sets it while the main thread polls it.
        std::atomic<bool> done{false};
        std::thread logic([&] {
            // Presses without releasing, so a modifier stays down across later batches until
            // keyReleased is called for it.
            const auto keys = [&queue](std::initializer_list<std::int32_t> codes) {
                for (const std::int32_t code : codes) (void)queue.keyPressed(code, 0);
                (void)queue.dispatchPending();
            };
            focus.setFocus(source);
            // Shift+Home selects back to the start; Ctrl+C copies.
            keys({TextInputFocus::KeyEnd, TextInputFocus::KeyShift, TextInputFocus::KeyHome});
            (void)queue.keyReleased(TextInputFocus::KeyShift, 0);
            keys({TextInputFocus::KeyCtrl, TextInputFocus::KeyC});
            focus.setFocus(target);
            // Ctrl is still held from the copy, so a bare V pastes. End first puts the caret
            // behind the "x".
            keys({TextInputFocus::KeyEnd, TextInputFocus::KeyV});
            done = true;
        });
        // Joining straight away would leave the clipboard calls unserved while the logic thread
        // may be waiting for them.
        while (!done) {
            app.DrainMainThreadQueue();
            std::this_thread::yield();
        }
        logic.join();
        // Runs whatever was queued after the loop's last drain.
        app.DrainMainThreadQueue();

        EXPECT_EQ(target->textField->textUtf8(), "x\xC3\xA9\xE2\x82\xAC");
        EXPECT_EQ(GetClipboardUtf8Text(), "\xC3\xA9\xE2\x82\xAC");
        // Cleared while app is still alive, so that no pointer to a destroyed application stays
        // current.
        Application::SetCurrent(nullptr);
    }
    os::StopEvents();
}

}  // namespace
}  // namespace mrth::tarnwick
