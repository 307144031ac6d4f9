/*
 * Replaces the render device where a test needs no GL context: each command appends its own name
 * to the log, while the const queries answer from public fields and leave no entry. The test
 * application may write its hooks to the same vector, so one comparison can check the order of
 * device calls and hooks together. A test sets the answer fields before the call that reads them,
 * then looks at the log and at the state fields. Several commands only log and change no state.
 */
#pragma once
// A render device that records what GraphicsApp asks of it, in one log
// shared with the test's application, and answers as the test sets it.

#include <string>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"

namespace mrth::test {

using CallLog = std::vector<std::string>;

class FakeGraphicsDevice final : public GraphicsDevice {
public:
    // The log is held by reference, so it must outlive the device, which can still be called while
    // its owner is being destroyed.
    explicit FakeGraphicsDevice(CallLog& log) : m_log(log) {}

    // Answers.
    bool createMainContextResult = true;
    // Counts only together with hasMainContext: before CreateMainContext succeeds,
    // IsMainContextUsable answers false whatever this says.
    bool usable = true;
    bool beginFrameResult = true;
    bool sharesWorkers = false;
    bool lockResult = true;
    // Set by the test alone; CreateMainContext does not copy the window of its parameters into it.
    os::GlWindowHandle mainWindow;

    // State the calls leave.
    bool deviceExists = false;
    bool hasMainContext = false;
    bool registered = false;
    bool primShaders = false;
    // Has no floor, so a negative value means an unlock without a lock before it.
    int lockDepth = 0;
    GlobalCacheSizes cacheSizes{};
    render::ContextParams contextParams;
    std::vector<os::GlWindowHandle> movedTo;

    void CreateDeviceIfMissing() override {
        Log("CreateDeviceIfMissing");
        deviceExists = true;
    }
    void InitGlobalCaches(const GlobalCacheSizes& sizes) override {
        Log("InitGlobalCaches");
        cacheSizes = sizes;
    }
    bool CreateMainContext(const render::ContextParams& params) override {
        Log("CreateMainContext");
        // Kept even when the answer is a refusal, so a test can still read what was asked for.
        contextParams = params;
        hasMainContext = createMainContextResult;
        return createMainContextResult;
    }
    bool HasMainContext() const override { return hasMainContext; }
    bool IsMainContextUsable() const override { return hasMainContext && usable; }
    os::GlWindowHandle MainContextWindow() const override { return mainWindow; }
    void RegisterResource(render::DeviceResource&) override {
        // A repeated registration returns before the log, so the entries show changes of state,
        // not calls. UnregisterResource does likewise.
        if (registered) return;
        Log("RegisterResource");
        registered = true;
    }
    void UnregisterResource(render::DeviceResource&) override {
        if (!registered) return;
        Log("UnregisterResource");
        registered = false;
    }
    bool HasPrimShaders() const override { return primShaders; }
    void CreatePrimShaders() override {
        Log("CreatePrimShaders");
        primShaders = true;
    }
    void DeletePrimShaders() override {
        Log("DeletePrimShaders");
        primShaders = false;
    }
    bool LockThreadContext() override {
        // Logged before the answer, so a refused lock has an entry but leaves lockDepth as it was.
        Log("Lock");
        if (!lockResult) return false;
        ++lockDepth;
        return true;
    }
    void UnlockThreadContext() override {
        Log("Unlock");
        --lockDepth;
    }
    void SelectBackBuffer() override { Log("SelectBackBuffer"); }
    bool BeginFrame() override {
        Log("BeginFrame");
        return beginFrameResult;
    }
    void EndFrame() override { Log("EndFrame"); }
    void Present() override { Log("Present"); }
    void UpdateBackBufferSize(Window&) override { Log("UpdateBackBufferSize"); }
    void RunFrameEndHooks() override { Log("RunFrameEndHooks"); }
    bool SharesWorkerContexts() const override { return sharesWorkers; }
    void MoveWorkerContexts(os::GlWindowHandle window) override {
        Log("MoveWorkerContexts");
        movedTo.push_back(window);
    }
    void MoveThreadContext(os::GlWindowHandle) override { Log("MoveThreadContext"); }
    void MoveMainContext(os::GlWindowHandle) override { Log("MoveMainContext"); }
    void ShutdownMainContext() override { Log("ShutdownMainContext"); }
    void DestroyDevice() override {
        Log("DestroyDevice");
        // registered and primShaders keep their values here, so an UnregisterResource that follows
        // is still logged.
        deviceExists = false;
        hasMainContext = false;
    }
    bool DeviceExists() const override { return deviceExists; }

private:
    void Log(const char* call) { m_log.emplace_back(call); }

    CallLog& m_log;
};

}  // namespace mrth::test
