#pragma once
// A move-only callable of a fixed signature: captured state of up to
// InlineBytes lives inside the object, so handing a small lambda over
// allocates nothing; a larger one (or one that may throw when moved) is
// boxed on the heap. Calling an empty one is the caller's fault; the task
// types built on it say what an empty call does.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace mrth {

template <class Signature, std::size_t InlineBytes>
class InlineFunction;

template <class R, class... Args, std::size_t InlineBytesValue>
class InlineFunction<R(Args...), InlineBytesValue> {
public:
    static constexpr std::size_t InlineBytes = InlineBytesValue;

    InlineFunction() = default;

    template <class Fn, class Stored = std::decay_t<Fn>>
    requires(!std::is_base_of_v<InlineFunction, Stored> &&
             std::is_invocable_r_v<R, Stored&, Args...>)
    InlineFunction(Fn&& fn) {  // NOLINT: implicit, so a lambda converts where one is asked
        if constexpr (FitsInline<Stored>()) {
            ::new (static_cast<void*>(m_storage)) Stored(std::forward<Fn>(fn));
            m_ops = &InlineOps<Stored>;
        } else {
            ::new (static_cast<void*>(m_storage)) Stored*(new Stored(std::forward<Fn>(fn)));
            m_ops = &BoxedOps<Stored>;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { TakeFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }

    // Not on an empty function.
    R operator()(Args... args) { return m_ops->invoke(m_storage, std::forward<Args>(args)...); }

    // Destroys the captured state without running it.
    void Reset() {
        if (m_ops != nullptr) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

    template <class Stored>
    static constexpr bool FitsInline() {
        return sizeof(Stored) <= InlineBytes && alignof(Stored) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Stored>;
    }

private:
    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        void (*relocate)(void* to, void* from) noexcept;  // moves and destroys the source
        void (*destroy)(void* storage) noexcept;
    };

    template <class Stored>
    static Stored& Inline(void* storage) {
        return *std::launder(static_cast<Stored*>(storage));
    }
    template <class Stored>
    static Stored*& Boxed(void* storage) {
        return *std::launder(static_cast<Stored**>(storage));
    }

    template <class Stored>
    static constexpr Ops InlineOps = {
        [](void* storage, Args&&... args) -> R {
            return Inline<Stored>(storage)(std::forward<Args>(args)...);
        },
        [](void* to, void* from) noexcept {
            Stored& source = Inline<Stored>(from);
            ::new (to) Stored(std::move(source));
            source.~Stored();
        },
        [](void* storage) noexcept { Inline<Stored>(storage).~Stored(); },
    };

    template <class Stored>
    static constexpr Ops BoxedOps = {
        [](void* storage, Args&&... args) -> R {
            return (*Boxed<Stored>(storage))(std::forward<Args>(args)...);
        },
        [](void* to, void* from) noexcept { ::new (to) Stored*(Boxed<Stored>(from)); },
        [](void* storage) noexcept { delete Boxed<Stored>(storage); },
    };

    void TakeFrom(InlineFunction& other) noexcept {
        if (other.m_ops == nullptr) return;
        other.m_ops->relocate(m_storage, other.m_storage);
        m_ops = std::exchange(other.m_ops, nullptr);
    }

    alignas(std::max_align_t) std::byte m_storage[InlineBytes];
    const Ops* m_ops = nullptr;
};

}  // namespace mrth
