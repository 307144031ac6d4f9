#pragma once
// What one desktop notification shows. Built by the caller; texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth {

enum class ToastAudio : std::int32_t { Default = 0, Silent = 1, Loop = 2 };
enum class ToastDuration : std::int32_t { Default = 0, Short = 1, Long = 2 };

struct ToastTemplate {
    std::vector<std::string> texts;    // one per text line of the template
    std::vector<std::string> actions;  // one button label each
    std::string imagePath;
    std::string audioPath;
    std::string attribution;
    std::int64_t expiration = 0;  // milliseconds after showing; 0 or less: none
    ToastAudio audio = ToastAudio::Default;
    // 0 to 3: image and text templates; 4 to 7: text only.
    std::int32_t templateType = 0;
    ToastDuration duration = ToastDuration::Default;
};

}  // namespace mrth
