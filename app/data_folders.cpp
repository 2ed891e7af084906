/*
 * Turns the build type into a set of bank folders and makes sure their root exists.
 * prepare_data_folders() gathers the one input this build needs, passes it to
 * resolve_data_folders(), which creates nothing on disk, and then creates the root.
 */
#include "app/data_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tovra {

bool is_packaged_build() {
#ifdef TOVRA_PACKAGED
    return true;
#else
    return false;
#endif
}

DataFolders resolve_data_folders(bool packaged, const std::optional<fs::path>& home, const fs::path& launcher_dir) {
    DataFolders f;
    if (packaged) {
        if (!home) throw std::runtime_error("cannot determine the home folder");
        f.script_dir = *home / "Library" / "Application Support" / "Tovra";
    } else {
        // weakly_canonical: the launcher's folder exists, but a test may name one that does not yet.
        f.script_dir = fs::weakly_canonical(fs::absolute(launcher_dir));
    }
    // The bank folders are only named here; prepare_data_folders() creates their root, not them.
    f.sample_folder = f.script_dir / "out";
    f.skip_folder = f.script_dir / "skip_out";
    f.micro_folder = f.script_dir / "micro_out";
    return f;
}

std::optional<fs::path> home_folder() {
    if (const char* h = std::getenv("HOME"); h != nullptr) return fs::path(h);
    // getpwuid returns storage a later call may overwrite, so the path copies the text at once.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return fs::path(pw->pw_dir);
    return std::nullopt;
}

// On Linux this link leads to the running binary, so starting through a symlink still gives the
// real folder.
fs::path executable_dir() { return fs::canonical("/proc/self/exe").parent_path(); }

DataFolders prepare_data_folders() {
    const bool packaged = is_packaged_build();
    DataFolders f = resolve_data_folders(packaged, packaged ? home_folder() : std::nullopt,
                                         packaged ? fs::path() : executable_dir());
    // A root that already exists is no error.
    fs::create_directories(f.script_dir);
    return f;
}

}  // namespace tovra
