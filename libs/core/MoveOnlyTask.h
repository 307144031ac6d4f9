#pragma once
// A callable taking no arguments that may own move-only state (a packaged
// task, a unique pointer). Small callables live inside the object; larger
// ones on the heap.

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace mrth {

class MoveOnlyTask {
public:
    static constexpr std::size_t InlineBytes = 32;

    MoveOnlyTask() = default;

    template <class Callable>
    requires(
        !std::is_same_v<std::decay_t<Callable>, MoveOnlyTask> &&
        std::is_invocable_v<std::decay_t<Callable>&>) explicit MoveOnlyTask(Callable&& callable) {
        using Stored = std::decay_t<Callable>;
        if constexpr (FitsInline<Stored>()) {
            new (m_storage) Stored(std::forward<Callable>(callable));
            m_ops = &InlineOps<Stored>;
        } else {
            *reinterpret_cast<Stored**>(m_storage) = new Stored(std::forward<Callable>(callable));
            m_ops = &HeapOps<Stored>;
        }
    }

    MoveOnlyTask(MoveOnlyTask&& other) noexcept { TakeFrom(other); }
    MoveOnlyTask& operator=(MoveOnlyTask&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    MoveOnlyTask(const MoveOnlyTask&) = delete;
    MoveOnlyTask& operator=(const MoveOnlyTask&) = delete;
    ~MoveOnlyTask() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }

    // An empty task raises the standard bad-function-call error.
    void operator()() {
        if (m_ops == nullptr) throw std::bad_function_call();
        m_ops->invoke(m_storage);
    }

    void Reset() {
        if (m_ops != nullptr) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

private:
    struct Ops {
        void (*invoke)(void* storage);
        void (*relocate)(void* to, void* from) noexcept;  // moves and destroys the source
        void (*destroy)(void* storage) noexcept;
    };

    template <class Stored>
    static constexpr bool FitsInline() {
        return sizeof(Stored) <= InlineBytes && alignof(Stored) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Stored>;
    }

    template <class Stored>
    static constexpr Ops InlineOps = {
        [](void* storage) { (*std::launder(static_cast<Stored*>(storage)))(); },
        [](void* to, void* from) noexcept {
            Stored* source = std::launder(static_cast<Stored*>(from));
            new (to) Stored(std::move(*source));
            source->~Stored();
        },
        [](void* storage) noexcept { std::launder(static_cast<Stored*>(storage))->~Stored(); },
    };

    template <class Stored>
    static constexpr Ops HeapOps = {
        [](void* storage) { (**static_cast<Stored**>(storage))(); },
        [](void* to, void* from) noexcept {
            *static_cast<Stored**>(to) = *static_cast<Stored**>(from);
        },
        [](void* storage) noexcept { delete *static_cast<Stored**>(storage); },
    };

    void TakeFrom(MoveOnlyTask& other) noexcept {
        if (other.m_ops == nullptr) return;
        other.m_ops->relocate(m_storage, other.m_storage);
        m_ops = other.m_ops;
        other.m_ops = nullptr;
    }

    alignas(std::max_align_t) unsigned char m_storage[InlineBytes];
    const Ops* m_ops = nullptr;
};

}  // namespace mrth
