#pragma once
// The sample world's source data files (tools/sampleworld/data), built into
// the library so that its programs run from any folder.

#include <string_view>

namespace mrth::test {

// The file's text by its path in the folder ("scripts/chat_submit.asm");
// empty when the folder holds no such file.
[[nodiscard]] std::string_view SampleWorldDataFile(std::string_view name);

}  // namespace mrth::test
