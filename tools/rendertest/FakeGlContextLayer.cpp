/*
 * Plays a GL driver in memory: the layer hands out context records, and free functions placed in
 * the dispatch table answer queries from the current one. Those functions carry no object pointer,
 * so they reach the layer through one file-wide pointer that the constructor sets. A test
 * therefore constructs the layer first, loads the entry points next, and creates or selects a
 * context before version queries give anything but 0.0.
 */
#include "rendertest/FakeGlContextLayer.h"

#include "hal/render/GlDispatch.h"

namespace mrth::test {
namespace {

FakeGlContextLayer* s_active = nullptr;

// Names other than the two version queries leave the value as the caller set it.
void FakeGetIntegerv(GLenum name, GLint* value) {
    int major = 0;
    int minor = 0;
    if (s_active != nullptr) s_active->CurrentVersion(major, minor);
    if (name == GL_MAJOR_VERSION) *value = major;
    if (name == GL_MINOR_VERSION) *value = minor;
}

const GLubyte* FakeGetString(GLenum name) {
    if (s_active == nullptr) return nullptr;
    // The text must outlive the call, since the caller receives a bare pointer. The next
    // successful query on the same thread overwrites it.
    static thread_local std::string text;
    switch (name) {
        case GL_RENDERER:
            text = s_active->Driver().renderer;
            break;
        case GL_VENDOR:
            text = s_active->Driver().vendor;
            break;
        case GL_VERSION: {
            int major = 0;
            int minor = 0;
            s_active->CurrentVersion(major, minor);
            text = std::to_string(major) + "." + std::to_string(minor) + " Fake";
            break;
        }
        default:
            return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text.c_str());
}

GLenum FakeGetError() {
    return GL_NO_ERROR;
}
void FakeNoArgs() {}
void FakeClear(GLbitfield) {}

}  // namespace

FakeGlContextLayer::FakeGlContextLayer(FakeDriver driver) : m_driver(std::move(driver)) {
    s_active = this;
}

FakeGlContextLayer::~FakeGlContextLayer() {
    // An older fake that dies after a newer one was constructed must not clear the newer one's
    // registration.
    if (s_active == this) s_active = nullptr;
}

unsigned FakeGlContextLayer::LoadEntryPoints() {
    if (s_active == nullptr) return 1;
    // Emptying the table first drops entries left by an earlier loader, so whatever is not filled
    // below stays null.
    render::gl = {};
    // The configured result is returned here too, so with glewError at 0 the loader reports
    // success over an empty table.
    if (s_active->m_driver.nullEntryPoints) return s_active->m_driver.glewError;
    render::gl.GetIntegerv = &FakeGetIntegerv;
    render::gl.GetString = &FakeGetString;
    render::gl.GetError = &FakeGetError;
    render::gl.Flush = &FakeNoArgs;
    render::gl.Finish = &FakeNoArgs;
    render::gl.Clear = &FakeClear;
    return s_active->m_driver.glewError;
}

os::GlWindowHandle FakeGlContextLayer::Window() {
    // Any non-null address serves; the fake never dereferences it.
    static char stand_in;
    return os::GlWindowHandle(reinterpret_cast<SDL_Window*>(&stand_in));
}

bool FakeGlContextLayer::SetPixelFormat(os::GlWindowHandle window, const os::GlPixelFormat&) {
    if (!window) {
        m_lastError = "no window";
        return false;
    }
    return true;
}

os::GlContextHandle FakeGlContextLayer::CreateContext(os::GlWindowHandle,
                                                      const os::GlContextRequest& request) {
    // Recorded before any refusal, so failed attempts show up in Requests() as well.
    m_requests.push_back(
        {request.major, request.minor, request.debug, request.shareWith != nullptr});
    const bool legacy = request.major == 0;
    // With a maximum of 4.5, requests for 4.6 and 5.0 are above it, while 3.9 is not, because the
    // minor only counts when the majors are equal.
    const bool above = request.major > m_driver.maxMajor ||
                       (request.major == m_driver.maxMajor && request.minor > m_driver.maxMinor);
    const bool belowThree = !legacy && request.major < 3 && m_driver.refuseBelowThree;
    if ((legacy && m_driver.refuseLegacy) ||
        (!legacy && (m_driver.refuseCore || above || belowThree))) {
        m_lastError = "refused by the fake driver";
        return nullptr;
    }
    auto context = std::make_unique<Context>();
    // The reported version need not be the requested one: with the default driver a 3.3 request
    // yields a context reporting 4.5, while a legacy or 2.x request yields 2.1.
    if (legacy || request.major < 3) {
        context->major = 2;
        context->minor = 1;
    } else if (m_driver.reportMajor >= 0) {
        context->major = m_driver.reportMajor;
        context->minor = m_driver.reportMinor;
    } else {
        context->major = m_driver.maxMajor;
        context->minor = m_driver.maxMinor;
    }
    m_contexts.push_back(std::move(context));
    // A new context becomes current at once, without passing through MakeCurrent or its call
    // count.
    m_current = m_contexts.back().get();
    return m_current;
}

bool FakeGlContextLayer::MakeCurrent(os::GlWindowHandle window, os::GlContextHandle context) {
    ++m_makeCurrentCalls;
    m_current = context;
    m_currentWindow = context != nullptr ? window : os::GlWindowHandle();
    return true;
}

bool FakeGlContextLayer::DeleteContext(os::GlContextHandle context) {
    for (const auto& entry : m_contexts) {
        // The record is only marked dead and stays in the list, so its address is not reused for a
        // later context while the layer lives.
        if (entry.get() == context) entry->live = false;
    }
    if (m_current == context) m_current = nullptr;
    return true;
}

void FakeGlContextLayer::GetDrawableSize(os::GlWindowHandle window, int& width, int& height) {
    width = window ? 640 : 0;
    height = window ? 480 : 0;
}

bool FakeGlContextLayer::SwapWindow(os::GlWindowHandle) {
    ++m_swaps;
    return true;
}

bool FakeGlContextLayer::SetSwapInterval(int interval) {
    m_swapIntervals.push_back(interval);
    return true;
}

std::string FakeGlContextLayer::PlatformExtensions() {
    return m_driver.createContextExtension ? "GLX_ARB_create_context GLX_EXT_visual_info"
                                           : "GLX_EXT_visual_info";
}

int FakeGlContextLayer::LiveContexts() const {
    int live = 0;
    for (const auto& entry : m_contexts) live += entry->live ? 1 : 0;
    return live;
}

void FakeGlContextLayer::CurrentVersion(int& major, int& minor) const {
    const auto* const context = static_cast<const Context*>(m_current);
    major = context != nullptr ? context->major : 0;
    minor = context != nullptr ? context->minor : 0;
}

}  // namespace mrth::test
