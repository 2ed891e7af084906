/*
 * Stores sounds by device and inode, so a path serves only to find the file. keep() files a Sample
 * under the identity the file has at that moment, and take() moves it out once a second look
 * matches. The mutex guards the map alone: the stat calls run outside it.
 */
#include "audio/fresh_sounds.hpp"

#include <sys/stat.h>

namespace tovra {

std::optional<FreshSounds::Identity> FreshSounds::identity_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FreshSounds::same(const Identity& a, const Identity& b) noexcept {
    const auto eq = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && eq(a.mtime, b.mtime) && eq(a.ctime, b.ctime);
}

void FreshSounds::keep(const std::filesystem::path& path, int rate, Sample sample) {
    const std::optional<Identity> id = identity_of(path);
    if (!id) return;
    std::lock_guard lock(mutex_);
    // A second keep for the same inode replaces the older entry.
    entries_.insert_or_assign({id->dev, id->ino}, Entry{*id, rate, std::move(sample)});
}

std::optional<Sample> FreshSounds::take(const std::filesystem::path& path, int to_rate) {
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) return std::nullopt;  // the usual case after the start: no look at the file
    }
    const std::optional<Identity> id = identity_of(path);
    if (!id) return std::nullopt;
    // The lock was dropped for the stat, so another thread may have changed the map since the
    // empty check.
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({id->dev, id->ino});
    if (it == entries_.end()) return std::nullopt;
    if (!same(it->second.id, *id)) {
        entries_.erase(it);  // the file changed since it was written: never good again
        return std::nullopt;
    }
    // A rate mismatch leaves the entry for a later caller, unlike a changed file.
    if (to_rate != 0 && to_rate != it->second.rate) return std::nullopt;
    Sample sample = std::move(it->second.sample);
    entries_.erase(it);
    return sample;
}

void FreshSounds::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t FreshSounds::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace tovra
