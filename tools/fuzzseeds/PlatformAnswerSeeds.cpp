// Seeds of fuzz_platform_answers (selectors in PlatformAnswersFuzzer.cpp):
// the action keys a toast is built with, dialog answers, and shortcut files
// as the platform layer writes them, for the program's id and another, and
// files it must not take for shortcuts.
#include "fuzzseeds/SeedSet.h"
#include "platform/DesktopShortcut.h"
#include "platform/ToastRequest.h"

namespace mrth::test {

SeedSet PlatformAnswerSeeds() {
    constexpr std::uint8_t ActionKeys = 0;
    constexpr std::uint8_t FolderAnswers = 1;
    constexpr std::uint8_t Shortcuts = 2;
    SeedSet seeds;
    for (const std::int32_t index : {0, 1, 2, 2147483647})
        seeds.Add(ActionKeys, ToastRequest::ActionKey(index));
    for (const std::string_view key : {ToastRequest::DefaultAction, std::string_view("2147483648"),
                                       std::string_view("-1"), std::string_view("1x")}) {
        seeds.Add(ActionKeys, key);
    }
    for (const std::string_view answer :
         {std::string_view("/home/ann/Pictures\n"), std::string_view("/srv/shared"),
          std::string_view("\n"), std::string_view("/a\0b\n", 5)}) {
        seeds.Add(FolderAnswers, answer);
    }
    const std::string program = "/opt/vethra/bin/vethraclient";
    for (const std::string_view id :
         {std::string_view("com.morvith.vethraclient"), std::string_view("an.old\\id")}) {
        seeds.Add(Shortcuts, DesktopShortcut::Contents("Vethra Valdrenn", id, program));
    }
    seeds.Add(Shortcuts, std::string_view("[Desktop Entry]\r\nName=x\r\n[Other]\r\n"
                                          "StartupWMClass=com.morvith.vethraclient\r\n"));
    seeds.Add(Shortcuts, std::string_view("Name=no group\nStartupWMClass=x\n"));
    return seeds;
}

}  // namespace mrth::test
