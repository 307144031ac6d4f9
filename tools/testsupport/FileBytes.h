#pragma once
// Whole-file reads and writes for tests that set up or inspect files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::test {

// The file's bytes; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Replaces the file with the bytes, making its folder first.
void WriteFileText(const std::string& path, std::string_view bytes);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace mrth::test
