/*
 * Holds a run of trivially copyable records addressed through m_data, which points either at the
 * bytes inside the object or at a heap block. Growth goes through Reserve, and FreeHeap tells the
 * two cases apart by comparing m_data with the inline address. Because that address belongs to the
 * object, a copy fills its own storage and does not take over the other's pointer. Growth moves
 * the records, so pointers, references and iterators taken before it no longer hold.
 */
#pragma once
// A vector of plain records with room for N inside itself: draw parts and
// state-cache tables stay off the heap in the common case. Growing past the
// inline room moves the list to the heap with doubled capacity.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace mrth::render {

template <typename T, std::size_t N>
class SmallVector {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied bytewise");
    static_assert(N > 0);

public:
    SmallVector() = default;
    SmallVector(const SmallVector& other) { Assign(other); }
    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) {
            // Emptied first, so that a Reserve inside Assign does not copy records about to be
            // overwritten.
            m_size = 0;
            Assign(other);
        }
        return *this;
    }
    ~SmallVector() { FreeHeap(); }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool IsInline() const { return m_data == Inline(); }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }

    T& push_back(const T& value) {
        if (m_size == m_capacity) Reserve(m_capacity * 2);
        m_data[m_size] = value;
        return m_data[m_size++];
    }

    // New entries are value-initialised.
    void resize(std::size_t count) {
        // Doubling keeps repeated small steps cheap, while a large request gets its exact size:
        // from a capacity of 4, a count of 5 gives 8 and a count of 20 gives 20.
        if (count > m_capacity) Reserve(std::max(count, m_capacity * 2));
        for (std::size_t i = m_size; i < count; ++i) m_data[i] = T{};
        m_size = count;
    }

    void assign(std::size_t count, const T& value) {
        if (count > m_capacity) Reserve(std::max(count, m_capacity * 2));
        std::fill(m_data, m_data + count, value);
        m_size = count;
    }

    // Keeps the capacity, and the heap block if there is one; Reset gives it back.
    void clear() { m_size = 0; }

    // Back to the inline storage, empty.
    void Reset() {
        FreeHeap();
        m_data = Inline();
        m_capacity = N;
        m_size = 0;
    }

    void Reserve(std::size_t capacity) {
        if (capacity <= m_capacity) return;
        T* const grown = std::allocator<T>().allocate(capacity);
        if (m_size != 0) std::memcpy(static_cast<void*>(grown), m_data, m_size * sizeof(T));
        // Must run before m_data and m_capacity change: deallocate needs the old block and the
        // count it was allocated with.
        FreeHeap();
        m_data = grown;
        m_capacity = capacity;
    }

private:
    T* Inline() { return reinterpret_cast<T*>(m_inline); }
    const T* Inline() const { return reinterpret_cast<const T*>(m_inline); }

    void FreeHeap() {
        if (m_data != Inline()) std::allocator<T>().deallocate(m_data, m_capacity);
    }

    void Assign(const SmallVector& other) {
        Reserve(other.m_size);
        if (other.m_size != 0) {
            std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
        }
        m_size = other.m_size;
    }

    alignas(T) unsigned char m_inline[N * sizeof(T)];
    T* m_data = Inline();
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
};

}  // namespace mrth::render
