#pragma once
// Where Tovra keeps its sample banks: beside the launcher in a development
// build, or under the user's Library/Application Support/Tovra when packaged.

#include <filesystem>
#include <optional>

namespace tovra {

struct DataFolders {
    std::filesystem::path script_dir;     // root of the sample folders
    std::filesystem::path sample_folder;  // "out": the tonal bank and .archetypes.json
    std::filesystem::path skip_folder;    // "skip_out": the CD-skip bank
    std::filesystem::path micro_folder;   // "micro_out": the micro-sound bank
};

// True when built as the packaged application (the TOVRA_PACKAGED option).
bool is_packaged_build();

// The pure folder rule. `home` is needed only when packaged (throws
// std::runtime_error if absent then); `launcher_dir` is made absolute with
// symbolic links resolved otherwise.
DataFolders resolve_data_folders(bool packaged, const std::optional<std::filesystem::path>& home,
                                 const std::filesystem::path& launcher_dir);

// The HOME variable when set, else the user database's entry; nullopt if neither.
std::optional<std::filesystem::path> home_folder();

// The folder holding the running executable, canonical.
std::filesystem::path executable_dir();

// Resolves the folders for this build and creates the root data folder with any
// missing parents. Throws std::filesystem::filesystem_error or
// std::runtime_error when the folder cannot be determined or created.
DataFolders prepare_data_folders();

}  // namespace tovra
