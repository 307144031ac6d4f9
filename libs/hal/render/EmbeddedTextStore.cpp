#include "hal/render/EmbeddedTextStore.h"

#include <cstring>

#include "core/Base64.h"
#include "core/Base64Codec.h"
#include "hal/render/EmbeddedText.h"

namespace mrth::render {
namespace {

constexpr std::string_view IncludeDirective = "#include";

// A stored name decodes with trailing zero bytes from its padding; the name
// is what comes before the first of them.
std::string DecodeName(const char* stored) {
    std::string name;
    if (!Base64::Decode(Base64Codec::Instance(), name, stored, stored + std::strlen(stored))) {
        return stored;
    }
    name.resize(std::strlen(name.c_str()));
    return name;
}

}  // namespace

EmbeddedTextStore::EmbeddedTextStore(const EmbeddedTextTable& table)
    : m_table(table),
      m_published(std::make_unique<std::atomic<const char*>[]>(table.count)),
      m_texts(table.count) {
    m_names.reserve(table.count);
    for (std::size_t id = 0; id < table.count; ++id) {
        m_names.push_back(DecodeName(table.names[id]));
        m_published[id].store(nullptr, std::memory_order_relaxed);
    }
}

EmbeddedTextStore::~EmbeddedTextStore() = default;

std::string_view EmbeddedTextStore::Name(std::int32_t id) const {
    return m_table.Contains(id) ? std::string_view(m_names[static_cast<std::size_t>(id)])
                                : std::string_view();
}

std::int32_t EmbeddedTextStore::FindName(std::string_view name) const {
    for (std::size_t id = 0; id < m_names.size(); ++id) {
        if (m_names[id] == name) return static_cast<std::int32_t>(id);
    }
    return -1;
}

const char* EmbeddedTextStore::GetSource(std::int32_t id) {
    if (!m_table.Contains(id)) return "";
    std::atomic<const char*>& slot = m_published[static_cast<std::size_t>(id)];
    if (const char* const text = slot.load(std::memory_order_acquire)) return text;

    std::string expanded = Expand(id);
    if (expanded.empty()) return "";

    const std::lock_guard lock(m_lock);
    if (const char* const text = slot.load(std::memory_order_relaxed)) return text;
    auto& owned = m_texts[static_cast<std::size_t>(id)];
    owned = std::make_unique<const std::string>(std::move(expanded));
    slot.store(owned->c_str(), std::memory_order_release);
    return owned->c_str();
}

std::string EmbeddedTextStore::Expand(std::int32_t id) {
    std::string text = DecodeEmbeddedText(m_table.Content(id));
    m_decodes.fetch_add(1, std::memory_order_relaxed);

    std::size_t position = 0;
    for (std::int32_t expansions = 0; expansions < MaxExpansions; ++expansions) {
        const std::size_t directive = text.find(IncludeDirective, position);
        if (directive == std::string::npos) break;
        const std::size_t open = text.find('"', directive + IncludeDirective.size());
        if (open == std::string::npos) break;  // no name: nothing can match
        // A name without its closing quote runs to the end of the text.
        const std::size_t close = text.find('"', open + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close + 1;
        const std::size_t nameEnd = close == std::string::npos ? text.size() : close;
        const std::int32_t included =
            FindName(std::string_view(text).substr(open + 1, nameEnd - open - 1));
        // An unknown name ends this file's expansion: it and every later
        // directive stay for the compiler to report.
        if (included < 0) break;
        text.replace(directive, end - directive, GetSource(included));
        // Continue at the start of the inserted text. It is already expanded,
        // so a directive found in it is one its own file could not resolve.
        position = directive;
    }
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace mrth::render
