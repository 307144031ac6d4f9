/*
 * Finds threads by name prefix, in this process through the os layer and in another one through
 * /proc. The wait repeats the lookup for this process until no name matches or the limit passes.
 */
#include "testsupport/ProcessThreads.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/OsThread.h"
#include "testsupport/WaitUntil.h"

namespace mrth::test {

bool AnyThreadNamed(std::string_view namePrefix) {
    std::vector<std::uint64_t> ids(256);
    for (;;) {
        const std::size_t count = os::ListProcessThreads(ids.data(), ids.size());
        // A full buffer may have cut the list short, so only a count below its size is trusted:
        // 255 ids fit in 256, while 256 lead to another listing with room for 512.
        if (count < ids.size()) {
            ids.resize(count);
            break;
        }
        ids.resize(ids.size() * 2);
    }
    char name[os::MaxOsThreadNameChars + 1];
    for (const std::uint64_t id : ids) {
        if (os::ThreadOsName(id, name, sizeof name) &&
            std::string_view(name).starts_with(namePrefix)) {
            return true;
        }
    }
    return false;
}

bool AnyThreadNamed(long processId, std::string_view namePrefix) {
    // The kernel's record of each thread: /proc/PID/task/TID/comm holds its
    // OS name and a line end.
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(processId) + "/task";
    // With an error code given, a process that is gone yields an empty range instead of an
    // exception, and the answer is false.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread may end between the listing and this read; its line then cannot be read and the
        // search goes on.
        if (std::getline(comm, name) && std::string_view(name).starts_with(namePrefix)) return true;
    }
    return false;
}

bool WaitForThreadsToEnd(std::string_view namePrefix, std::chrono::milliseconds limit) {
    return WaitUntil(
        limit, [namePrefix] { return !AnyThreadNamed(namePrefix); }, std::chrono::milliseconds(1));
}

}  // namespace mrth::test
