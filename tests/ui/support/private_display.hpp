#pragma once
// A virtual display of the test's own: a test that reads back pixels must not
// share the screen with the windows of other tests running at the same time
// (they open at the same place, and a covered window has no pixels of its
// own to read). Starts Xvfb on a free display number, which the server picks
// and reports once it is ready, and points DISPLAY at it until the object
// goes.
//
// Tk keeps its connection to a display until the process ends and finds it
// again by the display's name; a later server may get the same name, so a
// test program that starts Tk makes one of these and keeps it for all its
// tests.
//
// A server resets when its last client leaves, and the reset drops the root
// window's properties: a test that sets one (such as RESOURCE_MANAGER) with a
// connection of its own, closes it and then starts the program asks for a
// server that never resets.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tovra::testing {

class PrivateDisplay {
public:
    enum class Reset { WhenLastClientLeaves, Never };

    explicit PrivateDisplay(const std::string& screen = "1280x800x24", Reset reset = Reset::WhenLastClientLeaves) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // The write end goes to the server, without close-on-exec.
        const int writer = ::fcntl(fds[1], F_DUPFD, 3);
        ::close(fds[1]);
        if (writer < 0) {
            ::close(fds[0]);
            throw std::runtime_error("dup failed");
        }
        const std::string fd_text = std::to_string(writer);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp"};
        if (reset == Reset::Never) args.emplace_back("-noreset");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(writer);
        if (rc != 0) {
            ::close(fds[0]);
            pid_ = -1;
            throw std::runtime_error("could not start Xvfb (scripts/deps installs it)");
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.empty() || number.back() != '\n') {
            if (::poll(&p, 1, 20000) <= 0) break;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        ::close(fds[0]);
        if (number.size() < 2 || number.back() != '\n') {
            stop();
            throw std::runtime_error("Xvfb did not report its display");
        }
        number.pop_back();
        name_ = ":" + number;
        if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
        ::setenv("DISPLAY", name_.c_str(), 1);
    }
    ~PrivateDisplay() {
        if (old_display_)
            ::setenv("DISPLAY", old_display_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        stop();
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const noexcept { return name_; }

private:
    void stop() noexcept {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::optional<std::string> old_display_;
};

}  // namespace tovra::testing
