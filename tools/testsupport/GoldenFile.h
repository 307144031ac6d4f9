#pragma once
// Golden texts of tests, kept in the source tree. MRTH_UPDATE_GOLDEN=1 in
// the environment rewrites the file with the text given, for reviewing a
// deliberate change in the diff.

#include <string>

namespace mrth::test {

// The golden file's text (after rewriting it when asked); empty when it
// cannot be read.
std::string GoldenText(const std::string& path, const std::string& actual);

}  // namespace mrth::test
