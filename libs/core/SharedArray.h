#pragma once
// A reference-counted array handle: element count, shared owner (atomic use
// and weak counts) and data pointer. The owner block and the elements are
// made in one allocation (two for TryMakeForOverwrite). Copying or
// assigning a handle shares the array;
// the last owner to let go frees it. Rasters, sprite pixels and palettes
// are held this way, so a toolkit and a sprite may draw into the same
// pixels.
//
// The counts are atomic, so a handle may be dropped on any thread; the
// elements themselves are not guarded.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "heap/AllocatorStack.h"

namespace mrth {

template <typename T>
class SharedArray {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    SharedArray() = default;

    // count elements, value-initialised (0 for numbers); empty for 0.
    [[nodiscard]] static SharedArray Make(std::size_t count) {
        if (count == 0) return {};
        return SharedArray(std::make_shared<T[]>(count), count);
    }

    // count copies of value.
    [[nodiscard]] static SharedArray Make(std::size_t count, const T& value) {
        if (count == 0) return {};
        return SharedArray(std::make_shared<T[]>(count, value), count);
    }

    // count elements left as the heap gives them, for storage that is about
    // to be written whole (decoded pixels): nothing is cleared. Empty when
    // the heap cannot give them, where Make's failure would end the program,
    // so that a size read from outside input can be refused.
    [[nodiscard]] static SharedArray TryMakeForOverwrite(std::size_t count) {
        static_assert(std::is_trivially_default_constructible_v<T> &&
                      std::is_trivially_destructible_v<T>);
        if (count == 0 || count > SIZE_MAX / sizeof(T)) return {};
        void* const block = AllocatorStack::Allocate(
            count * sizeof(T),
            std::max<std::uint64_t>(alignof(T), AllocatorStack::DefaultAlignment));
        if (block == nullptr) return {};
        return SharedArray(std::shared_ptr<T[]>(static_cast<T*>(block), FreeBlock{}), count);
    }

    // A handle to elements offset .. offset + count - 1 that shares this
    // array's owner: the whole array lives while the slice does.
    [[nodiscard]] SharedArray Slice(std::size_t offset, std::size_t count) const {
        assert(offset <= m_count && count <= m_count - offset);
        return SharedArray(std::shared_ptr<T[]>(m_elements, m_elements.get() + offset), count);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T* data() { return m_elements.get(); }
    const T* data() const { return m_elements.get(); }
    T* begin() { return data(); }
    T* end() { return data() + m_count; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_count; }
    T& operator[](std::size_t i) { return m_elements.get()[i]; }
    const T& operator[](std::size_t i) const { return m_elements.get()[i]; }

    // Handles sharing this array, this one included; 0 when empty.
    long UseCount() const { return m_elements.use_count(); }

private:
    struct FreeBlock {
        void operator()(T* block) const { AllocatorStack::Free(block); }
    };

    SharedArray(std::shared_ptr<T[]> elements, std::size_t count)
        : m_elements(std::move(elements)), m_count(count) {}

    std::shared_ptr<T[]> m_elements;
    std::size_t m_count = 0;
};

}  // namespace mrth
