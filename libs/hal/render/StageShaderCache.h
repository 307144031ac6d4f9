#pragma once
// The compiled stages of one kind, shared between programs: entries sorted
// by the FNV-1a hash of the stage text. The hash is only the key: each
// stage keeps its text, a hit compares it, and a different text with the
// same hash gets an entry of its own.
//
// The mutex guards the entry list only; compiles run outside it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hal/render/StageShader.h"

namespace mrth::render {

class StageShaderCache {
public:
    StageShaderCache(StageKind kind, std::size_t reserved);

    struct Lookup {
        bool created = false;  // the caller compiles it
        std::shared_ptr<StageShader> stage;
    };
    // The entry for the text, made (state New) when there is none.
    Lookup GetOrCreate(std::uint32_t hash, const std::string& text);
    // Takes the stage's entry out (a failed compile), if it is there.
    void Remove(std::uint32_t hash, const StageShader* stage);
    // Drops a program's reference; the entry goes with the last one.
    void Release(std::uint32_t hash, std::shared_ptr<StageShader>& reference);

    StageKind Kind() const { return m_kind; }
    std::size_t Size() const;

private:
    struct Entry {
        std::uint32_t hash;
        std::shared_ptr<StageShader> stage;
    };
    std::vector<Entry>::iterator Find(std::uint32_t hash, const StageShader* stage);

    const StageKind m_kind;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace mrth::render
