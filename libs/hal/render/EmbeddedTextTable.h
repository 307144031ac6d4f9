#pragma once
// A table of embedded text files, generated at build time by tools/shaderembed:
// for each id the base64 of the file's name and the base64 of one zlib
// stream of its bytes. Ids follow the byte order of the names.

#include <cstddef>
#include <cstdint>

namespace mrth::render {

struct EmbeddedTextTable {
    const char* const* names;
    const char* const* contents;
    std::size_t count;

    // Both lookups answer "ResourceNotFound" for an id outside the table.
    const char* Name(std::int32_t id) const { return Contains(id) ? names[id] : NotFound; }
    const char* Content(std::int32_t id) const { return Contains(id) ? contents[id] : NotFound; }
    bool Contains(std::int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < count; }

    static constexpr const char* NotFound = "ResourceNotFound";
};

// The shader library and the client store, generated from
// shaders/library and shaders/client.
const EmbeddedTextTable& ShaderLibraryTable();
const EmbeddedTextTable& ClientShaderTable();

}  // namespace mrth::render
