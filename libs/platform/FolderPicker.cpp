#include "platform/FolderPicker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "platform/os/OsChildProcess.h"

namespace mrth {
namespace {

constexpr const char* ThreadName = "Folder Browser thread";
// Far beyond any path; a helper printing more is not answering with a folder.
constexpr std::size_t MaxAnswerBytes = 64 * 1024;

std::atomic<std::uint64_t> s_ownerWindow{0};

std::vector<std::vector<std::string>> DialogCommands(std::uint64_t owner) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--directory"};
    std::vector<std::string> kdialog = {"kdialog", "--getexistingdirectory"};
    if (owner != 0) {
        zenity.push_back("--attach=" + std::to_string(owner));
        kdialog.push_back("--attach");
        kdialog.push_back(std::to_string(owner));
    }
    return {zenity, kdialog};
}

// The chosen folder; empty when no helper could start, the user cancelled
// (a non-zero exit) or the answer was unusable.
std::string AskForFolder(std::uint64_t owner) {
    for (const std::vector<std::string>& command : DialogCommands(owner)) {
        os::ChildOutput result;
        if (os::RunCapturingOutput(command, MaxAnswerBytes, result) == os::ChildRun::NotStarted) {
            continue;
        }
        return FolderPicker::FolderOfAnswer(std::move(result.output), result.exitCode,
                                            result.truncated);
    }
    return {};
}

}  // namespace

std::shared_ptr<FolderPick> FolderPicker::Start() {
    auto pick = std::make_shared<FolderPick>();
    std::mutex lock;
    std::condition_variable startedSignal;
    bool started = false;
    const std::uint64_t owner = s_ownerWindow.load(std::memory_order_acquire);

    // Detached, as the pick may outlive its caller; still prepared like our
    // own threads, so a crash on it is reported.
    std::thread picker([pick, owner, &lock, &startedSignal, &started] {
        EnterThread(ThreadName);
        {
            const std::lock_guard guard(lock);
            started = true;
            startedSignal.notify_one();
        }
        pick->Finish(AskForFolder(owner));
    });
    {
        std::unique_lock guard(lock);
        startedSignal.wait(guard, [&started] { return started; });
    }
    picker.detach();
    return pick;
}

std::string FolderPicker::FolderOfAnswer(std::string output, int exitCode, bool truncated) {
    if (exitCode != 0 || truncated) return {};
    if (!output.empty() && output.back() == '\n') output.pop_back();
    // A NUL cannot be part of a path.
    if (output.find('\0') != std::string::npos) return {};
    return output;
}

void FolderPicker::SetOwnerWindow(std::uint64_t windowId) {
    s_ownerWindow.store(windowId, std::memory_order_release);
}

}  // namespace mrth
