/*
 * Turns the device list into menu entries, finds an entry's index again by its label, shortens
 * labels for display and picks a font family, all without touching the toolkit.
 */
#include "ui/top_bar.hpp"

#include <algorithm>
#include <array>

#include "ui/utf8.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

std::vector<DeviceOption> device_options(std::span<const OutputDevice> devices) {
    std::vector<DeviceOption> out{{"default", std::nullopt}};
    // Device 3 named "Speakers" becomes "3: Speakers"; the index in front keeps devices of the
    // same name apart.
    for (const OutputDevice& d : devices)
        if (d.max_output_channels > 0)
            out.push_back({std::to_string(d.index) + ": " + valid_utf8(d.name), d.index});
    return out;
}

std::optional<int> device_index_for(std::span<const DeviceOption> options, std::string_view label) {
    for (const DeviceOption& o : options)
        if (o.label == label) return o.index;
    return std::nullopt;
}

std::string short_device_label(std::string_view label) {
    const std::vector<std::string_view> chars = code_points(label);
    if (chars.size() <= 24) return std::string(label);
    std::string out;
    // A label of 25 characters becomes 22 plus two dots, 24 in all, so a shortened label is never
    // longer than an untouched one.
    for (std::size_t i = 0; i < 22; ++i) out += chars[i];
    return out + "..";
}

std::string choose_jp_font(std::span<const std::string> available) {
    static constexpr std::array<std::string_view, 11> kCandidates = {
        "Hiragino Sans", "Hiragino Mincho ProN", "Hiragino Sans GB", "Yu Mincho", "Noto Sans CJK JP",
        "Noto Serif CJK JP", "IPAGothic", "TakaoGothic", "MS Gothic", "Meiryo", "AppleGothic"};
    // The candidates' order decides, not the order of `available`.
    for (std::string_view c : kCandidates)
        if (std::find(available.begin(), available.end(), c) != available.end()) return std::string(c);
    return DEFAULT_FONT_FAMILY;
}

}  // namespace tovra::ui
