#pragma once
// A temporary folder for one test, named after it and removed with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

namespace tovra::testing {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> made{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "tovra_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                           std::to_string(::getpid()) + "_" + std::to_string(made++);
        // A parameterised test is named "Rows/Suite" "Case/0": one folder all the same.
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tovra::testing
