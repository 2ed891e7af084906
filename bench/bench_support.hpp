#pragma once
// What the benchmarks share: an audio output that never runs (a benchmark
// renders blocks itself, or none at all) and data folders in a temporary
// folder that go when the program ends.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/audio_output.hpp"
#include "app/data_folders.hpp"

namespace tovra::bench {

class NoOutput final : public AudioOutput {
    class Stream final : public OutputStream {
        void start() override {}
        void stop() override {}
        void abort() override {}
        void close() override {}
    };

public:
    std::vector<OutputDevice> devices() const override { return {}; }
    std::unique_ptr<OutputStream> open(std::optional<int>, std::shared_ptr<BlockSource>) override {
        return std::make_unique<Stream>();
    }
};

// The three sample folders, empty, under a temporary folder named after the
// benchmark; removed with this object.
class TempDataFolders {
public:
    explicit TempDataFolders(const std::string& name) {
        f_.script_dir = std::filesystem::temp_directory_path() / ("tovra_bench_" + name + "_" + std::to_string(::getpid()));
        f_.sample_folder = f_.script_dir / "out";
        f_.skip_folder = f_.script_dir / "skip_out";
        f_.micro_folder = f_.script_dir / "micro_out";
        for (const auto& d : {f_.sample_folder, f_.skip_folder, f_.micro_folder}) std::filesystem::create_directories(d);
    }
    ~TempDataFolders() {
        std::error_code ec;
        std::filesystem::remove_all(f_.script_dir, ec);
    }
    TempDataFolders(const TempDataFolders&) = delete;
    TempDataFolders& operator=(const TempDataFolders&) = delete;
    const DataFolders& folders() const noexcept { return f_; }

private:
    DataFolders f_;
};

}  // namespace tovra::bench
