/*
 * Keeps a pool of hidden windows, each either spare or held by one thread id. Prepare tops the
 * pool up through Make, Take marks a spare as held, and Return makes it spare again. Entries are
 * not erased, so a window pointer handed out stays good until the pool is destroyed. One mutex
 * guards the factory and the entries, and it is not held while a window is being made.
 */
#include "hal/render/WorkerSurfaces.h"

#include <algorithm>
#include <utility>

#include "core/LogManager.h"

namespace mrth::render {
namespace {

constexpr int SurfaceSize = 1;
constexpr int ErrorLevel = 3;

std::unique_ptr<os::OsGlWindow> MakeHiddenSurface(const os::GlPixelFormat& format,
                                                  std::string& error) {
    return os::OsGlWindow::CreateHidden(SurfaceSize, SurfaceSize, format, error);
}

}  // namespace

WorkerSurfaces::WorkerSurfaces() : m_factory(&MakeHiddenSurface) {}

WorkerSurfaces::~WorkerSurfaces() = default;

void WorkerSurfaces::SetFactory(SurfaceFactory factory) {
    const std::lock_guard lock(m_mutex);
    // An empty factory brings the default back, so Make has something to call.
    m_factory = factory ? std::move(factory) : SurfaceFactory(&MakeHiddenSurface);
}

void WorkerSurfaces::Prepare(const std::vector<std::uint64_t>& owners,
                             const os::GlPixelFormat& format) {
    std::size_t needed = 0;
    {
        const std::lock_guard lock(m_mutex);
        for (const std::uint64_t owner : owners) {
            const bool holds =
                std::any_of(m_entries.begin(), m_entries.end(),
                            [owner](const Entry& entry) { return entry.owner == owner; });
            if (!holds) ++needed;
        }
    }
    // With three owners of which one holds a window, needed is 2; one spare then means one window
    // is made. The counter also advances when Make fails, so a refusing factory cannot keep the
    // loop running.
    for (std::size_t spare = SpareCount(); spare < needed; ++spare) (void)Make(format);
}

os::OsGlWindow* WorkerSurfaces::Make(const os::GlPixelFormat& format, std::uint64_t owner) {
    SurfaceFactory factory;
    {
        const std::lock_guard lock(m_mutex);
        // Works on a copy so that the factory runs unlocked and other threads can take or return
        // windows meanwhile.
        factory = m_factory;
    }
    std::string error;
    std::unique_ptr<os::OsGlWindow> window = factory(format, error);
    if (window == nullptr) {
        LogManager::Instance().Log(0, ErrorLevel, __FILE__, __LINE__,
                                   "%s, no window for a thread's context: %s", __PRETTY_FUNCTION__,
                                   error.c_str());
        return nullptr;
    }
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{std::move(window), owner});
    // Points at the window, not the entry, so it survives the vector growing.
    return m_entries.back().window.get();
}

os::OsGlWindow* WorkerSurfaces::Take(std::uint64_t owner) {
    const std::lock_guard lock(m_mutex);
    Entry* spare = nullptr;
    for (Entry& entry : m_entries) {
        if (entry.owner == owner) return entry.window.get();
        // Only remembers the spare: a later entry may already belong to this owner, and that one
        // has to win.
        if (entry.owner == 0 && spare == nullptr) spare = &entry;
    }
    if (spare == nullptr) return nullptr;
    spare->owner = owner;
    return spare->window.get();
}

void WorkerSurfaces::Return(os::OsGlWindow* window) {
    if (window == nullptr) return;
    const std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
        if (entry.window.get() == window) entry.owner = 0;
    }
}

std::size_t WorkerSurfaces::SpareCount() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.owner == 0; }));
}

std::size_t WorkerSurfaces::TotalCount() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace mrth::render
