#pragma once
// A small type-erased value: 32 bytes of inline storage with the copy, hash
// and destroy operations of what it holds, so containers copy, hash and free
// values without knowing their type and without a virtual call. It holds one
// of the four payloads of typed values (TypedValue.h): a 32-bit integer, a
// 64-bit integer, a text or a position.
//
// Every payload type gets a run-time type id the first time any code asks
// for it, from one process-wide counter (the first id is 1002); an empty
// value has type id 1000. Ids depend on the order of first use and are only
// compared within one run. Asking for an id is thread-safe.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mrth::tarnwick {

// A text payload whose bytes can be moved by copying them: the characters
// (UTF-8) live in one heap block, and the empty text has none.
class ValueText {
public:
    ValueText() = default;
    explicit ValueText(std::string_view text);
    ValueText(const ValueText& other);
    ValueText& operator=(const ValueText&) = delete;
    ~ValueText();

    std::string_view view() const {
        return m_length == 0 ? std::string_view() : std::string_view(m_chars, m_length);
    }

private:
    char* m_chars = nullptr;
    std::size_t m_length = 0;
};

// A level and three coordinates.
struct ValuePosition {
    std::int32_t level = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend bool operator==(const ValuePosition&, const ValuePosition&) = default;
};

class AnyValue {
public:
    static constexpr std::int32_t EmptyTypeId = 1000;
    static constexpr std::size_t StorageBytes = 32;

    using CopyFunction = void (*)(void* destination, const void* source);
    using HashFunction = std::int64_t (*)(const void* storage);
    using DestroyFunction = void (*)(void* storage);

    // The next id of the process-wide counter.
    static std::int32_t NextTypeId();
    // The id of a payload type, handed out on first use.
    template <class T>
    static std::int32_t typeIdOf() {
        static const std::int32_t id = NextTypeId();
        return id;
    }

    AnyValue() = default;
    // A payload without a destroy function is plain bytes: copied without a
    // call.
    AnyValue(const AnyValue& other)
        : m_typeId(other.m_typeId),
          m_copy(other.m_copy),
          m_hash(other.m_hash),
          m_destroy(other.m_destroy) {
        if (m_destroy == nullptr) {
            std::memcpy(m_storage, other.m_storage, StorageBytes);
        } else {
            m_copy(m_storage, other.m_storage);
        }
    }
    AnyValue& operator=(const AnyValue& other);
    // Moving takes the payload and leaves the source empty.
    AnyValue(AnyValue&& other) noexcept;
    AnyValue& operator=(AnyValue&& other) noexcept;
    ~AnyValue() { reset(); }

    // Exchanges the type ids, the functions and the storage bytes: every
    // payload may be moved by copying its bytes.
    void swap(AnyValue& other) noexcept;
    // Destroys the payload; the value is empty afterwards.
    void reset() {
        if (m_destroy != nullptr) m_destroy(m_storage);
        m_typeId = EmptyTypeId;
        m_copy = nullptr;
        m_hash = nullptr;
        m_destroy = nullptr;
    }

    void assignInt(std::int32_t value);
    void assignLong(std::int64_t value);
    void assignString(std::string_view text);
    void assignPosition(const ValuePosition& position);

    bool empty() const { return m_typeId == EmptyTypeId; }
    std::int32_t typeId() const { return m_typeId; }
    // The payload's hash; 0 for an empty value.
    std::int64_t hash() const { return m_hash != nullptr ? m_hash(m_storage) : 0; }

    // The payload when it is of that type, else null.
    const std::int32_t* intValue() const { return payload<std::int32_t>(); }
    const std::int64_t* longValue() const { return payload<std::int64_t>(); }
    const ValueText* textValue() const { return payload<ValueText>(); }
    const ValuePosition* positionValue() const { return payload<ValuePosition>(); }

private:
    template <class T>
    const T* payload() const {
        return m_typeId == typeIdOf<T>() ? reinterpret_cast<const T*>(m_storage) : nullptr;
    }
    template <class T, class Source>
    void emplace(const Source& source, HashFunction hash);

    std::int32_t m_typeId = EmptyTypeId;
    CopyFunction m_copy = nullptr;
    HashFunction m_hash = nullptr;
    DestroyFunction m_destroy = nullptr;
    alignas(void*) unsigned char m_storage[StorageBytes]{};
};

}  // namespace mrth::tarnwick
