#pragma once
// Sound files this process has just written, held in memory as the Samples
// that reading them back gives, so that a voice loading its folder right after
// (the engine's CD-skip and micro-sound voices, built just after the start has
// written their banks) takes them without reading the files again.
//
// Each Sample is kept with the identity its file had right after the write
// (device, inode, size, modification and status-change times) and handed out
// at most once, and only while the file at that path still has that identity:
// a file replaced, rewritten or removed since is read from disk as usual. What
// a kept Sample holds is exactly what load_sample_as_is gives for the file, so
// a voice cannot tell the two ways apart.
//
// The launcher owns one set: the start keeps the one-shot banks in it and the
// engine's voices take them from it. Thread-safe: the banks keep their files
// from their own threads.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "audio/sample.hpp"

namespace tovra {

class FreshSounds {
public:
    // Keeps `sample`, the file at `path` as read at its own rate `rate`. The
    // file is looked at now; one that cannot be looked at is not kept.
    void keep(const std::filesystem::path& path, int rate, Sample sample);

    // The Sample kept for `path`, taken out of the set, when the file there is
    // still the one written and a load at `to_rate` (0: the file's own rate)
    // gives the file's own samples; otherwise nothing, and the caller reads the
    // file.
    std::optional<Sample> take(const std::filesystem::path& path, int to_rate);

    // Drops everything kept.
    void clear();

    // Number of Samples kept and not yet taken.
    std::size_t size() const;

private:
    struct Identity {
        dev_t dev{};
        ino_t ino{};
        off_t size{};
        timespec mtime{};
        timespec ctime{};
    };
    struct Entry {
        Identity id;
        int rate;
        Sample sample;
    };
    static std::optional<Identity> identity_of(const std::filesystem::path& path);
    static bool same(const Identity& a, const Identity& b) noexcept;

    mutable std::mutex mutex_;
    std::map<std::pair<dev_t, ino_t>, Entry> entries_;
};

}  // namespace tovra
