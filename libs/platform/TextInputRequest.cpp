/*
 * Passes text-entry requests to the application's main thread, where the hook is looked up when
 * the work runs, not when it is queued.
 */
#include "platform/TextInputRequest.h"

#include "platform/Application.h"
#include "platform/TextInputHook.h"

namespace mrth {

void TextInputRequest::showTextInput(std::int32_t openState) {
    Application* const application = Application::Current();
    if (application == nullptr) return;
    // Recorded only once an application is found; without one the previous state stays, and no
    // work is queued.
    setRequestState(openState);
    application->RunOnMainThread([](Application& app) {
        if (TextInputHook* const hook = app.GetTextInputHook()) hook->Show(std::string());
    });
}

void TextInputRequest::setTextInputText(const std::string& text) {
    Application* const application = Application::Current();
    if (application == nullptr) return;
    // The text does not reach the hook: the platform's entry keeps its own.
    application->RunOnMainThread([copy = text](Application& app) {
        static_cast<void>(app.GetTextInputHook());
        static_cast<void>(copy);
    });
}

}  // namespace mrth
