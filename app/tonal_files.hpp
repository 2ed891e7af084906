#pragma once
// The tonal folder as the engine sees it: its sound files in file-number order
// and the archetype map the tonal bank writes beside them.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovra {

// The sort key of a file: the decimal digits at the start of its stem with
// leading zeros dropped ("" for a run of zeros), or "1000000" when the stem
// does not begin with a digit. Compare keys with num_key_less.
std::string num_key(const std::filesystem::path& name);
// Numeric order of two keys of any length.
bool num_key_less(const std::string& a, const std::string& b) noexcept;

// The sound files of `folder`, each the folder joined with the entry's name,
// stably sorted by num_key (entries with equal keys keep the listing order).
// A missing folder gives an empty list silently; a folder that cannot be
// listed gives an empty list and one line on standard output.
std::vector<std::filesystem::path> list_tonal_files(const std::filesystem::path& folder);

// The JSON value of `folder`/.archetypes.json, unchanged; an empty object when
// the file is missing (silently) or cannot be read or parsed (with one line on
// standard output).
nlohmann::ordered_json load_archetypes(const std::filesystem::path& folder);

}  // namespace tovra
