// Every picture the README shows (a Markdown image, ![text](path)) is a
// file of the repository that decodes as a PNG image.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "screenpicture/ScreenPicture.h"
#include "testsupport/FileBytes.h"

namespace mrth::test {
namespace {

TEST(ReadmePictures, EveryPictureTheReadmeShowsIsThereAndDecodes) {
    const std::string root = MRTH_SOURCE_DIR;
    const std::string readme = ReadFileText(root + "/README.md");
    ASSERT_FALSE(readme.empty()) << "no README.md";
    const std::regex image(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), image);
         it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1].str());
    }
    EXPECT_FALSE(paths.empty()) << "the README shows no picture";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(path.find("://"), std::string::npos) << "a picture from outside the repository";
        EXPECT_NE(path.front(), '/');
        ScreenImage picture;
        std::string error;
        EXPECT_TRUE(ReadScreenPng(root + "/" + path, picture, error)) << error;
    }
}

}  // namespace
}  // namespace mrth::test
