#pragma once
// The hidden 1x1 windows that secondary contexts are made current on, one
// per thread that has such a context. SDL windows are made and destroyed on
// the main thread, so the device makes them there ahead of the workers
// (Prepare) and keeps every one until it is destroyed itself; a thread whose
// context goes hands its window back for the next one.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/OsGlWindow.h"

namespace mrth::render {

// Makes one hidden window of the format; null with the reason in error.
using SurfaceFactory =
    std::function<std::unique_ptr<os::OsGlWindow>(const os::GlPixelFormat&, std::string& error)>;

class WorkerSurfaces {
public:
    WorkerSurfaces();
    ~WorkerSurfaces();
    WorkerSurfaces(const WorkerSurfaces&) = delete;
    WorkerSurfaces& operator=(const WorkerSurfaces&) = delete;

    // Tests hand in a factory that can refuse; the default makes hidden SDL windows.
    void SetFactory(SurfaceFactory factory);

    // On the main thread: makes windows until every thread of owners that
    // holds none can take one. A window that cannot be made is left out
    // (the thread that would have taken it finds none); the reason goes to
    // the error sink.
    void Prepare(const std::vector<std::uint64_t>& owners, const os::GlPixelFormat& format);
    // On the main thread: one window now, held by owner (a spare for 0);
    // null when it cannot be made.
    os::OsGlWindow* Make(const os::GlPixelFormat& format, std::uint64_t owner = 0);
    // The window the thread holds, else a spare now held by it, else null.
    os::OsGlWindow* Take(std::uint64_t owner);
    // Back to the spares.
    void Return(os::OsGlWindow* window);

    std::size_t SpareCount() const;
    std::size_t TotalCount() const;

private:
    struct Entry {
        std::unique_ptr<os::OsGlWindow> window;
        std::uint64_t owner = 0;  // the thread holding it; 0 for a spare
    };

    mutable std::mutex m_mutex;
    SurfaceFactory m_factory;
    std::vector<Entry> m_entries;
};

}  // namespace mrth::render
