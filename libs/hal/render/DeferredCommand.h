#pragma once
// One recorded GL operation: a callable with its captured arguments held
// inline (at most 128 bytes), replayed later on the context's render thread.
// Recording allocates nothing besides the growth of the vector the command
// lands in; when that vector grows, each payload is moved into the new
// storage by its own relocate step.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace mrth::render {

class ImmediateRenderContext;

constexpr std::size_t DeferredPayloadBytes = 128;
constexpr std::size_t DeferredPayloadAlignment = 16;

class DeferredCommand {
public:
    // An empty command: replay skips it.
    DeferredCommand() = default;

    // Moves (or copies) the callable into the payload. It is called as
    // callable(context) on replay.
    template <typename Callable,
              typename = std::enable_if_t<
                  !std::is_same_v<std::decay_t<Callable>, DeferredCommand>>>
    DeferredCommand(std::uint64_t generation, Callable&& callable) : m_generation(generation) {
        using Payload = std::decay_t<Callable>;
        static_assert(sizeof(Payload) <= DeferredPayloadBytes, "payload too large to record");
        static_assert(alignof(Payload) <= DeferredPayloadAlignment, "payload over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<Payload>,
                      "payloads move when the command vector grows");
        ::new (static_cast<void*>(m_payload)) Payload(std::forward<Callable>(callable));
        m_invoke = [](void* payload, ImmediateRenderContext& context) {
            (*static_cast<Payload*>(payload))(context);
        };
        m_relocate = [](void* source, void* target) {
            Payload* const from = static_cast<Payload*>(source);
            ::new (target) Payload(std::move(*from));
            from->~Payload();
        };
        if constexpr (!std::is_trivially_destructible_v<Payload>) {
            m_destroy = [](void* payload) { static_cast<Payload*>(payload)->~Payload(); };
        }
    }

    ~DeferredCommand() { Reset(); }

    DeferredCommand(DeferredCommand&& other) noexcept { TakeFrom(other); }
    DeferredCommand& operator=(DeferredCommand&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    DeferredCommand(const DeferredCommand&) = delete;
    DeferredCommand& operator=(const DeferredCommand&) = delete;

    void Invoke(ImmediateRenderContext& context) { m_invoke(m_payload, context); }
    bool IsEmpty() const { return m_invoke == nullptr; }
    std::uint64_t Generation() const { return m_generation; }

    // Destroys the payload and leaves the command empty.
    void Reset() {
        if (m_destroy != nullptr) m_destroy(m_payload);
        m_invoke = nullptr;
        m_relocate = nullptr;
        m_destroy = nullptr;
    }

private:
    using InvokeFunction = void (*)(void* payload, ImmediateRenderContext& context);
    using RelocateFunction = void (*)(void* source, void* target);
    using DestroyFunction = void (*)(void* payload);

    void TakeFrom(DeferredCommand& other) noexcept {
        m_generation = other.m_generation;
        if (other.m_invoke == nullptr) return;
        other.m_relocate(other.m_payload, m_payload);
        m_invoke = other.m_invoke;
        m_relocate = other.m_relocate;
        m_destroy = other.m_destroy;
        // The source's payload is gone; it must not be destroyed twice.
        other.m_invoke = nullptr;
        other.m_relocate = nullptr;
        other.m_destroy = nullptr;
    }

    // The context's generation when recorded; 2 without a device.
    std::uint64_t m_generation = 2;
    InvokeFunction m_invoke = nullptr;
    alignas(DeferredPayloadAlignment) unsigned char m_payload[DeferredPayloadBytes];
    RelocateFunction m_relocate = nullptr;
    DestroyFunction m_destroy = nullptr;
};

}  // namespace mrth::render
