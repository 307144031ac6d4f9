#pragma once
// Functions by name, kept sorted by name compared byte by byte: the
// console's command map. A function takes the argument list of a command
// line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mrth {

class NamedFunctionMap {
public:
    using Arguments = std::vector<std::string>;
    using Function = std::function<void(const Arguments&)>;

    struct Entry {
        std::string name;
        // Empty for a name inserted without one.
        Function function;
    };

    // The entry of the name, inserted at its sorted place with an empty
    // function when there is none. The reference lasts until the next insert.
    Entry& FindOrInsert(std::string_view name);
    // The entry whose name equals the given one exactly, or null.
    const Entry* Find(std::string_view name) const;
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    // In name order.
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

}  // namespace mrth
