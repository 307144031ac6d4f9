#pragma once
// A unit of work handed to the main thread: a callable invoked once with the
// application. Captured state of up to InlineBytes lives inside the task, so
// queueing a small lambda allocates nothing; a larger one is boxed on the
// heap.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace mrth {

class Application;

class MainThreadTask {
public:
    static constexpr std::size_t InlineBytes = 128;

    MainThreadTask() = default;

    template <typename Fn, typename Stored = std::decay_t<Fn>,
              typename = std::enable_if_t<!std::is_same_v<Stored, MainThreadTask> &&
                                          std::is_invocable_v<Stored&, Application&>>>
    MainThreadTask(Fn&& fn) {  // NOLINT: implicit, so a lambda converts where a task is asked
        if constexpr (FitsInline<Stored>()) {
            ::new (static_cast<void*>(m_storage)) Stored(std::forward<Fn>(fn));
            m_invoke = &InvokeInline<Stored>;
            m_manage = &ManageInline<Stored>;
        } else {
            Stored* boxed = new Stored(std::forward<Fn>(fn));
            ::new (static_cast<void*>(m_storage)) Stored*(boxed);
            m_invoke = &InvokeBoxed<Stored>;
            m_manage = &ManageBoxed<Stored>;
        }
    }

    MainThreadTask(MainThreadTask&& other) noexcept { MoveFrom(other); }
    MainThreadTask& operator=(MainThreadTask&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    MainThreadTask(const MainThreadTask&) = delete;
    MainThreadTask& operator=(const MainThreadTask&) = delete;
    ~MainThreadTask() { Reset(); }

    explicit operator bool() const { return m_invoke != nullptr; }

    // Runs the task; an empty task does nothing.
    void operator()(Application& application) {
        if (m_invoke != nullptr) m_invoke(m_storage, application);
    }

    // Destroys the captured state without running it.
    void Reset() {
        if (m_manage != nullptr) m_manage(Operation::Destroy, m_storage, nullptr);
        m_invoke = nullptr;
        m_manage = nullptr;
    }

    template <typename Stored>
    static constexpr bool FitsInline() {
        return sizeof(Stored) <= InlineBytes && alignof(Stored) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Stored>;
    }

private:
    enum class Operation { Move, Destroy };
    using InvokeFn = void (*)(void* storage, Application& application);
    using ManageFn = void (*)(Operation operation, void* storage, void* target);

    template <typename Stored>
    static void InvokeInline(void* storage, Application& application) {
        (*static_cast<Stored*>(storage))(application);
    }
    template <typename Stored>
    static void ManageInline(Operation operation, void* storage, void* target) {
        Stored* stored = static_cast<Stored*>(storage);
        if (operation == Operation::Move) ::new (target) Stored(std::move(*stored));
        stored->~Stored();
    }
    template <typename Stored>
    static void InvokeBoxed(void* storage, Application& application) {
        (**static_cast<Stored**>(storage))(application);
    }
    template <typename Stored>
    static void ManageBoxed(Operation operation, void* storage, void* target) {
        Stored* boxed = *static_cast<Stored**>(storage);
        if (operation == Operation::Move) {
            ::new (target) Stored*(boxed);
        } else {
            delete boxed;
        }
    }

    void MoveFrom(MainThreadTask& other) noexcept {
        if (other.m_manage != nullptr) other.m_manage(Operation::Move, other.m_storage, m_storage);
        m_invoke = other.m_invoke;
        m_manage = other.m_manage;
        other.m_invoke = nullptr;
        other.m_manage = nullptr;
    }

    alignas(std::max_align_t) std::byte m_storage[InlineBytes];
    InvokeFn m_invoke = nullptr;
    ManageFn m_manage = nullptr;
};

}  // namespace mrth
