#pragma once
// The pure parts of the top bar: the output-device menu's entries, the short
// form of a device label in the status text, and the choice of a font family
// for Japanese text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio_output.hpp"

namespace tovra::ui {

// One entry of the output-device menu: its label and the device index it
// stands for (none: the default output device).
struct DeviceOption {
    std::string label;
    std::optional<int> index;
    friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

// "default" first, then "{i}: {name}" for every device with output channels,
// in the layer's order. Names are made valid UTF-8 first.
std::vector<DeviceOption> device_options(std::span<const OutputDevice> devices);

// The device index of the first entry whose label equals `label`; none when no
// entry does (or the entry is "default").
std::optional<int> device_index_for(std::span<const DeviceOption> options, std::string_view label);

// `label` when it has at most 24 characters, else its first 22 followed by
// ".."; characters are code points, never bytes.
std::string short_device_label(std::string_view label);

// The Japanese-capable families tried in order; the first the display lists
// exactly is used, else "TkDefaultFont".
std::string choose_jp_font(std::span<const std::string> available);

}  // namespace tovra::ui
