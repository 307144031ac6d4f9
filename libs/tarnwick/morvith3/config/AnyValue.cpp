/*
 * Puts one of four payloads into inline bytes and keeps beside them the functions that copy, hash
 * and destroy it. The assign methods all go through emplace, which picks those functions by
 * payload type. Moves and swaps exchange raw bytes, so ownership of a text's heap block travels
 * with them. Whether the destroy function is null decides if copying and resetting need a call.
 */
#include "tarnwick/morvith3/config/AnyValue.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t FirstTypeId = 1001;

static_assert(sizeof(ValueText) <= AnyValue::StorageBytes);
static_assert(sizeof(ValuePosition) <= AnyValue::StorageBytes);
static_assert(sizeof(std::int64_t) <= AnyValue::StorageBytes);

// Truncated toward zero; values a 64-bit integer cannot hold give 0.
std::int64_t truncated(float value) {
    constexpr float Limit = 9.2233715e18f;  // just below 2^63 as a float
    // The range test comes before the cast, because casting a float that does not fit the integer
    // is undefined behaviour. NaN and the infinities give 0 too.
    if (!std::isfinite(value) || value >= Limit || value <= -Limit) return 0;
    return static_cast<std::int64_t>(value);
}

std::int64_t hashInt(const void* storage) {
    return *static_cast<const std::int32_t*>(storage);
}

std::int64_t hashLong(const void* storage) {
    return *static_cast<const std::int64_t*>(storage);
}

// 32-bit FNV-1 (multiply, then exclusive-or), zero-extended.
std::int64_t hashText(const void* storage) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char c : static_cast<const ValueText*>(storage)->view()) {
        hash *= 16777619u;
        hash ^= static_cast<std::uint8_t>(c);
    }
    return hash;
}

std::int64_t hashPosition(const void* storage) {
    const auto& position = *static_cast<const ValuePosition*>(storage);
    // Just the low two bits of the level count, placed in bits 30 and 31: level 5 gives 1 << 30,
    // the same as level 1.
    const std::int64_t level = static_cast<std::int64_t>(position.level & 3) << 30;
    return level | (truncated(position.x * 73856096.0f) ^ truncated(position.y * 19349652.0f) ^
                    truncated(position.z * 83492792.0f));
}

template <class T>
void copyPayload(void* destination, const void* source) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(destination, source, sizeof(T));
    } else {
        ::new (destination) T(*static_cast<const T*>(source));
    }
}

template <class T>
void destroyPayload(void* storage) {
    static_cast<T*>(storage)->~T();
}

}  // namespace

ValueText::ValueText(std::string_view text) : m_length(text.size()) {
    if (m_length == 0) return;
    m_chars = std::allocator<char>().allocate(m_length);
    std::memcpy(m_chars, text.data(), m_length);
}

ValueText::ValueText(const ValueText& other) : ValueText(other.view()) {}

ValueText::~ValueText() {
    // deallocate must get the size that was allocated, so m_length may not change while the block
    // lives.
    if (m_chars != nullptr) std::allocator<char>().deallocate(m_chars, m_length);
}

std::int32_t AnyValue::NextTypeId() {
    static std::atomic<std::int32_t> s_counter{FirstTypeId};
    // Relaxed order is enough: the number has to be unique, and no other memory is published with
    // it.
    return s_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

AnyValue& AnyValue::operator=(const AnyValue& other) {
    if (this != &other) {
        // Copying may throw, so it happens before this value changes; the old payload then dies
        // with the local.
        AnyValue copy(other);
        swap(copy);
    }
    return *this;
}

AnyValue::AnyValue(AnyValue&& other) noexcept {
    swap(other);
}

AnyValue& AnyValue::operator=(AnyValue&& other) noexcept {
    if (this != &other) {
        // Without the reset the swap would hand the old payload to the source, which has to end up
        // empty.
        reset();
        swap(other);
    }
    return *this;
}

void AnyValue::swap(AnyValue& other) noexcept {
    std::swap(m_typeId, other.m_typeId);
    std::swap(m_copy, other.m_copy);
    std::swap(m_hash, other.m_hash);
    std::swap(m_destroy, other.m_destroy);
    unsigned char bytes[StorageBytes];
    std::memcpy(bytes, m_storage, StorageBytes);
    std::memcpy(m_storage, other.m_storage, StorageBytes);
    std::memcpy(other.m_storage, bytes, StorageBytes);
}

template <class T, class Source>
void AnyValue::emplace(const Source& source, HashFunction hash) {
    // Built aside first: the source may be this value's own payload. Every
    // payload moves by its bytes.
    alignas(void*) unsigned char built[StorageBytes];
    ::new (static_cast<void*>(built)) T(source);
    reset();
    // The local payload is never destroyed: a text's heap block now belongs to m_storage, and
    // destroying both would free it twice.
    std::memcpy(m_storage, built, sizeof(T));
    m_typeId = typeIdOf<T>();
    m_copy = &copyPayload<T>;
    m_hash = hash;
    m_destroy = std::is_trivially_destructible_v<T> ? nullptr : &destroyPayload<T>;
}

void AnyValue::assignInt(std::int32_t value) {
    emplace<std::int32_t>(value, &hashInt);
}

void AnyValue::assignLong(std::int64_t value) {
    emplace<std::int64_t>(value, &hashLong);
}

void AnyValue::assignString(std::string_view text) {
    emplace<ValueText>(text, &hashText);
}

void AnyValue::assignPosition(const ValuePosition& position) {
    emplace<ValuePosition>(position, &hashPosition);
}

}  // namespace mrth::tarnwick
