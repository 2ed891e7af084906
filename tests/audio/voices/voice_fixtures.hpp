#pragma once
// Helpers shared by the voice and master-processor tests.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/rng.hpp"

namespace tovra::testing {

// How many uniform draws took `before` to `after`, or -1 if none up to `limit` does.
inline int draws_between(Rng before, Rng after, int limit = 32) {
    for (int n = 0; n <= limit; ++n) {
        if (before.engine() == after.engine()) return n;
        before.uniform();
    }
    return -1;
}

// `frames` stereo frames of uniform noise in -0.9..0.9, the same for a seed.
inline std::vector<float> noise_block(std::size_t frames, std::uint64_t seed) {
    Rng rng(seed);
    std::vector<float> v(frames * 2);
    for (float& s : v) s = static_cast<float>(rng.uniform(-0.9, 0.9));
    return v;
}

// Splits standard-output text into lines.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

struct ChildRun {
    int exit_code;
    std::string output;  // the child's standard output
};

// Makes `folder` unreadable (mode 000) and runs `body` in a child process that
// cannot read it: a root test run drops to the unprivileged user "nobody"
// first, since root lists any folder. The child's exit code is body's result.
// Returns nullopt when the folder stays listable all the same (the caller then
// skips). The folder's mode is restored afterwards.
inline std::optional<ChildRun> run_with_unlistable_folder(const std::filesystem::path& folder,
                                                          const std::function<int()>& body) {
    constexpr int kStillListable = 77;
    ::chmod(folder.c_str(), 0);
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        if (::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(kStillListable);
            }
        }
        const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (probe >= 0) ::_exit(kStillListable);
        const int code = body();
        std::cout.flush();
        std::fflush(stdout);
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string output;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(folder.c_str(), 0755);
    if (!WIFEXITED(status)) return ChildRun{-1, output};
    if (WEXITSTATUS(status) == kStillListable) return std::nullopt;
    return ChildRun{WEXITSTATUS(status), output};
}

}  // namespace tovra::testing
