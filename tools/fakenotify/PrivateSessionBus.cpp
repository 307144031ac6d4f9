#include "fakenotify/PrivateSessionBus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

namespace mrth::test {
namespace {

// A session bus that owns names for anyone and activates nothing, so no
// service installed on the machine can answer in place of the test's.
std::string ConfigFor(const std::string& folder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" +
           folder +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') return line;
        line += c;
    }
}

}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::Start(std::string& error) {
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus());
    const std::string configPath = bus->m_folder / "bus.conf";
    {
        std::ofstream config(configPath);
        config << ConfigFor(bus->m_folder.Path());
        if (!config) {
            error = "cannot write " + configPath;
            return nullptr;
        }
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return nullptr;
    }
    std::vector<std::string> argv = {"dbus-daemon", "--config-file=" + configPath, "--nofork",
                                     "--nopidfile", "--print-address=1"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    bus->m_daemon = ::fork();
    if (bus->m_daemon == 0) {
        // The daemon goes with the test, even when the test dies first.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (::dup2(out[1], 1) < 0 || quiet < 0 || ::dup2(quiet, 2) < 0) ::_exit(127);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (bus->m_daemon < 0) {
        ::close(out[0]);
        error = "fork failed";
        return nullptr;
    }
    bus->m_address = ReadLine(out[0]);
    ::close(out[0]);
    if (bus->m_address.empty()) {
        error = "dbus-daemon printed no address (is the dbus-daemon package installed?)";
        return nullptr;
    }
    return bus;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (m_daemon <= 0) return;
    ::kill(m_daemon, SIGTERM);
    int status = 0;
    while (::waitpid(m_daemon, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace mrth::test
