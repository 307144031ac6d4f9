#pragma once
// Keeps render targets for reuse between frames. Acquire hands out an idle
// target that matches the request, or makes one; once per frame the pool
// counts how long each of its targets has been idle and, with a maximum
// set, lets go of those idle for that many frames.
//
// Acquire, Evict and the frame hook may run on different threads; the
// entries are guarded by the pool's mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hal/render/FrameEndHook.h"

namespace mrth::render {

class RenderTarget;

// What a pooled target is made of; requests match on every field.
struct RenderTargetRequest {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colourFormat = 0;  // 0: no colour texture
    std::uint32_t depthFormat = 0;   // 0: no depth texture
    std::uint32_t samples = 1;
    std::uint32_t flags = 0;

    bool operator==(const RenderTargetRequest&) const = default;
};

class RenderTargetPool : public FrameEndHook {
public:
    RenderTargetPool(std::string name, std::uint32_t capacity);
    // Evicts every idle target; targets still used elsewhere just leave.
    ~RenderTargetPool() override;

    // An idle target made for an equal request (its idle count starts
    // again), else a new one. The target carries the pooled flag while the
    // pool holds it. Null when the target could not be made (a quiet request
    // whose format cannot be rendered to).
    [[nodiscard]] std::shared_ptr<RenderTarget> Acquire(const RenderTargetRequest& request);

    void OnFrameEnd() override;
    // Drops the targets only the pool holds that have been idle for the
    // maximum number of frames, or all of them with force. Without force
    // nothing goes while the maximum is negative.
    void Evict(bool force);

    // -1 (the default): idle targets are kept until forced out.
    void SetMaxIdleFrames(std::int32_t frames);
    std::int32_t MaxIdleFrames() const;
    std::size_t Size() const;
    const std::string& Name() const { return m_name; }

private:
    struct Entry {
        std::shared_ptr<RenderTarget> target;
        std::uint32_t idleFrames = 0;
        RenderTargetRequest request;
    };

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    [[maybe_unused]] std::uint32_t m_capacity;  // kept for diagnostics; nothing bounds by it yet
    std::int32_t m_maxIdleFrames = -1;
    std::string m_name;
};

}  // namespace mrth::render
