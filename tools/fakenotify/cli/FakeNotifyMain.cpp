// fakenotify: serves org.freedesktop.Notifications on the session bus
// (DBUS_SESSION_BUS_ADDRESS), prints each notification it gets, and sends the
// service's signals on command, read from standard input:
//   close ID REASON   NotificationClosed (1 expired, 2 dismissed, 3 closed)
//   action ID KEY     ActionInvoked ("default" for a click on the body)
//   quit

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "fakenotify/FakeNotificationService.h"

namespace {

void Print(const mrth::test::ReceivedNotification& notification) {
    std::ostringstream line;
    line << "notify id=" << notification.id << " app=\"" << notification.appName << "\" summary=\""
         << notification.summary << "\" body=\"" << notification.body
         << "\" timeout=" << notification.expireTimeout << " actions=[";
    for (std::size_t i = 0; i < notification.actions.size(); ++i) {
        line << (i == 0 ? "" : ",") << '"' << notification.actions[i] << '"';
    }
    line << "] hints={";
    bool first = true;
    for (const auto& [key, value] : notification.hints) {
        line << (first ? "" : ",") << key << '=' << value;
        first = false;
    }
    line << "}\n";
    std::fputs(line.str().c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    mrth::test::FakeNotificationService::Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markup") == 0) {
            options.bodyMarkup = true;
        } else {
            std::fprintf(stderr, "usage: %s [--markup]\n", argv[0]);
            return 2;
        }
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        std::fputs("fakenotify: DBUS_SESSION_BUS_ADDRESS is not set\n", stderr);
        return 1;
    }
    options.onNotification = Print;
    std::string error;
    const auto service = mrth::test::FakeNotificationService::Start(address, options, error);
    if (!service) {
        std::fprintf(stderr, "fakenotify: %s\n", error.c_str());
        return 1;
    }
    std::fputs("fakenotify: serving\n", stdout);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::uint32_t id = 0;
        words >> command;
        if (command == "quit") break;
        if (command == "close" && words >> id) {
            std::uint32_t reason = 0;
            if (words >> reason) service->EmitClosed(id, reason);
        } else if (command == "action" && words >> id) {
            std::string key;
            if (words >> key) service->EmitActionInvoked(id, key);
        } else if (!command.empty()) {
            std::fputs("fakenotify: close ID REASON | action ID KEY | quit\n", stderr);
        }
    }
    return 0;
}
