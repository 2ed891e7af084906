#pragma once
// A file written under a temporary name in its own folder and renamed over its
// final name only once it is complete. Readers never see a partial file; a
// write that fails leaves nothing behind; and a symbolic link that stands at
// the final name is replaced, never followed, so nothing outside the folder is
// ever written.

#include <filesystem>
#include <string_view>

namespace tovra::gen {

class ReplacingFile {
public:
    // Creates a new, empty temporary file beside `path` (".<name>.<pid>-<n>.part",
    // a name no other writer shares, never following a link). Throws
    // std::system_error when it cannot be created.
    explicit ReplacingFile(std::filesystem::path path);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    // True for a name of the form the temporary files take,
    // ".<name>.<pid>-<n>.part" (name not empty, pid and n decimal digits): what
    // a writer killed before its commit leaves behind.
    static bool is_temporary_name(std::string_view name);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file's descriptor, open for reading and writing.
    int fd() const noexcept { return fd_; }
    const std::filesystem::path& temp_path() const noexcept { return temp_; }
    const std::filesystem::path& path() const noexcept { return path_; }

    // Writes all of `bytes` at the current offset; throws std::system_error.
    void write(std::string_view bytes);
    // Closes the file and renames it over `path`. On failure the temporary file
    // is removed and std::system_error thrown; `path` is left as it was.
    void commit();

private:
    std::filesystem::path path_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace tovra::gen
