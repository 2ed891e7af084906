/*
 * Orders a folder's sound files by leading number and reads the JSON kept beside them; a standard
 * exception in either becomes one console line and an empty result. Listing pairs each path with a
 * digit-string key, sorts the pairs, then drops the keys. Keys stay text, so a long run of digits
 * cannot overflow an integer.
 */
#include "app/tonal_files.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "audio/sound_file.hpp"
#include "common/console_text.hpp"

namespace fs = std::filesystem;

namespace tovra {

namespace {
// Compared as a number, so unnumbered names follow every file numbered below 1000000 and tie with
// that number itself.
constexpr const char* kNoNumberKey = "1000000";
}

std::string num_key(const fs::path& name) {
    const std::string stem = name.filename().stem().string();
    std::size_t end = 0;
    while (end < stem.size() && stem[end] >= '0' && stem[end] <= '9') ++end;
    if (end == 0) return kNoNumberKey;
    // "007a.wav" gives "7"; "000.wav" gives "", which sorts ahead of "1".
    std::size_t first = 0;
    while (first < end && stem[first] == '0') ++first;
    return stem.substr(first, end - first);
}

bool num_key_less(const std::string& a, const std::string& b) noexcept {
    // With leading zeros gone, the longer key is the larger number: "9" precedes "10", which plain
    // text order would reverse.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::vector<fs::path> list_tonal_files(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> found;
    try {
        for (fs::path& path : list_sound_files(folder, SoundFileOrder::AsListed)) {
            std::string key = num_key(path);
            found.emplace_back(std::move(key), std::move(path));
        }
    } catch (const std::exception& e) {
        std::cout << "[refresh_files] errore listing folder: " << console_safe(e.what()) << std::endl;
        // Entries already collected are dropped too, so callers never get a partial list.
        return {};
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return num_key_less(a.first, b.first); });
    std::vector<fs::path> files;
    files.reserve(found.size());
    for (auto& f : found) files.push_back(std::move(f.second));
    return files;
}

nlohmann::ordered_json load_archetypes(const fs::path& folder) {
    const fs::path path = folder / ".archetypes.json";
    try {
        std::error_code ec;
        // Only a definite absence returns quietly; if the query itself fails, the next test is
        // false as well and the error gets reported.
        if (!fs::exists(path, ec) && !ec) return nlohmann::ordered_json::object();
        // A FIFO would block the reading for good, a device never end it.
        if (!fs::is_regular_file(path, ec)) throw std::runtime_error(path.string() + ": not a regular file");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path.string());
        return nlohmann::ordered_json::parse(in);
    } catch (const std::exception& e) {
        std::cout << "[!] errore lettura archetypes.json: " << console_safe(e.what()) << std::endl;
    }
    return nlohmann::ordered_json::object();
}

}  // namespace tovra
