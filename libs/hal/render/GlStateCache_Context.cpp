// Context creation, initialisation on the owner thread, teardown and the
// make-current lock.
#include <cstring>
#include <string>

#include "core/ThreadRecord.h"
#include "hal/render/ContextReport.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/StandardStates.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureCopyShaders.h"

namespace mrth::render {
namespace {

// Takes a context from nothing to ready for drawing, moves it between windows and threads, and
// takes it down. Initialise records the owner, has CreateContext make a legacy context that
// TryCoreVersions may replace, then locks it, sets up its state and, for an unshared context,
// shows two black frames. Platform calls that create, delete or switch contexts run under
// GlContextMutex, while the holder keeps the window and format that sharing contexts have in
// common. Later use goes through Lock and Unlock, and DestroyContext drops the context and its
// hold on the surface.
struct Version {
    int major;
    int minor;
};

// Newest first; the first one the driver gives and honours is kept.
constexpr Version CoreVersions[] = {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1},
                                    {4, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 1}};

// With no device yet, entry points are loaded through GLEW.
GlEntryPointLoader Loader() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->EntryPointLoader() : &LoadGlEntryPointsWithGlew;
}

// GL keeps one flag per error kind; more than this means a lost context.
constexpr int MaxPendingGlErrors = 16;

ContextParams UninitialisedParams() {
    ContextParams params;
    params.threaded = true;
    return params;
}

// The names are searched for inside the renderer string, so text around them does not matter; a
// null string counts as not software.
bool RendersInSoftware(const char* renderer) {
    return renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr ||
                                   std::strstr(renderer, "softpipe") != nullptr);
}

}  // namespace

// The mutex is not recursive: code that already holds it, such as TryCoreVersions under
// CreateContext, must not call Lock, which may take it again.
std::mutex& GlContextMutex() {
    static std::mutex mutex;
    return mutex;
}

GlStateCache::GlStateCache() : m_params(UninitialisedParams()) {}

GlStateCache::~GlStateCache() = default;

// The window and format are stored first because the platform call reads them from the holder.
bool GlStateCache::SetupPixelFormat(DeviceContextHolder& holder, const ContextParams& params) {
    holder.window = params.window;
    holder.format = params.PixelFormat();
    os::OsGlContextLayer& layer = CurrentContextLayer();
    if (!layer.SetPixelFormat(holder.window, holder.format)) {
        ReportContextFailure(__FILE__, __LINE__, "SetPixelFormat", layer.LastError());
    }
    return true;
}

// The mutex is held from the first platform call to the last, core attempts included. A shared
// context needs a main context that already has its holder, as both the surface and the objects
// come from there.
bool GlStateCache::CreateContext(const ContextParams& params) {
    const std::lock_guard lock(GlContextMutex());
    os::OsGlContextLayer& layer = CurrentContextLayer();

    if (params.shared) {
        const RenderDevice* const device = GetRenderDevice();
        const ImmediateRenderContext* const main = device ? device->MainContext() : nullptr;
        if (main == nullptr || main->Gl().Holder() == nullptr) {
            ReportContextFatal(__FILE__, __LINE__, "WGL: Failed to initialise device context");
        }
        // With no window given, or the main one, both contexts point to the same holder, which
        // lives until the last of them lets go.
        m_holder = main->Gl().Holder();
        if (params.window && params.window != m_holder->window) {
            // A surface of its own (a worker's hidden window), in the main
            // context's format so that the main context can be made current
            // on it while this one is created.
            auto holder = std::make_shared<DeviceContextHolder>(*m_holder);
            // Only the copy gets the new window; the main context's holder keeps its own.
            holder->window = params.window;
            m_holder = std::move(holder);
        }
    } else {
        auto holder = std::make_shared<DeviceContextHolder>();
        if (!SetupPixelFormat(*holder, params)) {
            ReportContextFatal(__FILE__, __LINE__, "WGL: Failed to initialise device context");
        }
        m_holder = std::move(holder);
    }
    const os::GlWindowHandle window = m_holder->window;

    // A legacy context first: GL entry points and the platform's extension
    // list need a current context. A shared one shares from the start, so
    // it shares objects even when no core version is tried.
    os::GlContextRequest legacy;
    if (params.shared) legacy.shareWith = GetRenderDevice()->MainContext()->Gl().PlatformContext();
    m_context = layer.CreateContext(window, legacy);
    if (m_context == nullptr) {
        ReportContextFailure(__FILE__, __LINE__, "CreateContext", layer.LastError());
    }
    if (!layer.MakeCurrent(window, m_context)) {
        ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
    }

    // The first call picks the loader and the second runs it; any code but 0 is an error.
    const unsigned glewCode = Loader()();
    if (glewCode != 0) {
        const std::string message = std::string("GLEW init error: ") + GlewErrorText(glewCode);
        ReportContextFatal(__FILE__, __LINE__, message.c_str());
    }
    // A loader can report success and still leave pointers null, so a few basic ones are checked
    // before GL is called through them.
    if (gl.GetError == nullptr || gl.GetIntegerv == nullptr || gl.GetString == nullptr ||
        gl.Clear == nullptr || gl.Flush == nullptr) {
        ReportContextFatal(__FILE__, __LINE__,
                           "GLEW init silent failure (GL function pointers are null)");
    }

    // Two tests, as either can catch a slow context: the platform's own flag for the visual, and
    // the renderer's name.
    if (!params.shared && params.requireHardwareAcceleration) {
        const auto* const renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
        if (layer.IsCurrentVisualSlow() || RendersInSoftware(renderer)) {
            ReportContextFatal(__FILE__, __LINE__,
                               "WGL: Driver reports pixel format is not hardware accelerated.");
        }
    }

    // If this is skipped the legacy context stays and m_major remains 0, which makes InitState ask
    // the driver for the version.
    if (!params.legacyOnly && IsWglExtensionSupported("WGL_ARB_create_context")) {
        TryCoreVersions(params);
    }
    return true;
}

// Runs with GlContextMutex held and a working context in m_context, which is given up only once a
// replacement has been created.
void GlStateCache::TryCoreVersions(const ContextParams& params) {
    os::OsGlContextLayer& layer = CurrentContextLayer();
    const os::GlWindowHandle window = m_holder->window;
    os::GlContextRequest request;
    request.debug = params.debug;
    if (params.shared) request.shareWith = GetRenderDevice()->MainContext()->Gl().PlatformContext();

    bool created = false;
    for (const Version version : CoreVersions) {
        request.major = version.major;
        request.minor = version.minor;
        const os::GlContextHandle context = layer.CreateContext(window, request);
        if (context == nullptr) continue;
        created = true;

        // The new context replaces the previous one whether or not it is
        // kept: a refused one goes with the next attempt.
        if (!layer.MakeCurrent(window, nullptr)) {
            ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
        }
        // The old context is deleted after it has been released here, since one that is still
        // current would only be marked for deletion.
        if (!layer.DeleteContext(m_context)) {
            ReportContextFailure(__FILE__, __LINE__, "DeleteContext", layer.LastError());
        }
        if (!layer.MakeCurrent(window, context)) {
            ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
        }
        m_context = context;
        // The version kept is the one asked for, not the one reported: if 4.6 to 3.4 are refused
        // and a 3.3 request yields a 4.1 context, this stays 3.3.
        m_major = version.major;
        m_minor = version.minor;

        // GL_MAJOR_VERSION and GL_MINOR_VERSION exist from GL 3.0 on, so a 2.1 context is accepted
        // without asking. If a 4.6 request reports 4.5, the loop goes on and the 4.5 request
        // replaces that context.
        if (version.major < 3) return;
        GLint major = 0;
        GLint minor = 0;
        gl.GetIntegerv(GL_MAJOR_VERSION, &major);
        gl.GetIntegerv(GL_MINOR_VERSION, &minor);
        // Compared as a pair: 4.1 satisfies a request for 3.3.
        if (major > version.major || (major == version.major && minor >= version.minor)) return;
    }
    // Either no request gave a context, where the platform's last error is reported, or some did
    // but reported less than was asked.
    if (!created) {
        ReportContextFailure(__FILE__, __LINE__, "CreateContext", layer.LastError());
    }
    ReportContextFatal(__FILE__, __LINE__, "Failed to create WGL core context");
}

bool GlStateCache::Initialise(const ContextParams& params) {
    m_ownerThread = CurrentThreadId();
    // The release store pairs with the acquire load in IsInitialised, so a thread that reads 0
    // also sees the owner id written above.
    m_notInitialised.store(0, std::memory_order_release);
    if (!CreateContext(params)) {
        DestroyContext();
        m_notInitialised.store(1, std::memory_order_release);
        return false;
    }
    const os::GlWindowHandle window = m_holder->window;
    m_params = params;
    // The window comes from the holder because a shared context may have been given none and taken
    // the main one's. The parameters must be in place before InitState, which reads the shared
    // flag from them.
    m_params.window = window;

    if (!Lock()) return false;
    InitState();
    if (!params.shared) {
        ResetState(true);
        // Two cleared frames, so the window shows black rather than whatever
        // its buffers held.
        ClearAndSwap();
        ClearAndSwap();
        // This has to follow InitState, whose probe finds out whether swap control exists.
        SetSwapInterval(static_cast<std::int32_t>(params.swapInterval));
    }
    Unlock();
    return true;
}

// Needs the context current on the calling thread. A shared context gets its unit tables but no
// default objects.
void GlStateCache::InitState() {
    if (m_major == 0) GetGlVersion(m_major, m_minor);
    RenderDevice* const device = GetRenderDevice();
    if (!m_params.shared) {
        // An empty vendor string stands for a device not probed yet, so later contexts skip the
        // probe once it is set.
        if (device != nullptr && device->VendorString().empty()) {
            device->ProbeCapabilities(*this, nullptr);
        }
        SizeUnitTables();
        CreateDefaultObjects();
    } else {
        SizeUnitTables();
    }
    // A loaded pointer alone does not prove support, so the extension must be listed too.
    m_hasDepthBounds =
        gl.DepthBoundsEXT != nullptr && IsExtensionSupported("GL_EXT_depth_bounds_test", m_major);
    EnableDriverFeatures();
    ResetState(false);
}

void GlStateCache::ClearAndSwap() {
    BindRenderTarget(nullptr);
    const StandardStates* const presets = GetStandardStates();
    ApplyBlendIfChanged(presets != nullptr ? presets->blend[0] : BlendState());
    // glClear is limited by the scissor box, so a box left enabled would leave part of the window
    // uncleared.
    SetScissor(false, 0, 0, 0, 0);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    SwapBuffers();
}

// May be called with no context, as after a failed creation: the deletion is skipped and the rest
// is only reset. Dropping the holder ends this cache's share, and other contexts on the surface
// keep theirs.
void GlStateCache::DestroyContext() {
    ReleaseFallbackTexture();
    ResetCachedState(true);
    const std::lock_guard lock(GlContextMutex());
    if (m_context != nullptr) {
        os::OsGlContextLayer& layer = CurrentContextLayer();
        // A context still current on another thread goes when that thread
        // lets go of it.
        if (!layer.DeleteContext(m_context)) {
            ReportContextFailure(__FILE__, __LINE__, "DeleteContext", layer.LastError());
        }
        m_context = nullptr;
    }
    m_holder.reset();
}

bool GlStateCache::SetWindow(os::GlWindowHandle window) {
    if (!window || window == m_params.window) return true;
    m_params.window = window;
    const std::lock_guard lock(GlContextMutex());
    os::OsGlContextLayer& layer = CurrentContextLayer();
    if (!layer.MakeCurrent(window, nullptr)) {
        ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
    }
    if (m_params.shared) {
        const std::shared_ptr<DeviceContextHolder>& main =
            GetRenderDevice()->MainContext()->Gl().Holder();
        if (m_holder == nullptr || m_holder->window == main->window) {
            m_holder = main;
        } else {
            // A context on a surface of its own stays there.
            m_params.window = m_holder->window;
        }
    } else {
        // A new holder is made rather than the old one changed, so a context still pointing to the
        // old one keeps a matching window and format.
        auto holder = std::make_shared<DeviceContextHolder>();
        if (!SetupPixelFormat(*holder, m_params)) {
            ReportContextFatal(__FILE__, __LINE__, "WGL: Failed to initialise device context");
        }
        m_holder = std::move(holder);
        int width = 0;
        int height = 0;
        layer.GetDrawableSize(window, width, height);
        m_params.width = static_cast<std::uint32_t>(width);
        m_params.height = static_cast<std::uint32_t>(height);
    }
    // It is the same GL context on another surface, so its objects and bindings carry over and the
    // cached state is not reset.
    if (!layer.MakeCurrent(m_holder->window, m_context)) {
        ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
    }
    return true;
}

// This makes the context current but does not keep other threads out: the mutex covers the switch
// alone and is free again on return.
bool GlStateCache::Lock() {
    ++m_lockCount;
    const RenderDevice* const device = GetRenderDevice();
    const bool flushes = !IsMainThread() && !(device != nullptr && device->IsRenderThread());
    os::OsGlContextLayer& layer = CurrentContextLayer();
    // The context current before the switch has its work flushed; a thread
    // with none has nothing to flush, and no GL to call.
    if (flushes && gl.Flush != nullptr && layer.CurrentContext() != nullptr) gl.Flush();
    if (m_holder == nullptr || m_context == nullptr) {
        ReportContextFatal(__FILE__, __LINE__, "Attempting to lock an uninitialised context");
    }
    // Nested locks end here without a switch or the mutex. The window is compared as well, because
    // the context may still be current on an earlier one.
    if (layer.CurrentContext() == m_context && layer.CurrentWindow() == m_holder->window) {
        return true;
    }
    const std::lock_guard lock(GlContextMutex());
    if (!layer.MakeCurrent(m_holder->window, m_context)) {
        ReportContextFailure(__FILE__, __LINE__, "MakeCurrent", layer.LastError());
    }
    return true;
}

// The context stays current on this thread, so the next Lock here can return early. The flush
// submits this thread's commands, so that contexts sharing its objects are not left waiting for
// them.
void GlStateCache::Unlock() {
    --m_lockCount;
    const RenderDevice* const device = GetRenderDevice();
    const bool flushes = !IsMainThread() && !(device != nullptr && device->IsRenderThread());
    if (flushes && gl.Flush != nullptr) gl.Flush();
}

void GlStateCache::SwapBuffers() {
    os::OsGlContextLayer& layer = CurrentContextLayer();
    const os::GlWindowHandle window = m_holder != nullptr ? m_holder->window : os::GlWindowHandle();
    // The platform's swap reports no failure of its own: a GL error after it
    // (a lost context reads as one) is the swap's. Errors left by earlier
    // calls are not, so they are taken first.
    const bool checkErrors = gl.GetError != nullptr;
    // With two old errors the third read gives GL_NO_ERROR and ends the loop. The limit matters
    // for a lost context, which may go on returning errors without end.
    for (int i = 0; checkErrors && i < MaxPendingGlErrors && gl.GetError() != GL_NO_ERROR; ++i) {
    }
    if (!layer.SwapWindow(window)) {
        ReportContextFailure(__FILE__, __LINE__, "SwapBuffers", layer.LastError());
    }
    const GLenum error = checkErrors ? gl.GetError() : GLenum{GL_NO_ERROR};
    if (error != GL_NO_ERROR) {
        ReportContextFailure(__FILE__, __LINE__, "SwapBuffers",
                             error == GL_CONTEXT_LOST ? std::string("the context was lost")
                                                      : "GL error " + std::to_string(error));
    }
}

// Without a device or swap control nothing changes, and SwapMode keeps its earlier value.
void GlStateCache::SetSwapInterval(std::int32_t mode) {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr || !device->Caps().swapControl) return;
    int interval = 0;
    switch (mode) {
        case 1:
            interval = 1;
            break;
        case 2:
            interval = 2;
            break;
        case 3:
            interval = 4;
            break;
        case -1:
            interval = device->Caps().adaptiveSwapControl ? -1 : 1;
            break;
        default:
            interval = 0;
            break;
    }
    // A driver may refuse -1 although it is offered, and then plain vertical sync is used.
    if (!CurrentContextLayer().SetSwapInterval(interval) && interval == -1) {
        (void)CurrentContextLayer().SetSwapInterval(1);
    }
    // The mode is recorded as requested: after -1 has fallen back to interval 1, SwapMode still
    // returns -1.
    m_swapMode = mode;
}

}  // namespace mrth::render
