#include "ui/top_bar.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ui/window_context.hpp"

namespace tovra::ui {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 if invalid.
std::size_t utf8_sequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t n = utf8_sequence(text);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return out;
}

std::vector<DeviceOption> device_options(std::span<const OutputDevice> devices) {
    std::vector<DeviceOption> out{{"default", std::nullopt}};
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
    // Byte offsets of the code points (labels are valid UTF-8 by then).
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < label.size(); ++i)
        if ((static_cast<unsigned char>(label[i]) & 0xC0u) != 0x80u) starts.push_back(i);
    if (starts.size() <= 24) return std::string(label);
    return std::string(label.substr(0, starts[22])) + "..";
}

std::string choose_jp_font(std::span<const std::string> available) {
    static constexpr std::array<std::string_view, 11> kCandidates = {
        "Hiragino Sans", "Hiragino Mincho ProN", "Hiragino Sans GB", "Yu Mincho", "Noto Sans CJK JP",
        "Noto Serif CJK JP", "IPAGothic", "TakaoGothic", "MS Gothic", "Meiryo", "AppleGothic"};
    for (std::string_view c : kCandidates)
        if (std::find(available.begin(), available.end(), c) != available.end()) return std::string(c);
    return DEFAULT_FONT_FAMILY;
}

}  // namespace tovra::ui
