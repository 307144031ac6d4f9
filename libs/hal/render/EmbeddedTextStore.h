#pragma once
// The text cache over an embedded table: each file decoded on its first
// request, its include directives expanded from the same table, and the
// expanded text kept for the life of the store. The shader library and the
// client shader store are two of these over their own tables.
//
// Any thread may ask. A slot is filled once, under the store's mutex; the
// first text published wins and every caller gets that one pointer, which
// never moves or changes while the store lives. Expansion runs outside the
// lock, so includes resolve through the same public path.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hal/render/EmbeddedTextTable.h"

namespace mrth::render {

class EmbeddedTextStore {
public:
    // Expansions made in one file before the rest of its directives are
    // left as they are.
    static constexpr std::int32_t MaxExpansions = 100;

    // table must outlive the store (the generated tables are static).
    explicit EmbeddedTextStore(const EmbeddedTextTable& table);
    ~EmbeddedTextStore();
    EmbeddedTextStore(const EmbeddedTextStore&) = delete;
    EmbeddedTextStore& operator=(const EmbeddedTextStore&) = delete;

    // The expanded text of id. A file that fails to decode, or is empty,
    // gives "" and is not remembered: it is decoded again on the next
    // request. An id outside the table gives "".
    const char* GetSource(std::int32_t id);

    // The file's name, decoded (the stored form when it does not decode);
    // empty for an id outside the table.
    std::string_view Name(std::int32_t id) const;
    // The first id whose name is exactly name, or -1.
    std::int32_t FindName(std::string_view name) const;

    const EmbeddedTextTable& Table() const { return m_table; }
    std::size_t Count() const { return m_table.count; }
    // Files decoded so far (every decode counts, kept or not).
    std::uint64_t DecodeCount() const { return m_decodes.load(std::memory_order_relaxed); }

private:
    std::string Expand(std::int32_t id);

    const EmbeddedTextTable& m_table;
    std::vector<std::string> m_names;
    // The published text of each slot; null while the slot is empty.
    std::unique_ptr<std::atomic<const char*>[]> m_published;
    std::mutex m_lock;  // guards m_texts and publishing
    std::vector<std::unique_ptr<const std::string>> m_texts;
    std::atomic<std::uint64_t> m_decodes{0};
};

}  // namespace mrth::render
