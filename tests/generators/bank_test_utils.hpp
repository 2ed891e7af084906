/*
 * Reads finished files back and runs executables for the tests that compare them. A failed read is
 * recorded as a gtest expectation rather than thrown, so the helper still returns a value,
 * possibly empty, and the calling test goes on. run_command goes through the shell and uses
 * file_bytes to collect the two output files.
 */
#pragma once
// Helpers for the one-shot bank tests: reading bank files back, comparing
// folders byte for byte and running the command-line tools.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tovra::testing {

struct WavContent {
    SF_INFO info{};
    std::vector<float> samples;  // as libsndfile reads 16-bit PCM: int / 32768
};

inline WavContent read_wav(const std::filesystem::path& p) {
    WavContent w;
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &w.info);
    EXPECT_NE(f, nullptr) << p << ": " << sf_strerror(nullptr);
    // After a failed open the caller gets an empty samples vector, so check its size or the frame
    // count before indexing.
    if (f == nullptr) return w;
    w.samples.resize(static_cast<std::size_t>(w.info.frames * w.info.channels));
    EXPECT_EQ(sf_readf_float(f, w.samples.data(), w.info.frames), w.info.frames);
    sf_close(f);
    return w;
}

inline std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in.good()) << p;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the regular files in a folder, sorted.
inline std::vector<std::string> list_files(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so sorting makes two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

struct CommandResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so close them, add an escaped quote and
            // reopen: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs an executable with arguments, capturing its standard output and error.
inline CommandResult run_command(const std::string& exe, const std::vector<std::string>& args,
                                 const std::filesystem::path& scratch) {
    const auto out_path = scratch / "cmd_stdout.txt";
    const auto err_path = scratch / "cmd_stderr.txt";
    std::string cmd = shell_quote(exe);
    for (const auto& a : args) cmd.append(" ").append(shell_quote(a));
    cmd.append(" >").append(shell_quote(out_path.string()));
    cmd.append(" 2>").append(shell_quote(err_path.string()));
    const int status = std::system(cmd.c_str());
    CommandResult r;
    // std::system returns a wait status, not the exit code itself. A child that did not exit
    // normally gives -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The shell command has ended by now, so both files are complete.
    r.out = file_bytes(out_path);
    r.err = file_bytes(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return r;
}

}  // namespace tovra::testing
