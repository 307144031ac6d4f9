// The camera's per-cycle trace in follow, free, scripted and shaken modes
// against its golden file (cameratrace FILE rewrites it), and what the
// trace must show whatever the numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cameratrace/CameraTrace.h"

namespace mrth::tarnwick {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(CameraTrace, MatchesItsGolden) {
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/world/camera/tests/golden/cameratrace.txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream golden;
    golden << file.rdbuf();
    const std::vector<std::string> expected = lines(golden.str());
    const std::vector<std::string> actual = lines(test::cameraTrace());
    // Line by line, so that a change names its first cycle.
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(CameraTrace, RunsTheSameTwice) {
    EXPECT_EQ(test::cameraTrace(), test::cameraTrace());
}

}  // namespace
}  // namespace mrth::tarnwick
