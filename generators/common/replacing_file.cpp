#include "generators/common/replacing_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace tovra::gen {
namespace {

// Numbers the temporary files of this process; with the process id it makes a
// name that no other writer, thread or process, uses at the same time.
std::atomic<unsigned long> g_next_temp{0};

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void throw_errno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

ReplacingFile::ReplacingFile(fs::path path) : path_(std::move(path)) {
    const std::string name = path_.filename().string();
    // O_EXCL with O_NOFOLLOW: a name that exists already, as a file or as a
    // link, is never opened; the next number is tried instead.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temp_ = path_.parent_path() /
                ("." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(g_next_temp++) + ".part");
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) throw_errno(errno, "cannot create a file beside " + path_.string());
    }
    throw_errno(EEXIST, "cannot create a file beside " + path_.string());
}

bool ReplacingFile::is_temporary_name(std::string_view name) {
    // A dot, a name of at least one character, a dot, two runs of digits
    // joined by a dash, ".part": the name the constructor makes.
    constexpr std::string_view kPart = ".part";
    if (!name.starts_with('.') || !name.ends_with(kPart)) return false;
    name.remove_prefix(1);
    name.remove_suffix(kPart.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view tag = name.substr(dot + 1);
    const std::size_t dash = tag.find('-');
    return dash != std::string_view::npos && all_digits(tag.substr(0, dash)) && all_digits(tag.substr(dash + 1));
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void ReplacingFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno, "write failed for " + path_.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReplacingFile::commit() {
    const int fd = fd_;
    fd_ = -1;
    // A file system may report a failed write only when the file is closed.
    if (::close(fd) != 0) throw_errno(errno, "write failed for " + path_.string());
    // rename() replaces whatever stands at the final name, a link included,
    // without following it.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) throw_errno(errno, "cannot replace " + path_.string());
    committed_ = true;
}

}  // namespace tovra::gen
