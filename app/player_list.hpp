#pragma once
// The engine's ordered player list, shared by three threads without a lock on
// the audio thread.
//
// Every change (UI thread) builds a new immutable Snapshot and publishes it
// through one atomic pointer. The audio thread reads the current Snapshot once
// per block and announces it in a hazard pointer while it uses it; a Snapshot
// that has been replaced is freed only once the audio thread is no longer on
// it, and always by the UI thread (reclaim), so the audio thread never frees a
// list or a player. Removed players live on in their retired Snapshot until
// then, and in the loader as long as it loads into one.
//
// The UI thread and the loader share a mutex for changes, for the loader's
// bounds test and fetch, and for reclaiming; the audio thread never takes it.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/player.hpp"

namespace tovra {

class PlayerList {
public:
    struct Snapshot {
        std::vector<std::shared_ptr<Player>> players;
    };

    // The audio thread's view of one block: the Snapshot that was current when
    // the view was taken, held until the view ends. At most one view at a time.
    class BlockView {
    public:
        explicit BlockView(PlayerList& list) noexcept;
        ~BlockView();
        BlockView(const BlockView&) = delete;
        BlockView& operator=(const BlockView&) = delete;

        std::size_t size() const noexcept { return snap_->players.size(); }
        Player& operator[](std::size_t i) const noexcept { return *snap_->players[i]; }

    private:
        PlayerList& list_;
        const Snapshot* snap_;
    };

    PlayerList();
    PlayerList(const PlayerList&) = delete;
    PlayerList& operator=(const PlayerList&) = delete;

    // ---- UI thread

    // Appends a player; returns its index.
    std::size_t append(std::shared_ptr<Player> player);
    // Takes the player at `idx` out (later ones move down); nullptr when `idx`
    // is past the end.
    std::shared_ptr<Player> remove(std::size_t idx);
    // Frees every replaced Snapshot that no block uses any more. Each change
    // calls it too; the owner calls it again when blocks may have moved on.
    void reclaim();
    // Replaced Snapshots not yet freed.
    std::size_t retired() const;

    // ---- UI thread and loader

    std::size_t size() const;
    // The player at `idx` at this moment, or nullptr when `idx` is past the
    // end: the bounds test and the fetch are one step no change can split.
    std::shared_ptr<Player> at(std::size_t idx) const;
    // A copy of the current players, in order.
    std::vector<std::shared_ptr<Player>> players() const;

private:
    using Garbage = std::vector<std::unique_ptr<Snapshot>>;
    // Both under mutex_; what they return is freed by the caller after unlocking.
    Garbage publish(std::unique_ptr<Snapshot> next);
    Garbage collect();

    mutable std::mutex mutex_;
    std::unique_ptr<Snapshot> current_owner_;             // under mutex_
    std::vector<std::unique_ptr<Snapshot>> retired_;      // under mutex_
    std::atomic<const Snapshot*> current_{nullptr};
    std::atomic<const Snapshot*> in_use_{nullptr};        // the audio thread's hazard pointer
};

}  // namespace tovra
