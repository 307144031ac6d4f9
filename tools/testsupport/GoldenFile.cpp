/*
 * Reads a golden text back from disk even right after rewriting it, so a test compares with what
 * the file holds.
 */
#include "testsupport/GoldenFile.h"

#include <cstdlib>

#include "testsupport/FileBytes.h"

namespace mrth::test {

std::string GoldenText(const std::string& path, const std::string& actual) {
    if (const char* update = std::getenv("MRTH_UPDATE_GOLDEN"); update && *update == '1') {
        WriteFileText(path, actual);
    }
    return ReadFileText(path);
}

}  // namespace mrth::test
