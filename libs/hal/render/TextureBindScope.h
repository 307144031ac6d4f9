#pragma once
// The binding discipline of texture operations: unit 0 of the calling
// thread's context is made active and the texture bound on it through the
// state cache; scopes nest (a thread-local count), and when the outermost
// one ends on the main context's owner thread, unit 0 is left empty again.

#include <cstdint>

namespace mrth::render {

class GlStateCache;

class TextureBindScope {
public:
    TextureBindScope(std::uint32_t target, std::uint32_t name);
    ~TextureBindScope();
    TextureBindScope(const TextureBindScope&) = delete;
    TextureBindScope& operator=(const TextureBindScope&) = delete;

private:
    std::uint32_t m_target;
    GlStateCache* m_cache = nullptr;
};

}  // namespace mrth::render
