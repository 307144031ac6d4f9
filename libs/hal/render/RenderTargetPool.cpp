/*
 * Reuses render targets across frames: Acquire hands out an idle entry whose request compares
 * equal, or makes a new target and stores it with its request. An entry is idle when the pool's
 * shared pointer is the only one left, so callers give a target back by dropping theirs.
 * OnFrameEnd first evicts what has been idle long enough, then ages the rest. One mutex guards the
 * entries and the idle limit.
 */
#include "hal/render/RenderTargetPool.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>

#include "hal/render/RenderTarget.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

// Taken by reference because a copy would itself raise the count to 2.
bool HeldOnlyByPool(const std::shared_ptr<RenderTarget>& target) {
    return target.use_count() == 1;
}

// Unflagged and handed to the frame, so its GL objects go only after the
// frames that used it.
void Release(RenderTarget& target) {
    // The flag goes first: KeepAliveForFrame returns at once for a target still marked as pooled.
    target.ClearFlag(RenderTargetPooled);
    target.KeepAliveForFrame();
}

}  // namespace

RenderTargetPool::RenderTargetPool(std::string name, std::uint32_t capacity)
    : m_capacity(capacity), m_name(std::move(name)) {
    // Only reserves room; Acquire can grow the list past it.
    m_entries.reserve(capacity);
}

RenderTargetPool::~RenderTargetPool() {
    // Evict locks the mutex itself, so it runs before the lock below.
    Evict(true);
    const std::lock_guard lock(m_mutex);
    // What is left is used elsewhere: no longer the pool's.
    for (Entry& entry : m_entries) entry.target->ClearFlag(RenderTargetPooled);
    m_entries.clear();
}

std::shared_ptr<RenderTarget> RenderTargetPool::Acquire(const RenderTargetRequest& request) {
    {
        const std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.request == request && HeldOnlyByPool(entry.target)) {
                entry.target->SetFlag(RenderTargetPooled);
                entry.idleFrames = 0;
                return entry.target;
            }
        }
    }

    const bool multisample = request.samples >= 2;
    TextureDesc colour;
    colour.width = request.width;
    colour.height = static_cast<std::int32_t>(request.height);
    colour.format = request.colourFormat;
    // Sample counts 0 and 1 both give a plain 2D texture with 1 sample; 2 and up give a
    // multisample one.
    colour.samples = std::max(request.samples, 1u);
    TextureDesc depth = colour;
    depth.format = request.depthFormat;

    // Made without the mutex held, so two threads with equal requests may each add a target.
    std::shared_ptr<RenderTarget> target = RenderTarget::Create();
    const bool made = target->InitWithTextures(
        request.name.c_str(), multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, &colour,
        request.colourFormat != 0 ? 1 : 0, depth, request.flags | RenderTargetPooled);
    if (!made) return nullptr;

    const std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{target, 0, request});
    return target;
}

void RenderTargetPool::OnFrameEnd() {
    Evict(false);
    // A target acquired in between is held elsewhere, so not counted idle.
    const std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
        if (HeldOnlyByPool(entry.target)) ++entry.idleFrames;
    }
}

void RenderTargetPool::Evict(bool force) {
    const std::lock_guard lock(m_mutex);
    if (!force && m_maxIdleFrames < 0) return;
    const auto idle = static_cast<std::uint32_t>(std::max(m_maxIdleFrames, 0));
    // With a limit of 2, an entry dropped during a frame reaches 1 and 2 at the next two frame
    // ends and goes at the third.
    std::erase_if(m_entries, [&](Entry& entry) {
        if (!HeldOnlyByPool(entry.target) || (!force && entry.idleFrames < idle)) return false;
        Release(*entry.target);
        return true;
    });
}

void RenderTargetPool::SetMaxIdleFrames(std::int32_t frames) {
    const std::lock_guard lock(m_mutex);
    m_maxIdleFrames = frames;
}

std::int32_t RenderTargetPool::MaxIdleFrames() const {
    const std::lock_guard lock(m_mutex);
    return m_maxIdleFrames;
}

std::size_t RenderTargetPool::Size() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace mrth::render
