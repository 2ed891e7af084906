#pragma once
// The sample pool: one 16 px icon for each sound file of the tonal folder that
// fits into at most four rows along the canvas's top edge, drawn from the pixel
// pattern of the file's path. The user drags an icon onto the canvas to make a
// player on that file; randomise picks its files from the same records.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/window_context.hpp"

namespace tovra::ui {

inline constexpr int POOL_ICON_SIZE = 16;
inline constexpr int POOL_PITCH = 20;  // icon and gap
inline constexpr int POOL_LEFT = 20;
inline constexpr int POOL_TOP = 10;
inline constexpr int POOL_MAX_ROWS = 4;

// One icon on the canvas: the file's full path, the square's top-left corner
// and side.
struct PoolIcon {
    std::filesystem::path path;
    int x = 0;
    int y = 0;
    int sz = POOL_ICON_SIZE;
};

// Columns and rows of the pool for `n` names on a canvas `cw` wide, and how
// many names get an icon (rows x cols at most).
struct PoolLayout {
    int cols = 1;
    int rows = 1;
    std::size_t shown = 0;
};
PoolLayout pool_layout(int cw, std::size_t n) noexcept;

// The sound files' names of `folder`, as listed, in code-point order. Throws
// what the file system throws.
std::vector<std::string> pool_names(const std::filesystem::path& folder);

// Lists `folder` and draws the pool for a canvas `cw` wide; returns the icons
// drawn, in drawing order. A missing folder or one without sound files shows
// one message; a folder that cannot be tested or listed prints
// "[sample_pool] errore listdir: {e}" and draws nothing. Errors while drawing
// the icons go to the caller.
std::vector<PoolIcon> build_sample_pool(Canvas& canvas, const std::filesystem::path& folder, int cw);
// The same for the window: the engine's sample folder at the recorded width.
std::vector<PoolIcon> build_fg_sample_pool(WindowContext& ctx);

// One icon: its frame and the in-grid cells of the path's 4 x 4 pattern,
// tagged "samplepool" and "pool_{idx}".
void draw_pool_icon(Canvas& canvas, double x0, double y0, int sz, const std::string& path, std::size_t idx);

// The first icon whose square holds (x, y), edges included, else nullptr.
const PoolIcon* pool_icon_hit_test(const std::vector<PoolIcon>& icons, double x, double y) noexcept;

}  // namespace tovra::ui
