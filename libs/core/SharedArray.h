#pragma once
// A reference-counted array handle: element count, shared owner (atomic use
// and weak counts) and data pointer. The owner block and the elements are
// made in one allocation. Copying or assigning a handle shares the array;
// the last owner to let go frees it. Rasters, sprite pixels and palettes
// are held this way, so a toolkit and a sprite may draw into the same
// pixels.
//
// The counts are atomic, so a handle may be dropped on any thread; the
// elements themselves are not guarded.

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>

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
    SharedArray(std::shared_ptr<T[]> elements, std::size_t count)
        : m_elements(std::move(elements)), m_count(count) {}

    std::shared_ptr<T[]> m_elements;
    std::size_t m_count = 0;
};

}  // namespace mrth
